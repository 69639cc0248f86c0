// The console window of the page: the text store and its view, the keyboard and the keypad with
// their queue, the line being typed, and the log that assistive tools read. The drill's terminal
// (terminal.cpp) calls Module.consoleWindow.
'use strict';

Module.consoleWindow = (() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const STORE_LINES = 400;
  // The text's size in rem, so that it follows the browser's font size as well as its zoom: never
  // under the smallest that reads well, and no bigger than 80 columns and 25 lines need on a
  // laptop. A touch screen held in the hand gives the text what room its 25 lines leave.
  const SMALLEST_TEXT = 1;
  const LARGEST_TEXT = 1.125;
  const LARGEST_TOUCH_TEXT = 2;
  const LINE_ROOM = 512;
  const QUEUE_ROOM = 64;
  const TITLE = 'addition-drill';

  // What readLine reports besides the line's length; terminal.cpp knows the same values.
  const INPUT_ENDS = 0x10000;
  const WINDOW_CLOSED = -1;

  const LINE_FEED = 10;
  const BLANK = 32;

  const frame = document.querySelector('.window');
  const screenArea = document.querySelector('.screen');
  const view = document.getElementById('console');
  const log = document.getElementById('log');
  const keyboard = document.getElementById('keyboard');
  const keypad = document.getElementById('keypad');
  const systemKeyboard = document.getElementById('system-keyboard');
  const titleBar = document.getElementById('title');
  const startAgain = document.getElementById('start-again');

  // The store: 400 lines of 80 character codes, the oldest first. A plain <pre> shows the view:
  // its lines of text redrawn whole measured about three times faster than a terminal emulator
  // library, and it leaves the page's own selection and copying alone.
  const blankLine = () => new Uint8Array(COLUMNS).fill(BLANK);
  const store = Array.from({length: STORE_LINES}, blankLine);
  let cursorRow = 0;
  let cursorColumn = 0;

  // The view: as many columns and rows as fit the screen, at most 80 by 25. On a narrower screen a
  // stored line continues on the next row of the view, as in a terminal of that width; the store
  // stays as it is, so a new width only wraps the view anew. viewTop is the view's first row
  // among the rows of the whole store.
  let viewColumns = COLUMNS;
  let viewRows = ROWS;
  let viewTop = 0;

  // running: the drill runs; inactive: it ended by itself; closed: the user ended it.
  let state = 'running';
  let inputEnded = false;

  // Keys typed while the drill is not reading wait here, in order.
  const queue = [];
  // The read that waits for a line, and the line typed so far.
  let reader = null;
  let line = [];

  // ---- The store and the view

  function startNewLine() {
    cursorColumn = 0;
    if (cursorRow < STORE_LINES - 1) {
      ++cursorRow;
    } else {
      store.shift();
      store.push(blankLine());
    }
  }

  // Writes one character at the cursor; a line that reaches column 80 continues on the next.
  function put(code) {
    if (code === LINE_FEED) {
      startNewLine();
      return;
    }
    store[cursorRow][cursorColumn] = code;
    if (++cursorColumn === COLUMNS) {
      startNewLine();
    }
  }

  // The columns a stored line uses: its text without the trailing blanks, and the cursor's.
  function usedColumns(row) {
    let used = COLUMNS;
    while (used > 0 && store[row][used - 1] === BLANK) {
      --used;
    }
    return row === cursorRow ? Math.max(used, cursorColumn + 1) : used;
  }

  // Where the view's row that starts at a stored line's column start ends: after the last blank
  // that fits, so that words stay whole, or at the view's width where a word is wider than it.
  function rowEnd(row, start, used) {
    const end = start + viewColumns;
    const codes = store[row];
    if (end >= used || codes[end] === BLANK) {
      return end;
    }
    for (let next = end; next > start; --next) {
      if (codes[next - 1] === BLANK) {
        return next;
      }
    }
    return end;
  }

  // The view's rows over the whole store: each the stored line and its columns from start to end.
  function wrappedRows() {
    const rows = [];
    for (let row = 0; row < STORE_LINES; ++row) {
      const used = viewColumns < COLUMNS ? usedColumns(row) : 1;
      let start = 0;
      do {
        const end = rowEnd(row, start, used);
        rows.push({row, start, end});
        start = end;
      } while (start < used);
    }
    return rows;
  }

  const cursorRowIn = (rows) => rows.findIndex(
      ({row, start, end}) => row === cursorRow && cursorColumn >= start && cursorColumn < end);

  function scrollTo(top, rows = wrappedRows()) {
    viewTop = Math.max(0, Math.min(rows.length - viewRows, top));
  }

  function scrollToCursor() {
    const rows = wrappedRows();
    const cursor = cursorRowIn(rows);
    if (cursor < viewTop) {
      scrollTo(cursor, rows);
    } else if (cursor >= viewTop + viewRows) {
      scrollTo(cursor - viewRows + 1, rows);
    } else {
      scrollTo(viewTop, rows);
    }
  }

  const text = (codes) => String.fromCharCode.apply(null, codes);

  // The view's rows as text, trailing blanks left out, with the caret at the typing position
  // while the drill waits for a key.
  function draw() {
    const rows = wrappedRows();
    const shown = rows.slice(viewTop, viewTop + viewRows);
    const cursor = reader !== null ? cursorRowIn(rows) - viewTop : -1;
    const before = [];
    const after = [];
    let caret = null;
    shown.forEach(({row, start, end}, index) => {
      const rowText = text(store[row].subarray(start, end));
      if (index === cursor) {
        before.push(rowText.slice(0, cursorColumn - start));
        caret = rowText[cursorColumn - start];
        after.push(rowText.slice(cursorColumn - start + 1).trimEnd());
      } else if (caret === null) {
        before.push(rowText.trimEnd());
      } else {
        after.push(rowText.trimEnd());
      }
    });
    if (caret === null) {
      view.textContent = before.join('\n');
      return;
    }
    const caretMark = document.createElement('span');
    caretMark.className = 'caret';
    caretMark.textContent = caret;
    view.replaceChildren(before.join('\n'), caretMark, after.join('\n'));
  }

  function scrollBy(lines) {
    scrollTo(viewTop + lines);
    draw();
  }

  // ---- The log that assistive tools read

  // Every line the drill writes, once, as it is written; a line still open when the drill waits
  // for a key (a prompt, a problem) goes as it stands. The log keeps no more lines than the store.
  let logLine = '';

  function logWritten(code) {
    if (code === LINE_FEED) {
      finishLogLine();
    } else {
      logLine += String.fromCharCode(code);
    }
  }

  function finishLogLine() {
    const written = logLine.trim();
    logLine = '';
    if (written === '') {
      return;
    }
    const entry = document.createElement('p');
    entry.textContent = written;
    log.append(entry);
    while (log.childElementCount > STORE_LINES) {
      log.firstElementChild.remove();
    }
  }

  // ---- Typing a line

  // The field that has the focus holds the line typed so far, for a screen reader's echo and
  // review; the console shows it.
  function showLineInField() {
    keyboard.value = text(line);
  }

  function finishRead(result) {
    const done = reader;
    reader = null;
    line = [];
    showLineInField();
    toDraw = true;
    done.resolve(result);
  }

  // Hands the typed line to the drill, with its line break or, at the end of the input, without.
  function sendLine(ending) {
    const bytes = ending === INPUT_ENDS ? line : line.concat(LINE_FEED);
    HEAPU8.set(bytes.slice(0, reader.room), reader.buffer);
    finishRead(Math.min(bytes.length, reader.room) | (ending === INPUT_ENDS ? INPUT_ENDS : 0));
  }

  function endInput() {
    inputEnded = true;
    sendLine(INPUT_ENDS);
  }

  function eraseLastTyped() {
    if (line.length === 0) {
      return;  // the prompt cannot be erased
    }
    line.pop();
    // Back over the line's wrap too, so the screen always shows what the line holds.
    if (cursorColumn > 0) {
      --cursorColumn;
    } else if (cursorRow > 0) {
      --cursorRow;
      cursorColumn = COLUMNS - 1;
    }
    store[cursorRow][cursorColumn] = BLANK;
  }

  // One key, taken by the waiting read.
  function edit(key) {
    if (key === 'Enter') {
      startNewLine();
      sendLine(0);
    } else if (key === 'Backspace') {
      eraseLastTyped();
    } else if (key === 'Ctrl+Z' || (key === 'Ctrl+D' && line.length === 0)) {
      endInput();
    } else if (typeof key === 'number' && line.length < LINE_ROOM) {
      line.push(key);
      put(key);
    }
    // Ctrl+D within a line, and characters beyond the line's room, do nothing.
    toDraw = true;
  }

  function takeQueuedKeys() {
    while (reader !== null && queue.length > 0) {
      edit(queue.shift());
    }
  }

  // The keys taken so far shown once, in the view and in the field, however many they were.
  let toDraw = false;
  function drawTaken() {
    if (!toDraw) {
      return;
    }
    toDraw = false;
    if (reader !== null) {
      showLineInField();
    }
    scrollToCursor();
    draw();
  }

  // A key into the queue, taken at once if the drill is reading; drawn by drawTaken.
  function enqueue(key) {
    if (queue.length < QUEUE_ROOM) {
      queue.push(key);
    }
    takeQueuedKeys();
  }

  function type(key) {
    if (state === 'running') {
      enqueue(key);
      drawTaken();
    }
  }

  // Text typed at once, as a paste or an on-screen keyboard sends it. It goes no further than the
  // line and the queue can hold, so a paste of any length costs no more than one of a line's.
  function typeText(typed) {
    if (state !== 'running') {
      return;
    }
    for (let at = 0; at < typed.length && (reader !== null || queue.length < QUEUE_ROOM);) {
      if (reader !== null && line.length >= LINE_ROOM) {
        at = typed.indexOf('\n', at);  // the line is full: only its end can still be taken
        if (at < 0) {
          break;
        }
      }
      const code = typed.codePointAt(at);
      at += code > 0xffff ? 2 : 1;
      // The console's characters are single bytes; others cannot be typed into it.
      if (code === LINE_FEED) {
        enqueue('Enter');
      } else if (code >= BLANK && code <= 255 && code !== 127) {
        enqueue(code);
      }
    }
    drawTaken();
  }

  // ---- The end of the drill

  // The keypad goes with the drill, so that nothing looks ready to take a tap; the console takes
  // its room.
  function offerToStartAgain() {
    startAgain.hidden = false;
    view.classList.add('ended');
    fitToPage();
  }

  function showTitle(title) {
    document.title = title;
    titleBar.textContent = title;
  }

  // Ctrl+C or Ctrl+Break: the drill ends at once, without an inactive phase. A page cannot close
  // its tab, so it keeps the text and offers to start again.
  function close() {
    state = 'closed';
    queue.length = 0;
    offerToStartAgain();
    if (reader !== null) {
      finishRead(WINDOW_CLOSED);
    }
    drawTaken();
  }

  // ---- The keyboard

  const SCROLL_KEYS = {
    ArrowUp: () => scrollBy(-1),
    ArrowDown: () => scrollBy(1),
    PageUp: () => scrollBy(-viewRows),
    PageDown: () => scrollBy(viewRows),
    Home: () => scrollBy(-STORE_LINES * COLUMNS),
    End: () => {
      const rows = wrappedRows();
      scrollTo(cursorRowIn(rows) - viewRows + 1, rows);
      draw();
    },
  };

  const textSelected = () => String(window.getSelection()).length > 0;

  // A control key's letter. Where the layout's letters are not Latin (Cyrillic, Greek), the key
  // is known by its place on the keyboard.
  function controlLetter(event) {
    if (/^[a-z]$/i.test(event.key)) {
      return event.key.toLowerCase();
    }
    const place = /^Key([A-Z])$/.exec(event.code);
    return place ? place[1].toLowerCase() : '';
  }

  function onKeyDown(event) {
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') {
      return;  // the on-screen keyboard or an input method: its text comes as input events
    }
    if (event.target instanceof Element && event.target.closest('button')) {
      return;  // a button's own keys
    }
    const key = event.key;
    const control = event.ctrlKey && !event.altKey;  // AltGr reports Ctrl and Alt together
    if (SCROLL_KEYS[key] && !control && !event.altKey && !event.metaKey) {
      event.preventDefault();
      SCROLL_KEYS[key]();
      return;
    }
    if (state !== 'running' || event.metaKey) {
      return;  // the page's own keys, such as copying, work as always
    }
    const letter = control ? controlLetter(event) : '';
    // A key the console takes brings the focus back to it, so its ring shows where keys go.
    const taken = () => {
      event.preventDefault();
      if (document.activeElement !== keyboard) {
        keyboard.focus({preventScroll: true});
      }
    };
    if ((control && letter === 'c' && !textSelected()) || key === 'Cancel' ||
        (event.ctrlKey && event.code === 'Pause')) {
      event.preventDefault();
      close();
    } else if (control && (letter === 'z' || letter === 'd')) {
      taken();
      type(letter === 'z' ? 'Ctrl+Z' : 'Ctrl+D');
    } else if (key === 'Enter' || key === 'Backspace') {
      taken();
      type(key);
    } else if ([...key].length === 1 && !control) {
      taken();
      typeText(key);
    } else if (key === 'Escape') {
      event.preventDefault();  // a control key the console ignores
    }
    // Tab and Shift+Tab move the focus, as on any page.
  }

  // The on-screen keyboard of a tablet or phone types through the hidden text field.
  function onBeforeInput(event) {
    if (event.inputType === 'insertCompositionText' || state !== 'running') {
      return;
    }
    event.preventDefault();
    if (event.inputType === 'deleteContentBackward') {
      type('Backspace');
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      type('Enter');
    } else if (event.data) {
      typeText(event.data);
    }
  }

  function onCompositionEnd(event) {
    showLineInField();
    if (event.data) {
      typeText(event.data);
    }
  }

  function onPaste(event) {
    event.preventDefault();
    typeText(event.clipboardData.getData('text').replace(/\r\n?/g, '\n'));
  }

  // ---- Scrolling by mouse and touch

  const lineHeight = () => view.getBoundingClientRect().height / viewRows;

  let wheelLines = 0;
  function onWheel(event) {
    event.preventDefault();
    wheelLines += event.deltaMode === WheelEvent.DOM_DELTA_LINE ? event.deltaY :
        event.deltaMode === WheelEvent.DOM_DELTA_PAGE           ? event.deltaY * viewRows :
                                                                  event.deltaY / lineHeight();
    const whole = Math.trunc(wheelLines);
    if (whole !== 0) {
      wheelLines -= whole;
      scrollBy(whole);
    }
  }

  let touchY = null;
  function onTouchMove(event) {
    const y = event.touches[0].clientY;
    if (touchY !== null) {
      const lines = Math.trunc((touchY - y) / lineHeight());
      if (lines !== 0) {
        touchY -= lines * lineHeight();
        scrollBy(lines);
      }
    } else {
      touchY = y;
    }
    event.preventDefault();
  }

  // ---- The focus, and the keypad

  // A click or tap anywhere gives the console the keyboard back (and brings up the on-screen
  // one), unless it selected text to copy. Outside the console, the press does not take the
  // focus away at all, so the on-screen keyboard stays up.
  function onPointerDown(event) {
    if (!view.contains(event.target) && event.target !== startAgain) {
      event.preventDefault();
    }
  }

  function onClick(event) {
    if (!textSelected() && event.target !== startAgain) {
      keyboard.focus({preventScroll: true});
    }
  }

  const coarsePointer = matchMedia('(pointer: coarse)');
  let systemKeyboardWanted = false;

  // While the keypad shows, the system's keyboard stays down, unless its own key asks for it.
  function chooseKeyboard() {
    const running = state === 'running';
    keypad.hidden = !coarsePointer.matches || !running;
    keyboard.inputMode =
        !coarsePointer.matches || (systemKeyboardWanted && running) ? 'text' : 'none';
    systemKeyboard.setAttribute('aria-pressed', String(systemKeyboardWanted));
  }

  // A key of the keypad goes into the queue as a typed key does.
  function onKeypad(event) {
    const button = event.target.closest('button');
    if (button === null) {
      return;
    }
    if (button === systemKeyboard) {
      systemKeyboardWanted = !systemKeyboardWanted;
      chooseKeyboard();
      keyboard.blur();  // focused anew, the field brings up the keyboard its mode asks for
    } else {
      const key = button.dataset.key;
      type(key.length === 1 ? key.charCodeAt(0) : key);
    }
    keyboard.focus({preventScroll: true});
  }

  // ---- Fitting the view to the visible part of the screen

  // The text's cell as the browser draws it, never as the page asked for it: a letter and a blank
  // in the console's own font, so that a minimum font size, the reader's own spacing or a fallback
  // font all count. The wider of the two is the column: a row of any text fits its columns. The
  // letter stands in a column of 25, as the view's rows do, since an engine may round a line's
  // height on its own.
  const probes = [`M${'\nM'.repeat(ROWS - 1)}`, ' '].map((character) => {
    const probe = document.createElement('pre');
    probe.className = 'cell-probe';
    probe.setAttribute('aria-hidden', 'true');
    probe.textContent = character;
    screenArea.append(probe);
    return probe;
  });

  function measureCell() {
    const [letter, blank] = probes.map((probe) => probe.getBoundingClientRect());
    return {
      width: Math.max(letter.width, blank.width),
      height: letter.height / ROWS,
      size: parseFloat(getComputedStyle(probes[0]).fontSize),
    };
  }
  let fittedCell = null;

  // The page takes the visible part of the screen: without the on-screen keyboard, and as far as
  // the reader has zoomed in.
  function followVisibleArea() {
    const visible = window.visualViewport;
    const style = document.body.style;
    style.setProperty('--visible-top', `${visible ? visible.offsetTop : 0}px`);
    style.setProperty('--visible-left', `${visible ? visible.offsetLeft : 0}px`);
    style.setProperty('--visible-width', `${visible ? visible.width : window.innerWidth}px`);
    style.setProperty('--visible-height', `${visible ? visible.height : window.innerHeight}px`);
  }

  function fitToPage() {
    followVisibleArea();
    chooseKeyboard();
    const box = document.body.getBoundingClientRect();
    frame.classList.toggle(
        'keypad-beside', !keypad.hidden && box.width >= box.height && box.width >= 600);
    // The room the whole window leaves the console, measured with the console out of the way.
    frame.classList.remove('windowed');
    view.style.position = 'absolute';
    const viewStyle = getComputedStyle(view);
    const padding = parseFloat(viewStyle.paddingLeft) + parseFloat(viewStyle.paddingRight);
    const roomWidth = screenArea.clientWidth - padding;
    const roomHeight = screenArea.clientHeight;
    view.style.position = '';
    // The cell for each pixel of the text's size, as the text is drawn now.
    const drawn = measureCell();
    const columnWidth = drawn.width / drawn.size;
    const lineHeight = drawn.height / drawn.size;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    const largest = (keypad.hidden ? LARGEST_TEXT : LARGEST_TOUCH_TEXT) * rem;
    // The largest size at which all 80 columns and 25 lines fit, within the limits; then as many
    // columns and rows as fit the cell drawn at that size. A touch screen held in the hand wants
    // larger text more than all the columns: there the 25 lines alone set the size.
    const linesSize = roomHeight / lineHeight / ROWS;
    const whole = Math.min(roomWidth / columnWidth / COLUMNS, linesSize);
    const fitted = Math.min(keypad.hidden ? whole : linesSize, largest);
    const size = Math.max(SMALLEST_TEXT * rem, Math.floor(fitted * 100) / 100);
    const fontSize = `${size / rem}rem`;
    view.style.fontSize = fontSize;
    for (const probe of probes) {
      probe.style.fontSize = fontSize;
    }
    const cell = measureCell();
    fittedCell = cell;
    viewColumns = Math.max(1, Math.min(COLUMNS, Math.floor(roomWidth / cell.width)));
    viewRows = Math.max(1, Math.min(ROWS, Math.floor(roomHeight / cell.height)));
    view.style.width = `${Math.min(roomWidth, Math.ceil(viewColumns * cell.width))}px`;
    view.style.height = `${viewRows * cell.height}px`;
    // Where the whole window fits at the largest size within its margins and border, it stands as
    // a window; elsewhere it fills the screen, with the keypad taking what the text leaves.
    const frameRoom = 2 * 8 + 2;
    const windowed = keypad.hidden && fitted >= largest &&
        COLUMNS * cell.width + frameRoom <= roomWidth &&
        ROWS * cell.height + frameRoom <= roomHeight;
    frame.classList.toggle('windowed', windowed);
    // As a terminal does when its size changes: the cursor on the last row, or the text from its
    // start where it is shorter than the view.
    const rows = wrappedRows();
    scrollTo(cursorRowIn(rows) - viewRows + 1, rows);
    draw();
  }

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('paste', onPaste);
  document.addEventListener('mousedown', onPointerDown);
  document.addEventListener('click', onClick);
  keyboard.addEventListener('beforeinput', onBeforeInput);
  keyboard.addEventListener('compositionend', onCompositionEnd);
  keypad.addEventListener('click', onKeypad);
  view.addEventListener('wheel', onWheel, {passive: false});
  view.addEventListener('touchstart', () => {
    touchY = null;
  }, {passive: true});
  view.addEventListener('touchmove', onTouchMove, {passive: false});
  startAgain.addEventListener('click', () => location.reload());
  window.addEventListener('resize', fitToPage);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', fitToPage);
    window.visualViewport.addEventListener('scroll', followVisibleArea);
  }
  coarsePointer.addEventListener('change', fitToPage);
  // A new cell, from a font loaded, a user style sheet or a setting of the browser's, fits the
  // view anew, a frame later, so that the fitting's own change of size is not seen in this one.
  const cellWatch = new ResizeObserver(() => {
    const cell = measureCell();
    if (fittedCell === null || cell.width !== fittedCell.width ||
        cell.height !== fittedCell.height) {
      requestAnimationFrame(fitToPage);
    }
  });
  for (const probe of probes) {
    cellWatch.observe(probe);
  }
  showTitle(TITLE);
  fitToPage();
  keyboard.focus({preventScroll: true});

  return {
    write(bytes, length) {
      for (const code of HEAPU8.subarray(bytes, bytes + length)) {
        put(code);
        logWritten(code);
      }
      scrollToCursor();
      draw();
    },

    readLine(buffer, room) {
      if (state === 'closed') {
        return Promise.resolve(WINDOW_CLOSED);
      }
      if (inputEnded) {
        return Promise.resolve(INPUT_ENDS);
      }
      finishLogLine();  // the prompt or the problem, as it waits for its answer
      return new Promise((resolve) => {
        reader = {buffer, room, resolve};
        takeQueuedKeys();
        toDraw = true;  // the caret, at least
        drawTaken();
      });
    },

    closed() {
      return state === 'closed';
    },

    // After the farewell or at the end of the input: the text stays, typing is ignored.
    endedByItself() {
      state = 'inactive';
      queue.length = 0;
      finishLogLine();
      showTitle(`(Inactive ${TITLE})`);
      offerToStartAgain();
      draw();
    },
  };
})();
