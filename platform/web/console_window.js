// The console window of the page: the text store and its view, the keyboard with its queue, and
// the line being typed. The drill's terminal (terminal.cpp) calls Module.consoleWindow.
'use strict';

Module.consoleWindow = (() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const STORE_LINES = 400;
  const LINE_ROOM = 512;
  const QUEUE_ROOM = 64;
  const TITLE = 'addition-drill';

  // What readLine reports besides the line's length; terminal.cpp knows the same values.
  const INPUT_ENDS = 0x10000;
  const WINDOW_CLOSED = -1;

  const LINE_FEED = 10;
  const BLANK = 32;

  const view = document.getElementById('console');
  const keyboard = document.getElementById('keyboard');
  const titleBar = document.getElementById('title');
  const startAgain = document.getElementById('start-again');

  // The store: 400 lines of 80 character codes, the oldest first. A plain <pre> shows the view:
  // 25 lines of text redrawn whole measured about three times faster than a terminal emulator
  // library, and it leaves the page's own selection, copying and text for assistive tools alone.
  const blankLine = () => new Uint8Array(COLUMNS).fill(BLANK);
  const store = Array.from({length: STORE_LINES}, blankLine);
  let cursorRow = 0;
  let cursorColumn = 0;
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

  function scrollTo(top) {
    viewTop = Math.max(0, Math.min(STORE_LINES - ROWS, top));
  }

  function scrollToCursor() {
    if (cursorRow < viewTop) {
      scrollTo(cursorRow);
    } else if (cursorRow >= viewTop + ROWS) {
      scrollTo(cursorRow - ROWS + 1);
    }
  }

  const text = (codes) => String.fromCharCode.apply(null, codes);

  // The view's 25 lines as text, trailing blanks left out, with the caret at the typing position
  // while the drill waits for a key.
  function draw() {
    const caretShown = reader !== null && cursorRow >= viewTop && cursorRow < viewTop + ROWS;
    const before = [];
    const after = [];
    let caret = null;
    for (let row = viewTop; row < viewTop + ROWS; ++row) {
      const lineText = text(store[row]);
      if (caretShown && row === cursorRow) {
        before.push(lineText.slice(0, cursorColumn));
        caret = lineText[cursorColumn];
        after.push(lineText.slice(cursorColumn + 1).trimEnd());
      } else if (caret === null) {
        before.push(lineText.trimEnd());
      } else {
        after.push(lineText.trimEnd());
      }
    }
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

  // ---- Typing a line

  function finishRead(result) {
    const done = reader;
    reader = null;
    line = [];
    draw();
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
      return; // the prompt cannot be erased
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
  }

  function takeQueuedKeys() {
    while (reader !== null && queue.length > 0) {
      edit(queue.shift());
    }
  }

  function type(key) {
    if (state !== 'running') {
      return;
    }
    if (queue.length < QUEUE_ROOM) {
      queue.push(key);
    }
    if (reader !== null) {
      takeQueuedKeys();
      if (reader !== null) {
        scrollToCursor();
        draw();
      }
    }
  }

  function typeText(typed) {
    for (const character of typed) {
      if (character === '\n') {
        type('Enter');
      } else {
        const code = character.codePointAt(0);
        // The console's characters are single bytes; others cannot be typed into it.
        if (code >= BLANK && code <= 255 && code !== 127) {
          type(code);
        }
      }
    }
  }

  // ---- The end of the drill

  function offerToStartAgain() {
    startAgain.hidden = false;
    view.classList.add('ended');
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
  }

  // ---- The keyboard

  const SCROLL_KEYS = {
    ArrowUp: () => scrollBy(-1),
    ArrowDown: () => scrollBy(1),
    PageUp: () => scrollBy(-ROWS),
    PageDown: () => scrollBy(ROWS),
    Home: () => scrollBy(-STORE_LINES),
    End: () => {
      scrollTo(cursorRow - ROWS + 1);
      draw();
    },
  };

  const textSelected = () => String(window.getSelection()).length > 0;

  function onKeyDown(event) {
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') {
      return; // the on-screen keyboard or an input method: its text comes as input events
    }
    const key = event.key;
    const control = event.ctrlKey && !event.altKey; // AltGr reports Ctrl and Alt together
    if (SCROLL_KEYS[key] && !control && !event.altKey && !event.metaKey) {
      event.preventDefault();
      SCROLL_KEYS[key]();
      return;
    }
    if (state !== 'running' || event.metaKey) {
      return; // the page's own keys, such as copying, work as always
    }
    const letter = key.length === 1 ? key.toLowerCase() : '';
    if ((control && letter === 'c' && !textSelected()) || key === 'Cancel' ||
        (event.ctrlKey && event.code === 'Pause')) {
      event.preventDefault();
      close();
    } else if (control && (letter === 'z' || letter === 'd')) {
      event.preventDefault();
      type(letter === 'z' ? 'Ctrl+Z' : 'Ctrl+D');
    } else if (key === 'Enter' || key === 'Backspace') {
      event.preventDefault();
      type(key);
    } else if ([...key].length === 1 && !control) {
      event.preventDefault();
      typeText(key);
    } else if (key === 'Tab' || key === 'Escape') {
      event.preventDefault(); // a control key the console ignores
    }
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
    keyboard.value = '';
    if (event.data) {
      typeText(event.data);
    }
  }

  function onPaste(event) {
    event.preventDefault();
    typeText(event.clipboardData.getData('text').replace(/\r\n?/g, '\n'));
  }

  // ---- Scrolling by mouse and touch

  const lineHeight = () => view.getBoundingClientRect().height / ROWS;

  let wheelLines = 0;
  function onWheel(event) {
    event.preventDefault();
    wheelLines += event.deltaMode === WheelEvent.DOM_DELTA_LINE ? event.deltaY :
        event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? event.deltaY * ROWS :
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

  // A click or tap gives the console the keyboard (and brings up the on-screen one), unless it
  // selected text to copy.
  function onClick() {
    if (!textSelected()) {
      keyboard.focus({preventScroll: true});
    }
  }

  // ---- Fitting 80 columns and 25 lines to the page

  function fitToPage() {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(COLUMNS);
    probe.style.fontSize = '100px';
    view.append(probe);
    const columnsWidth = probe.getBoundingClientRect().width / 100;
    probe.remove();
    // Room for the frame: its margin, border and the console's own padding.
    const room = document.documentElement.clientWidth - 2 * 8 - 2 - 4;
    const rowsRoom = (window.innerHeight - view.getBoundingClientRect().top - 16) / ROWS / 1.2;
    const size = Math.min(room / columnsWidth, Math.max(rowsRoom, 6), 24);
    view.style.fontSize = `${Math.max(size, 4).toFixed(2)}px`;
  }

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('paste', onPaste);
  keyboard.addEventListener('beforeinput', onBeforeInput);
  keyboard.addEventListener('compositionend', onCompositionEnd);
  view.addEventListener('wheel', onWheel, {passive: false});
  view.addEventListener('touchstart', () => {
    touchY = null;
  }, {passive: true});
  view.addEventListener('touchmove', onTouchMove, {passive: false});
  view.addEventListener('click', onClick);
  startAgain.addEventListener('click', () => location.reload());
  window.addEventListener('resize', fitToPage);
  showTitle(TITLE);
  fitToPage();
  draw();
  keyboard.focus({preventScroll: true});

  return {
    write(bytes, length) {
      for (const code of HEAPU8.subarray(bytes, bytes + length)) {
        put(code);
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
      if (!performance.getEntriesByName('addition-drill: first read').length) {
        performance.mark('addition-drill: first read'); // how long the page took to be ready
      }
      return new Promise((resolve) => {
        reader = {buffer, room, resolve};
        takeQueuedKeys();
        if (reader !== null) {
          scrollToCursor();
          draw();
        }
      });
    },

    closed() {
      return state === 'closed';
    },

    // After the farewell or at the end of the input: the text stays, typing is ignored.
    endedByItself() {
      state = 'inactive';
      queue.length = 0;
      showTitle(`(Inactive ${TITLE})`);
      offerToStartAgain();
      draw();
    },
  };
})();

// The drill runs once the WebAssembly is ready; drillStatus gives its exit status.
Module.noInitialRun = true;
Module.onRuntimeInitialized = () => {
  window.drillStatus = Module.ccall('main', 'number', [], [], {async: true})
      .catch((error) => error instanceof ExitStatus ? error.status : Promise.reject(error));
};
