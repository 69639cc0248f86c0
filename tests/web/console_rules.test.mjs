// The console window's rules under node, without a page: what each key and input does in each
// state, the focus, scrolling by wheel and finger, and the text's size and the view's shape for
// the room of each kind of screen.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as rules from '../../platform/web/console/rules.js';

// A plain object of the rules' answer, as assert compares it: the rules run in a context of their
// own, whose objects have another prototype.
const plain = (value) => value === null ? null : JSON.parse(JSON.stringify(value));

test('each key does what the console window promises, running and ended', () => {
  const RUNNING = {running: true, textSelected: false, viewRows: 9, allRows: 32000};
  const ENDED = {...RUNNING, running: false};
  const SELECTED = {...RUNNING, textSelected: true};
  const cases = [
    // The view scrolls by line, by its page and to either end, the drill running or not.
    ['ArrowUp', {key: 'ArrowUp'}, RUNNING, {scroll: -1}],
    ['ArrowDown, ended', {key: 'ArrowDown'}, ENDED, {scroll: 1}],
    ['PageUp: the view\'s rows', {key: 'PageUp'}, RUNNING, {scroll: -9}],
    ['PageDown', {key: 'PageDown'}, ENDED, {scroll: 9}],
    ['Home: past the whole store', {key: 'Home'}, RUNNING, {scroll: -32000}],
    ['End', {key: 'End'}, ENDED, {scrollToEnd: true}],
    ['Ctrl+Home is the page\'s', {key: 'Home', ctrlKey: true}, ENDED, null],
    ['Alt+ArrowUp is the browser\'s', {key: 'ArrowUp', altKey: true}, RUNNING, null],
    // Ctrl+A selects the console's text, even after the end; with Shift it is the page's.
    ['Ctrl+A', {key: 'a', ctrlKey: true}, RUNNING, {selectAll: true}],
    ['Ctrl+A, ended', {key: 'a', ctrlKey: true}, ENDED, {selectAll: true}],
    ['Ctrl+Shift+A', {key: 'A', ctrlKey: true, shiftKey: true}, RUNNING, null],
    // Ctrl+C ends the drill at once, unless text is selected: then it copies.
    ['Ctrl+C', {key: 'c', ctrlKey: true}, RUNNING, {close: true}],
    ['Ctrl+C with text selected', {key: 'c', ctrlKey: true}, SELECTED, null],
    ['Ctrl+C, ended', {key: 'c', ctrlKey: true}, ENDED, null],
    [
      'Ctrl+C on a Cyrillic layout', {key: 'с', code: 'KeyC', ctrlKey: true}, RUNNING, {close: true}
    ],
    ['Ctrl+Break as chromium names it', {key: 'Cancel', ctrlKey: true}, RUNNING, {close: true}],
    [
      'Ctrl+Break as firefox names it', {key: 'Pause', code: 'Pause', ctrlKey: true}, RUNNING,
      {close: true}
    ],
    ['Pause alone', {key: 'Pause', code: 'Pause'}, RUNNING, null],
    // The end of the input, by letter or by the key's place.
    ['Ctrl+Z', {key: 'z', ctrlKey: true}, RUNNING, {type: 'Ctrl+Z'}],
    [
      'Ctrl+D on a Greek layout', {key: 'δ', code: 'KeyD', ctrlKey: true}, RUNNING, {type: 'Ctrl+D'}
    ],
    ['Ctrl+Z, ended', {key: 'z', ctrlKey: true}, ENDED, null],
    ['Ctrl+X', {key: 'x', ctrlKey: true}, RUNNING, null],
    // Keys for the read.
    ['Enter', {key: 'Enter'}, RUNNING, {type: 'Enter'}],
    ['Backspace', {key: 'Backspace'}, RUNNING, {type: 'Backspace'}],
    ['a digit', {key: '7'}, RUNNING, {text: '7'}],
    ['a letter beyond ASCII', {key: 'é'}, RUNNING, {text: 'é'}],
    [
      'AltGr, which reports Ctrl and Alt', {key: '@', ctrlKey: true, altKey: true}, RUNNING,
      {text: '@'}
    ],
    ['Enter, ended', {key: 'Enter'}, ENDED, null],
    ['a digit, ended', {key: '7'}, ENDED, null],
    ['Meta+C, the system\'s copy', {key: 'c', metaKey: true}, RUNNING, null],
    // Swallowed, or left to the page.
    ['Escape', {key: 'Escape'}, RUNNING, {ignore: true}],
    ['Tab moves the focus', {key: 'Tab'}, RUNNING, null],
    ['F1', {key: 'F1'}, RUNNING, null],
    ['a key of an input method', {key: 'Process'}, RUNNING, null],
    ['a key mid-composition', {key: 'a', isComposing: true}, RUNNING, null],
    ['an on-screen keyboard\'s key', {key: 'Unidentified'}, RUNNING, null],
    ['Enter on a button', {key: 'Enter', onButton: true}, ENDED, null],
    ['a digit on a button', {key: '7', onButton: true}, RUNNING, null],
  ];
  for (const [name, key, state, expected] of cases) {
    const event = {
      code: '',
      ctrlKey: false,
      altKey: false,
      metaKey: false,
      shiftKey: false,
      isComposing: false,
      onButton: false,
      ...key
    };
    assert.deepEqual(plain(rules.keyAction(event, state)), expected, name);
  }
});

