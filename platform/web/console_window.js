// The console window of the page: the view of the console's text (console_text.js), the keyboard
// and the keypad (console_keypad.js) that bring it keys, the log that assistive tools read
// (console_log.js), and the view fitted to the screen. The drill's terminal (terminal.cpp) calls
// Module.consoleWindow.
'use strict';

Module.consoleWindow = (() => {
  // The page's word for a script that never started, which this is.
  document.getElementById('not-started').remove();

  // The text's size in rem, so that it follows the browser's font size as well as its zoom: never
  // under the smallest that reads well, and no bigger than 80 columns and 25 lines need on a
  // laptop. A touch screen held in the hand gives the text what room its 25 lines leave.
  const SMALLEST_TEXT = 1;
  const LARGEST_TEXT = 1.125;
  const LARGEST_TOUCH_TEXT = 2;
  const TITLE = 'addition-drill';

  // What readLine reports besides the line's length; terminal.cpp knows the same value.
  const WINDOW_CLOSED = -1;

  const frame = document.querySelector('.window');
  const screenArea = document.querySelector('.screen');
  const view = document.getElementById('console');
  const log = document.getElementById('log');
  const keyboard = document.getElementById('keyboard');
  const titleBar = document.getElementById('title');
  const startAgain = document.getElementById('start-again');
  const copyAll = document.getElementById('copy-all');
  const printed = document.getElementById('printed');

  // A plain <pre> shows the view: its lines of text redrawn whole measured about three times
  // faster than a terminal emulator library, and it leaves the page's own selection and copying
  // alone.
  const consoleText = Module.consoleText(finishLine);
  // Named one by one: the build's minifier drops a destructuring declaration.
  const COLUMNS = consoleText.COLUMNS;
  const ROWS = consoleText.ROWS;
  const STORE_LINES = consoleText.STORE_LINES;
  const INPUT_ENDS = consoleText.INPUT_ENDS;
  const consoleLog = Module.consoleLog(log, STORE_LINES);

  // running: the drill runs; inactive: it ended by itself; closed: the user ended it.
  let state = 'running';
  let inputEnded = false;

  // The read that waits for a line: where its line goes, and its promise's resolve.
  let reader = null;

  // ---- The view

  // The view's rows as text, with the caret at the typing position while the drill waits for a
  // key.
  function draw() {
    const {before, caret, after} = consoleText.shownRows();
    if (caret === null) {
      view.textContent = before;
      return;
    }
    const caretMark = document.createElement('span');
    caretMark.className = 'caret';
    caretMark.textContent = caret;
    view.replaceChildren(before, caretMark, after);
  }

  function scrollBy(lines) {
    consoleText.scrollBy(lines);
    draw();
  }

  // ---- Typing a line

  // The field that has the focus holds the line typed so far, for a screen reader's echo and
  // review; the console shows it.
  function showLineInField() {
    keyboard.value = consoleText.typedText();
  }

  function finishRead(result) {
    const done = reader;
    reader = null;
    showLineInField();
    toDraw = true;
    done.resolve(result);
  }

  // Hands the typed line to the drill, with its line break or, at the end of the input, without.
  function finishLine(line, ending) {
    if (ending === INPUT_ENDS) {
      inputEnded = true;
    }
    const bytes = ending === INPUT_ENDS ? line : line.concat(consoleText.LINE_FEED);
    HEAPU8.set(bytes.slice(0, reader.room), reader.buffer);
    finishRead(Math.min(bytes.length, reader.room) | ending);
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
    consoleText.scrollToCursor();
    draw();
  }

  function type(key) {
    if (state === 'running') {
      toDraw = consoleText.enqueue(key) || toDraw;
      drawTaken();
    }
  }

  function typeText(typed) {
    if (state === 'running') {
      toDraw = consoleText.typeText(typed) || toDraw;
      drawTaken();
    }
  }

  // ---- The end of the drill

  // The keypad goes with the drill, so that nothing looks ready to take a tap; the console takes
  // its room.
  function offerToStartAgain() {
    startAgain.hidden = false;
    copyAll.hidden = false;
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
    consoleText.dropQueuedKeys();
    offerToStartAgain();
    if (reader !== null) {
      consoleText.stopReading();
      finishRead(WINDOW_CLOSED);
    }
    drawTaken();
  }

  // ---- The keyboard

  const SCROLL_KEYS = {
    ArrowUp: () => scrollBy(-1),
    ArrowDown: () => scrollBy(1),
    PageUp: () => scrollBy(-consoleText.viewRows()),
    PageDown: () => scrollBy(consoleText.viewRows()),
    Home: () => scrollBy(-STORE_LINES * COLUMNS),
    End: () => {
      consoleText.scrollToEnd();
      draw();
    },
  };

  const textSelected = () => String(window.getSelection()).length > 0;

  // ---- Copying and printing the stored text

  // The view shows at most 25 rows of the 400 stored lines, wrapped or narrowed to its width: a
  // copy of the view's text takes the stored lines instead, as a console window's does. A
  // selection of the whole view (Ctrl+A, or a touch screen's Select all) copies the whole store;
  // a part of it, every stored line it reaches into, whole.
  let copyingAll = false;

  function selectAll() {
    window.getSelection().selectAllChildren(view);
  }

  // The row of the view at a point of the selection, counted from the view's top.
  function viewRowAt(node, offset) {
    const before = document.createRange();
    before.setStart(view, 0);
    before.setEnd(node, offset);
    return before.toString().split('\n').length - 1;
  }

  function onCopy(event) {
    const selection = window.getSelection();
    let copied = null;
    if (copyingAll) {
      copied = consoleText.storedText();
    } else if (selection.rangeCount > 0 && !selection.isCollapsed) {
      const range = selection.getRangeAt(0);
      const whole = document.createRange();
      whole.selectNodeContents(view);
      const startsBefore = range.compareBoundaryPoints(Range.START_TO_START, whole) <= 0;
      const endsAfter = range.compareBoundaryPoints(Range.END_TO_END, whole) >= 0;
      if (startsBefore && endsAfter) {
        copied = consoleText.storedText();
      } else if (range.intersectsNode(view)) {
        const first = startsBefore ? 0 : viewRowAt(range.startContainer, range.startOffset);
        const last =
            endsAfter ? consoleText.viewRows() - 1 : viewRowAt(range.endContainer, range.endOffset);
        copied = consoleText.shownStoredLines(first, last);
      }
    }
    if (copied !== null) {
      event.preventDefault();
      event.clipboardData.setData('text/plain', copied);
    }
  }

  // After the end, a button copies the whole store through the same copy.
  function onCopyAll() {
    copyingAll = true;
    document.execCommand('copy');
    copyingAll = false;
  }

  // Printed, the page is the whole store as text, broken between words at the paper's width.
  function onBeforePrint() {
    printed.textContent = consoleText.storedText();
  }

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
    const letter = control ? controlLetter(event) : '';
    if (control && letter === 'a' && !event.shiftKey) {
      event.preventDefault();  // the console's text, not the field's
      selectAll();
      return;
    }
    if (state !== 'running' || event.metaKey) {
      return;  // the page's own keys, such as copying, work as always
    }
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

  const lineHeight = () => view.getBoundingClientRect().height / consoleText.viewRows();

  let wheelLines = 0;
  function onWheel(event) {
    event.preventDefault();
    wheelLines += event.deltaMode === WheelEvent.DOM_DELTA_LINE ? event.deltaY :
        event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? event.deltaY * consoleText.viewRows() :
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

  // ---- The focus, and the keypad (console_keypad.js)

  // A click or tap anywhere gives the console the keyboard back (and brings up the on-screen
  // one), unless it selected text to copy. Outside the console, the press does not take the
  // focus away at all, so the on-screen keyboard stays up.
  function onPointerDown(event) {
    if (!view.contains(event.target) && event.target !== startAgain && event.target !== copyAll) {
      event.preventDefault();
    }
  }

  function onClick(event) {
    if (!textSelected() && event.target !== startAgain && event.target !== copyAll) {
      keyboard.focus({preventScroll: true});
    }
  }

  // A window given the focus back (by the window manager, or a click on it) gives the field its
  // focus anew while the drill takes keys, with a focus event of its own: a screen reader that
  // left focus mode as the window lost the focus goes back to it on the Answer field, rather than
  // taking the answer's digits for its own moves.
  // Only where the field had the focus as the window lost it: Tab out of the page is left alone.
  let fieldHadFocus = false;
  function onWindowBlur() {
    fieldHadFocus = document.activeElement === keyboard;
  }

  function onWindowFocus() {
    if (state === 'running' && fieldHadFocus && !textSelected()) {
      keyboard.blur();
      keyboard.focus({preventScroll: true});
    }
  }

  const consoleKeypad = Module.consoleKeypad(keyboard, type, () => state === 'running');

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

  // Beside it, the cell without the reader's own letter spacing and line height, which chooses the
  // text's size: spacing asked for makes room around the letters, and never makes them smaller.
  const LINE_HEIGHT = 1.2;
  function measureCell() {
    const [letter, blank] = probes.map((probe) => probe.getBoundingClientRect());
    const style = getComputedStyle(probes[0]);
    const size = parseFloat(style.fontSize);
    const spread = (parseFloat(style.lineHeight) || LINE_HEIGHT * size) / (LINE_HEIGHT * size);
    return {
      width: Math.max(letter.width, blank.width),
      height: letter.height / ROWS,
      size,
      unspacedWidth: letter.width - (parseFloat(style.letterSpacing) || 0),
      unspacedHeight: letter.height / ROWS / spread,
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
    consoleKeypad.chooseKeyboard();
    const box = document.body.getBoundingClientRect();
    frame.classList.toggle(
        'keypad-beside', consoleKeypad.shown() && box.width >= box.height && box.width >= 600);
    // The room the whole window leaves the console, measured with the console out of the way.
    frame.classList.remove('windowed');
    view.style.position = 'absolute';
    const viewStyle = getComputedStyle(view);
    const padding = parseFloat(viewStyle.paddingLeft) + parseFloat(viewStyle.paddingRight);
    const roomWidth = screenArea.clientWidth - padding;
    const roomHeight = screenArea.clientHeight;
    view.style.position = '';
    // The cell for each pixel of the text's size, as the text is drawn now without the reader's
    // spacing; the columns and rows of the view then count the cell drawn with it.
    const drawn = measureCell();
    const columnWidth = drawn.unspacedWidth / drawn.size;
    const lineHeight = drawn.unspacedHeight / drawn.size;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    // A touch screen keeps its sizing once the keypad has gone with the drill, so the text at the
    // end is no smaller than during the game and the console fills the keypad's room.
    const inHand = consoleKeypad.touchScreen();
    const largest = (!inHand ? LARGEST_TEXT : LARGEST_TOUCH_TEXT) * rem;
    // The largest size at which all 80 columns and 25 lines fit, within the limits; then as many
    // columns and rows as fit the cell drawn at that size. A touch screen held in the hand wants
    // larger text more than all the columns: there the 25 lines alone set the size.
    const linesSize = roomHeight / lineHeight / ROWS;
    const whole = Math.min(roomWidth / columnWidth / COLUMNS, linesSize);
    const fitted = Math.min(!inHand ? whole : linesSize, largest);
    const size = Math.max(SMALLEST_TEXT * rem, Math.floor(fitted * 100) / 100);
    const fontSize = `${size / rem}rem`;
    view.style.fontSize = fontSize;
    for (const probe of probes) {
      probe.style.fontSize = fontSize;
    }
    const cell = measureCell();
    fittedCell = cell;
    const viewColumns = Math.max(1, Math.min(COLUMNS, Math.floor(roomWidth / cell.width)));
    const viewRows = Math.max(1, Math.min(ROWS, Math.floor(roomHeight / cell.height)));
    view.style.width = `${Math.min(roomWidth, Math.ceil(viewColumns * cell.width))}px`;
    view.style.height = `${viewRows * cell.height}px`;
    // Where the whole window fits at the largest size within its margins and border, it stands as
    // a window; elsewhere it fills the screen, with the keypad taking what the text leaves.
    const frameStyle = getComputedStyle(frame);
    const frameRoom = 2 *
        (parseFloat(frameStyle.getPropertyValue('--window-margin')) +
         parseFloat(frameStyle.getPropertyValue('--window-border')));
    const windowed = !inHand && fitted >= largest &&
        COLUMNS * cell.width + frameRoom <= roomWidth &&
        ROWS * cell.height + frameRoom <= roomHeight;
    frame.classList.toggle('windowed', windowed);
    consoleText.resize(viewColumns, viewRows);
    draw();
  }

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('paste', onPaste);
  document.addEventListener('mousedown', onPointerDown);
  document.addEventListener('click', onClick);
  keyboard.addEventListener('beforeinput', onBeforeInput);
  keyboard.addEventListener('compositionend', onCompositionEnd);
  view.addEventListener('wheel', onWheel, {passive: false});
  view.addEventListener('touchstart', () => {
    touchY = null;
  }, {passive: true});
  view.addEventListener('touchmove', onTouchMove, {passive: false});
  startAgain.addEventListener('click', () => location.reload());
  copyAll.addEventListener('click', onCopyAll);
  document.addEventListener('copy', onCopy);
  window.addEventListener('beforeprint', onBeforePrint);
  window.addEventListener('resize', fitToPage);
  window.addEventListener('blur', onWindowBlur);
  window.addEventListener('focus', onWindowFocus);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', fitToPage);
    window.visualViewport.addEventListener('scroll', followVisibleArea);
  }
  consoleKeypad.onPointerChange(fitToPage);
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
        consoleText.put(code);
        consoleLog.written(code);
      }
      consoleText.scrollToCursor();
      draw();
    },

    readLine(buffer, room) {
      if (state === 'closed') {
        return Promise.resolve(WINDOW_CLOSED);
      }
      if (inputEnded) {
        return Promise.resolve(INPUT_ENDS);
      }
      consoleLog.finish();  // the prompt or the problem, as it waits for its answer
      return new Promise((resolve) => {
        reader = {buffer, room, resolve};
        consoleText.startReading();
        toDraw = true;  // the caret, at least
        drawTaken();
      });
    },

    closed() {
      return state === 'closed';
    },

    // When the drill cannot start: why, in the console and its log, and nothing typed taken.
    cannotStart(text) {
      state = 'inactive';
      for (const character of text) {
        const code = character.charCodeAt(0);
        consoleText.put(code);
        consoleLog.written(code);
      }
      consoleLog.finish();
      showTitle(`(Inactive ${TITLE})`);
      offerToStartAgain();
      draw();
    },

    // After the farewell or at the end of the input: the text stays, typing is ignored.
    endedByItself() {
      state = 'inactive';
      consoleText.dropQueuedKeys();
      consoleLog.finish();
      showTitle(`(Inactive ${TITLE})`);
      offerToStartAgain();
      draw();
    },
  };
})();
