// The console window of the page: the view of the console's text (text.js), the keyboard and the
// keypad (keypad.js) that bring it keys, the log that assistive tools read (log.js), and the view
// fitted to the screen. What each key does, the focus and the fit are the window's rules
// (rules.js); this measures the page and does what they say. The drill's terminal (terminal.cpp)
// writes and reads through what openConsoleWindow returns.

import {consoleKeypad} from './keypad.js';
import {consoleLog as openLog} from './log.js';
import * as rules from './rules.js';
import {
  COLUMNS,
  consoleText as openText,
  INPUT_ENDS,
  LINE_FEED,
  ROWS,
  STORE_LINES
} from './text.js';

const TITLE = 'addition-drill';

// What a read reports in place of a line; terminal.cpp knows the same value.
export const WINDOW_CLOSED = -1;

export function openConsoleWindow() {
  // The page's word for a script that never started, which this is.
  document.getElementById('not-started').remove();

  const frame = document.querySelector('.window');
  const screenArea = document.querySelector('.screen');
  const view = document.getElementById('console');
  const log = document.getElementById('log');
  const keyboard = document.getElementById('keyboard');
  const titleBar = document.getElementById('title');
  const startAgain = document.getElementById('start-again');
  const copyAll = document.getElementById('copy-all');
  const more = document.getElementById('more');
  const fullScreen = document.getElementById('full-screen');
  const printed = document.getElementById('printed');
  // What the page's own buttons did, for assistive tools, apart from the drill's log.
  const pageStatus = document.getElementById('page-status');

  // A plain <pre> shows the view: its lines of text redrawn whole measured about three times
  // faster than a terminal emulator library, and it leaves the page's own selection and copying
  // alone.
  const consoleText = openText(finishLine);
  const consoleLog = openLog(log, STORE_LINES);

  // running: the drill runs; inactive: it ended by itself; closed: the user ended it.
  let state = 'running';
  let inputEnded = false;

  // The read that waits for a line: where its line goes, and its promise's resolve.
  let reader = null;

  // ---- The view

  // The view's rows as text, with the caret at the typing position while the drill waits for a
  // key. The caret is made once and its text changed in place: an element made anew at every draw
  // starts its blinking anew, and costs the page a new style each time.
  const textBefore = document.createTextNode('');
  const caretMark = document.createElement('span');
  caretMark.className = 'caret';
  const caretText = caretMark.appendChild(document.createTextNode(''));
  const textAfter = document.createTextNode('');
  view.append(textBefore, caretMark, textAfter);
  const change = (node, data) => {
    if (node.data !== data) {
      node.data = data;
    }
  };
  function draw() {
    const {before, caret, after, above, below} = consoleText.shownRows();
    change(textBefore, before);
    caretMark.hidden = caret === null;
    change(caretText, caret ?? '');
    change(textAfter, caret === null ? '' : after);
    showMoreCue(state === 'running' && (above || below), below);
  }

  // Where the drill's latest writing (a set's report and its question, say) goes on past the
  // view, the title bar says so, in its own line so that the console keeps its rows: a tap, a
  // click or Page Up and Down show the rest, for a learner who would never think to swipe.
  function showMoreCue(shown, below) {
    if (more.hidden === shown) {
      // Where the bar's height changes all the same (its buttons after the end wrap once the cue
      // has gone), the console is fitted to the room it leaves.
      const bar = more.parentElement;
      const height = bar.offsetHeight;
      more.hidden = !shown;
      bar.classList.toggle('more-shown', shown);
      if (bar.offsetHeight !== height) {
        fitToPage();
      }
    }
    if (shown) {
      change(
          more.firstChild ?? more.appendChild(document.createTextNode('')),
          below ? '\u25BC More below' : '\u25B2 More above');
    }
  }

  function onMore() {
    consoleText.showMoreWriting();
    draw();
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
    const bytes = (ending === INPUT_ENDS ? line : line.concat(LINE_FEED)).slice(0, reader.room);
    finishRead({bytes, status: bytes.length | ending});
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

  // Start again loads the page anew, as a console window runs the program again: the game before
  // stays in the store above the new one, for this tab alone, until the store's 400 lines push it
  // out. Where the browser keeps nothing for the tab, the new game starts on a clear console.
  const KEPT_GAME = 'addition-drill: the game before';
  function onStartAgain() {
    try {
      sessionStorage.setItem(KEPT_GAME, consoleText.storedText());
    } catch {
      // nothing kept: the new game starts alone
    }
    location.reload();
  }

  function keepGameBefore() {
    let kept = null;
    try {
      kept = sessionStorage.getItem(KEPT_GAME);
      sessionStorage.removeItem(KEPT_GAME);
    } catch {
      return;
    }
    if (kept) {
      for (const character of kept) {
        consoleText.put(character.charCodeAt(0) & 0xff);
      }
      consoleText.put(LINE_FEED);
    }
  }

  // Ctrl+C or Ctrl+Break: the drill ends at once, without an inactive phase. A page cannot close
  // its tab, so it keeps the text and offers to start again.
  function close() {
    state = 'closed';
    consoleText.dropQueuedKeys();
    offerToStartAgain();
    if (reader !== null) {
      consoleText.stopReading();
      finishRead({bytes: [], status: WINDOW_CLOSED});
    }
    drawTaken();
  }

  // ---- The keyboard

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

  // After the end, a button copies the whole store through the same copy, and says so for a few
  // seconds on itself and once to a screen reader.
  const COPIED_SHOWN = 3000;
  let copiedShown = null;
  function onCopyAll() {
    copyingAll = true;
    const copied = document.execCommand('copy');
    copyingAll = false;
    copyAll.textContent = copied ? 'Copied' : 'Not copied';
    pageStatus.textContent = copied ? 'The whole text is copied.' : 'The text could not be copied.';
    clearTimeout(copiedShown);
    copiedShown = setTimeout(() => {
      copyAll.textContent = 'Copy';
      pageStatus.textContent = '';
    }, COPIED_SHOWN);
  }

  // Printed, the page is the whole store as text, broken between words at the paper's width.
  function onBeforePrint() {
    printed.textContent = consoleText.storedText();
  }

  function onKeyDown(event) {
    const onButton = event.target instanceof Element && event.target.closest('button') !== null;
    const action = rules.keyAction(
        {
          key: event.key,
          code: event.code,
          ctrlKey: event.ctrlKey,
          altKey: event.altKey,
          metaKey: event.metaKey,
          shiftKey: event.shiftKey,
          isComposing: event.isComposing,
          onButton,
        },
        {
          running: state === 'running',
          textSelected: textSelected(),
          viewRows: consoleText.viewRows(),
          allRows: STORE_LINES * COLUMNS,
        });
    if (action === null) {
      return;
    }
    event.preventDefault();
    if (action.scroll !== undefined) {
      scrollBy(action.scroll);
    } else if (action.scrollToEnd) {
      consoleText.scrollToEnd();
      draw();
    } else if (action.selectAll) {
      selectAll();
    } else if (action.close) {
      close();
    } else if (!action.ignore) {
      // A key the console takes brings the focus back to it, so its ring shows where keys go.
      if (document.activeElement !== keyboard) {
        keyboard.focus({preventScroll: true});
      }
      take(action);
    }
  }

  // A key or a text for the drill's read.
  function take(action) {
    if (action.type) {
      type(action.type);
    } else if (action.text) {
      typeText(action.text);
    }
  }

  // The on-screen keyboard of a tablet or phone types through the hidden text field.
  function onBeforeInput(event) {
    const action = rules.inputAction(event.inputType, event.data, state === 'running');
    if (action !== null) {
      event.preventDefault();
      take(action);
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

  let wheelKept = 0;
  function onWheel(event) {
    event.preventDefault();
    const turned = rules.wheelLines(
        wheelKept, event.deltaY, event.deltaMode, consoleText.viewRows(), lineHeight());
    wheelKept = turned.kept;
    if (turned.whole !== 0) {
      scrollBy(turned.whole);
    }
  }

  let touchY = null;
  function onTouchMove(event) {
    const y = event.touches[0].clientY;
    if (touchY !== null) {
      const dragged = rules.dragLines(touchY, y, lineHeight());
      touchY = dragged.from;
      if (dragged.lines !== 0) {
        scrollBy(dragged.lines);
      }
    } else {
      touchY = y;
    }
    event.preventDefault();
  }

  // ---- The focus, and the keypad (console_keypad.js)

  const onButton = (target) => target === startAgain || target === copyAll;

  function onPointerDown(event) {
    if (rules.pressKeepsFocus(
            {inView: view.contains(event.target), onButton: onButton(event.target)})) {
      event.preventDefault();
    }
  }

  function onClick(event) {
    if (rules.clickFocuses({textSelected: textSelected(), onButton: onButton(event.target)})) {
      keyboard.focus({preventScroll: true});
    }
  }

  let fieldHadFocus = false;
  function onWindowBlur() {
    fieldHadFocus = document.activeElement === keyboard;
    consoleLog.away();
  }

  // What the drill wrote as the window went and while it was away is told again through the
  // page's status once it is back and the screen reader has said where the focus is: a learner
  // whose window another took as a verdict came hears it, and the problem after it. The text ends
  // in a blank, so that it is never word for word a live text the screen reader had just before.
  const BACK_SETTLED = 500;
  const TOLD_SHOWN = 5000;
  function onWindowFocus() {
    if (rules.windowFocusRefocuses(
            {running: state === 'running', fieldHadFocus, textSelected: textSelected()})) {
      keyboard.blur();
      keyboard.focus({preventScroll: true});
    }
    const missed = consoleLog.back();
    if (missed.length > 0) {
      setTimeout(() => {
        pageStatus.textContent = `${missed.join('\n')} `;
        setTimeout(() => {
          pageStatus.textContent = '';
        }, TOLD_SHOWN);
      }, BACK_SETTLED);
    }
  }

  const keypad = consoleKeypad(keyboard, type, () => state === 'running');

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

  // ---- Full screen, for a teacher's projector

  // The page's full screen, or the browser's own, fills the screen with the console at the
  // largest text that shows all 80 columns and 25 lines; the browser's zoom then still enlarges
  // it, from the pixel ratio the full screen began at. A touch screen has no button for it: its
  // console fills the screen already.
  const browsersFullScreen = matchMedia('(display-mode: fullscreen)');
  let fullScreenRatio = null;
  const inFullScreen = () => Boolean(document.fullscreenElement) || browsersFullScreen.matches;

  function onFullScreenChange() {
    fullScreenRatio = inFullScreen() ? window.devicePixelRatio : null;
    fullScreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitToPage();
  }

  function onFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // Beside it, the cell without the reader's own letter spacing and line height, which chooses the
  // text's size: spacing asked for makes room around the letters, and never makes them smaller.
  function measureCell() {
    const [letter, blank] = probes.map((probe) => probe.getBoundingClientRect());
    const style = getComputedStyle(probes[0]);
    const size = parseFloat(style.fontSize);
    const spread = rules.lineSpread(parseFloat(style.lineHeight), size);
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

  // The view's shape with the keypad beside the console or under it: the room the whole window
  // leaves the console, measured with the console out of the way, the text sized for it, and the
  // columns and rows it then takes. The page is left laid out so.
  function shapeWith(beside) {
    frame.classList.toggle('keypad-beside', beside);
    frame.classList.remove('windowed');
    view.style.position = 'absolute';
    const viewStyle = getComputedStyle(view);
    const padding = parseFloat(viewStyle.paddingLeft) + parseFloat(viewStyle.paddingRight);
    // Never more than there is: clientWidth and clientHeight round, and a row a fraction of a
    // pixel too tall for the room would be cut.
    const area = screenArea.getBoundingClientRect();
    const room = {
      width: Math.min(screenArea.clientWidth, area.width) - padding,
      height: Math.min(screenArea.clientHeight, area.height),
    };
    view.style.position = '';
    // A touch screen keeps its sizing once the keypad has gone with the drill, so the text at the
    // end is no smaller than during the game and the console fills the keypad's room.
    const inHand = keypad.touchScreen();
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);
    const sized = rules.textSize({
      room,
      drawn: measureCell(),
      rem,
      inHand,
      columns: COLUMNS,
      rows: ROWS,
      fullScreen: fullScreenRatio === null ? null : window.devicePixelRatio / fullScreenRatio,
    });
    const fontSize = `${sized.size / rem}rem`;
    view.style.fontSize = fontSize;
    for (const probe of probes) {
      probe.style.fontSize = fontSize;
    }
    const cell = measureCell();
    const frameStyle = getComputedStyle(frame);
    const shape = rules.viewShape({
      room,
      cell,
      sized,
      inHand,
      frameRoom: 2 *
          (parseFloat(frameStyle.getPropertyValue('--window-margin')) +
           parseFloat(frameStyle.getPropertyValue('--window-border'))),
      columns: COLUMNS,
      rows: ROWS,
    });
    return {cell, shape};
  }

  function fitToPage() {
    followVisibleArea();
    keypad.chooseKeyboard();
    const box = document.body.getBoundingClientRect();
    // A screen wider than tall has the keypad beside the console where it is wide enough, and
    // wherever the keypad under it would leave the console fewer rows: a small phone on its side,
    // or large text, where a verdict and the next problem must still be read together.
    const sideways = keypad.shown() && box.width >= box.height;
    const wide = box.width >= 600;
    let fitted = shapeWith(sideways && wide);
    if (sideways) {
      const other = shapeWith(!wide);
      fitted = other.shape.rows > fitted.shape.rows ? other : shapeWith(wide);
    }
    const {cell, shape} = fitted;
    fittedCell = cell;
    view.style.width = `${shape.width}px`;
    view.style.height = `${shape.height}px`;
    frame.classList.toggle('windowed', shape.windowed);
    frame.classList.toggle('full-screen-window', fullScreenRatio !== null);
    // Offered where it enlarges the text: a window standing in a screen larger than it needs.
    fullScreen.hidden =
        !document.fullscreenEnabled || keypad.touchScreen() || !(shape.windowed || inFullScreen());
    consoleText.resize(shape.columns, shape.rows);
    draw();
    // Shown from its first fitting on, so that the page opens in its final layout.
    frame.classList.add('fitted');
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
  startAgain.addEventListener('click', onStartAgain);
  fullScreen.addEventListener('click', onFullScreen);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  // Safari before 14 has only the older addListener; full screen is not offered there anyway.
  browsersFullScreen.addEventListener?.('change', onFullScreenChange);
  copyAll.addEventListener('click', onCopyAll);
  more.addEventListener('click', onMore);
  document.addEventListener('copy', onCopy);
  window.addEventListener('beforeprint', onBeforePrint);
  window.addEventListener('resize', fitToPage);
  window.addEventListener('blur', onWindowBlur);
  window.addEventListener('focus', onWindowFocus);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', fitToPage);
    window.visualViewport.addEventListener('scroll', followVisibleArea);
  }
  keypad.onPointerChange(fitToPage);
  // A new cell, from a font loaded, a user style sheet or a setting of the browser's, fits the
  // view anew, a frame later, so that the fitting's own change of size is not seen in this one.
  const cellChanged = () => {
    const cell = measureCell();
    if (fittedCell === null || cell.width !== fittedCell.width ||
        cell.height !== fittedCell.height) {
      requestAnimationFrame(fitToPage);
    }
  };
  if (window.ResizeObserver) {
    const cellWatch = new ResizeObserver(cellChanged);
    for (const probe of probes) {
      cellWatch.observe(probe);
    }
  } else {
    // A browser without it (Safari before 13.1, as on iPads kept on iOS 12) looks again as the
    // page's fonts load and when the page has loaded; the window's own changes fit it anyway.
    if (document.fonts) {
      document.fonts.ready.then(cellChanged);
      document.fonts.addEventListener?.('loadingdone', cellChanged);
    }
    window.addEventListener('load', cellChanged);
  }
  showTitle(TITLE);
  keepGameBefore();
  fitToPage();
  keyboard.focus({preventScroll: true});

  return {
    // The drill's bytes, shown and logged; false, with nothing written, once the user has ended
    // the drill.
    write(bytes) {
      if (state === 'closed') {
        return false;
      }
      for (const code of bytes) {
        consoleText.put(code);
        consoleLog.written(code);
      }
      consoleText.scrollToCursor();
      draw();
      return true;
    },

    // The next line typed, at most room bytes with its line break: its bytes and their count, with
    // INPUT_ENDS beside the count at the end of the input, or WINDOW_CLOSED.
    readLine(room) {
      if (state === 'closed') {
        return Promise.resolve({bytes: [], status: WINDOW_CLOSED});
      }
      if (inputEnded) {
        return Promise.resolve({bytes: [], status: INPUT_ENDS});
      }
      consoleLog.finish();  // the prompt or the problem, as it waits for its answer
      return new Promise((resolve) => {
        reader = {room, resolve};
        consoleText.startReading();
        toDraw = true;  // the caret, at least
        drawTaken();
      });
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
}