test('the on-screen keyboard\'s input types through the field while the drill runs', () => {
  const cases = [
    ['a digit', 'insertText', '4', true, {text: '4'}],
    ['text of several characters', 'insertText', '15', true, {text: '15'}],
    ['Backspace', 'deleteContentBackward', null, true, {type: 'Backspace'}],
    ['Enter as a line break', 'insertLineBreak', null, true, {type: 'Enter'}],
    ['Enter as a paragraph', 'insertParagraph', null, true, {type: 'Enter'}],
    ['a composition under way', 'insertCompositionText', 'k', true, null],
    ['an input with no text', 'insertReplacementText', null, true, {ignore: true}],
    ['a digit, ended', 'insertText', '4', false, null],
  ];
  for (const [name, inputType, data, running, expected] of cases) {
    assert.deepEqual(plain(rules.inputAction(inputType, data, running)), expected, name);
  }
});

test('the focus goes back to the console, but never from a selection or a button', () => {
  for (const [inView, onButton, keeps] of [
           [false, false, true], [true, false, false], [false, true, false]]) {
    assert.equal(rules.pressKeepsFocus({inView, onButton}), keeps, `${inView} ${onButton}`);
  }
  for (const [textSelected, onButton, focuses] of [
           [false, false, true], [true, false, false], [false, true, false]]) {
    assert.equal(
        rules.clickFocuses({textSelected, onButton}), focuses, `${textSelected} ${onButton}`);
  }
  // The window's focus back gives the field its focus anew only where it had it.
  const cases = [
    [{running: true, fieldHadFocus: true, textSelected: false}, true],
    [{running: true, fieldHadFocus: false, textSelected: false}, false],
    [{running: true, fieldHadFocus: true, textSelected: true}, false],
    [{running: false, fieldHadFocus: true, textSelected: false}, false],
  ];
  for (const [state, refocuses] of cases) {
    assert.equal(rules.windowFocusRefocuses(state), refocuses, JSON.stringify(state));
  }
});

test('a wheel and a finger scroll by whole lines, keeping the rest for the next', () => {
  const PIXELS = 0;
  const LINES = 1;
  const PAGES = 2;
  // kept, deltaY, mode; whole lines and what is kept, with 9 rows of 20 px.
  const cases = [
    [0, 30, PIXELS, 1, 0.5],
    [0.5, 10, PIXELS, 1, 0],
    [0, -30, PIXELS, -1, -0.5],
    [0, 19, PIXELS, 0, 0.95],
    [0, 3, LINES, 3, 0],
    [0, -1, PAGES, -9, 0],
  ];
  for (const [kept, deltaY, mode, whole, left] of cases) {
    const turned = rules.wheelLines(kept, deltaY, mode, 9, 20);
    assert.equal(turned.whole, whole, `${deltaY} in mode ${mode}`);
    assert.ok(Math.abs(turned.kept - left) < 1e-9, `${turned.kept} kept of ${deltaY}`);
  }
  // A finger moved up 45 px scrolls two lines down, and counts on from 5 px short of it.
  assert.deepEqual(plain(rules.dragLines(100, 55, 20)), {lines: 2, from: 60});
  assert.deepEqual(plain(rules.dragLines(100, 110, 20)), {lines: 0, from: 100});
  assert.deepEqual(plain(rules.dragLines(100, 141, 20)), {lines: -2, from: 140});
});

test('the text and the view fit each screen\'s room', () => {
  // A monospace cell at 16 px: 0.6 of the size wide, 1.2 high; margins and border 40 px.
  const cellAt = (size) => ({width: 0.6 * size, height: 1.2 * size});
  const drawnAt = (size) =>
      ({size, unspacedWidth: 0.6 * size, unspacedHeight: 1.2 * size, ...cellAt(size)});
  const fit = (room, inHand, cell = cellAt, fullScreen = null) => {
    const sized = rules.textSize(
        {room, drawn: drawnAt(16), rem: 16, inHand, columns: 80, rows: 25, fullScreen});
    const shape = rules.viewShape(
        {room, cell: cell(sized.size), sized, inHand, frameRoom: 40, columns: 80, rows: 25});
    return {size: sized.size, ...plain(shape)};
  };
  const cases = [
    // A laptop: 80 by 25 at the largest size, standing as a window.
    [
      'a laptop', {width: 1300, height: 700}, false,
      {size: 18, columns: 80, rows: 25, width: 864, height: 540, windowed: true}
    ],
    // Where the window's frame does not fit beside the 80 columns, the view fills the screen.
    [
      'a window as wide as the text', {width: 870, height: 700}, false,
      {size: 18, columns: 80, rows: 25, width: 864, height: 540, windowed: false}
    ],
    // Half the laptop's height: the smallest text, and the rows that fit.
    [
      'a short laptop window', {width: 1300, height: 330}, false,
      {size: 16, columns: 80, rows: 17, width: 768, height: 326.4, windowed: false}
    ],
    // Between the limits, the size to the hundredth of a pixel below what fits.
    [
      'a window a little short', {width: 1300, height: 520}, false,
      {size: 17.33, columns: 80, rows: 25, width: 832, height: 519.9, windowed: false}
    ],
    // A small phone in the hand: the smallest text, and the columns it leaves.
    [
      'a phone of 320 px', {width: 296, height: 400}, true,
      {size: 16, columns: 30, rows: 20, width: 288, height: 384, windowed: false}
    ],
    // A tablet in the hand: the 25 lines set the size, though not all 80 columns fit then.
    [
      'a tablet held upright', {width: 744, height: 900}, true,
      {size: 30, columns: 41, rows: 25, width: 738, height: 900, windowed: false}
    ],
    // No room at all still leaves one column and one row.
    [
      'no room', {width: 5, height: 5}, false,
      {size: 16, columns: 1, rows: 1, width: 5, height: 19.2, windowed: false}
    ],
    // A projector in full screen: the whole 80 by 25 at the largest size that shows it, filling
    // the screen; zoomed by half as much again since, the text half as large again, and the
    // columns and rows that fit it.
    [
      'a projector in full screen', {width: 1920, height: 1056}, false,
      {size: 35.2, columns: 80, rows: 25, width: 1690, height: 1056, windowed: false}, 1
    ],
    [
      'a projector in full screen, zoomed 150 %', {width: 1280, height: 704}, false,
      {size: 35.2, columns: 60, rows: 16, width: 1268, height: 675.84, windowed: false}, 1.5
    ],
  ];
  for (const [name, room, inHand, expected, fullScreen = null] of cases) {
    const shape = fit(room, inHand, cellAt, fullScreen);
    for (const [measure, value] of Object.entries(expected)) {
      assert.ok(
          Math.abs(shape[measure] - value) < 1e-6,
          `${name}: ${measure} ${shape[measure]}, not ${value}; ${JSON.stringify(shape)}`);
    }
  }
  // A reader's spacing widens the cell drawn, never the text's size: the columns are fewer.
  const spaced =
      fit({width: 296, height: 400}, true, (size) => ({width: 0.72 * size, height: 1.5 * size}));
  assert.deepEqual(
      [spaced.size, spaced.columns, spaced.rows], [16, 25, 16], JSON.stringify(spaced));
  // The reader's line height spreads the cell from the page's own 1.2; "normal" not at all.
  assert.equal(rules.lineSpread(24, 16), 1.25);
  assert.equal(rules.lineSpread(NaN, 16), 1);
});
