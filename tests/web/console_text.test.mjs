// The console's text under node, without a page: the store, its view's rows broken between words,
// and the line being typed with its queue of keys.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {consoleText as openText} from '../../platform/web/console/text.js';

// A console's text with the lines it finished, as the window would hand them to the drill.
function consoleText() {
  const finished = [];
  const text = openText((line, ending) => {
    finished.push({line: String.fromCharCode(...line), ending});
  });
  const write = (written) => {
    for (const character of written) {
      text.put(character.charCodeAt(0));
    }
    text.scrollToCursor();
  };
  const shown = () => {
    const {before, caret, after} = text.shownRows();
    // The caret's character in brackets; the empty rows below the text left out.
    return (caret === null ? before : `${before}[${caret}]${after}`).replace(/\n+$/, '');
  };
  return {text, finished, write, shown};
}

test('a narrow view breaks lines between words, inside a word only where it is wider', () => {
  const cases = [
    {
      columns: 20,
      written: 'Answer the problems (y or n)? ',
      rows: ['Answer the problems', '(y or n)?']
    },
    {columns: 8, written: 'just type', rows: ['just', 'type']},
    // A word that fills the row to its end: the blank after it starts no row.
    {columns: 9, written: 'just type it', rows: ['just type', 'it']},
    {columns: 4, written: 'Tumbleroot\'s sum', rows: ['Tumb', 'lero', 'ot\'s', 'sum']},
    // The drill's own line break stays where it is.
    {columns: 20, written: 'one\ntwo three', rows: ['one', 'two three']},
    // The full width shows the stored lines as they are.
    {columns: 80, written: `${'a '.repeat(45)}`, rows: ['a '.repeat(40).trimEnd(), 'a a a a a']},
  ];
  for (const {columns, written, rows} of cases) {
    const {text, write, shown} = consoleText();
    write(written);
    text.resize(columns, 25);
    assert.equal(shown(), rows.join('\n'), `${columns} columns: ${JSON.stringify(written)}`);
  }
});

test('a problem wider than the view narrows its blanks to stay on one row with its answer', () => {
  const cases = [
    // Wide enough: the problem as stored.
    {columns: 40, typed: '20', rows: ['    16  +  4  =  20[ ]']},
    {columns: 13, typed: '', rows: ['16 + 4 = [ ]']},
    {columns: 13, typed: '20', rows: ['16 + 4 = 20[ ]']},
    // Exactly as wide as the view, the caret's cell counted.
    {columns: 12, typed: '20', rows: ['16 + 4 = 20[ ]']},
    {columns: 20, typed: '20', rows: ['    16  +  4  =  20[ ]']},
    // Where one blank between each is still too wide, none.
    {columns: 13, written: '    99  +  99  =  ', typed: '198', rows: ['99+99=198[ ]']},
    // An answer too long for the row even so: the line wraps as stored.
    {columns: 13, typed: '123456789', rows: ['    16  +  4', '=  123456789[ ]']},
    // Blanks the learner typed are narrowed with the rest.
    {columns: 14, typed: '2  0', rows: ['16 + 4 = 2 0[ ]']},
    // Other lines keep their blanks and wrap.
    {columns: 13, written: '  Right!  Now ', typed: '7', rows: ['  Right!  Now', '7[ ]']},
  ];
  for (const {columns, written = '    16  +  4  =  ', typed, rows} of cases) {
    const {text, write, shown} = consoleText();
    write(written);
    text.resize(columns, 25);
    text.startReading();
    text.typeText(typed);
    assert.equal(shown(), rows.join('\n'), `${columns} columns: ${JSON.stringify(typed)}`);
  }
  // The store keeps the drill's bytes: the full width shows them again, and the answer taken is
  // what was typed.
  const {text, finished, write, shown} = consoleText();
  write('    3  +  4  =  ');
  text.resize(12, 25);
  text.startReading();
  text.typeText('7');
  assert.equal(shown(), '3 + 4 = 7[ ]');
  text.enqueue('Enter');
  write('  Right!\n');
  text.resize(80, 25);
  assert.equal(shown(), '    3  +  4  =  7\n  Right!');
  assert.deepEqual(finished, [{line: '7', ending: 0}]);
});

test('a view too short for a verdict and the next problem folds its blank rows', () => {
  const written = '  Sorry, you didn\'t answer within 6 seconds.\n\n' +
      '  However, you did get the correct answer.\n\n    8  +  1  =  ';
  const verdict = ['  Sorry, you', 'didn\'t answer', 'within 6', 'seconds.'];
  const rightButLate = ['  However, you', 'did get the', 'correct', 'answer.'];
  const cases = [
    {rows: 9, shown: [...verdict, ...rightButLate, '8 + 1 = [ ]']},
    {rows: 11, shown: ['  Right!', ...verdict, ...rightButLate, '8 + 1 = [ ]']},
    {rows: 12, shown: ['', ...verdict, '', ...rightButLate, '', '8 + 1 = [ ]']},
    // The full 80 columns, on a screen too short for their rows: folded all the same.
    {
      columns: 80,
      rows: 4,
      shown: [
        '  Right!', '  Sorry, you didn\'t answer within 6 seconds.',
        '  However, you did get the correct answer.', '    8  +  1  =  [ ]'
      ]
    },
  ];
  for (const {columns = 14, rows, shown: expected} of cases) {
    const {text, write, shown} = consoleText();
    write(`  Right!\n\n${written}`);
    text.resize(columns, rows);
    text.startReading();
    assert.equal(shown(), expected.join('\n'), `${columns} × ${rows}`);
  }
  // The cursor on a blank line of its own is shown, as where the drill writes next.
  const {text, write, shown} = consoleText();
  write('  Right!\n\n');
  text.resize(14, 9);
  text.startReading();
  assert.equal(shown(), '  Right!\n[ ]');
});

test('the caret stands where the answer is typed while the drill reads', () => {
  const {text, write, shown} = consoleText();
  write('3 + 4 = ');
  assert.equal(shown(), '3 + 4 =');
  text.startReading();
  assert.equal(shown(), '3 + 4 = [ ]');
  text.typeText('12');
  assert.equal(shown(), '3 + 4 = 12[ ]');
  assert.equal(text.typedText(), '12');
  // On the last column of a narrow view, the caret is still the row's own.
  text.resize(12, 25);
  text.typeText('3');
  assert.equal(shown(), '3 + 4 = 123[ ]');
});

test('Backspace erases what was typed, never the prompt, across the line\'s wrap too', () => {
  const {text, finished, write, shown} = consoleText();
  write('> ');
  text.startReading();
  for (const key of [...'7', 'Backspace', 'Backspace', 'Backspace']) {
    text.enqueue(typeof key === 'string' && key.length === 1 ? key.charCodeAt(0) : key);
  }
  assert.equal(shown(), '> [ ]');
  // A line that reaches past column 80 and back.
  text.typeText('x'.repeat(80));
  for (let erased = 0; erased < 80; ++erased) {
    text.enqueue('Backspace');
  }
  assert.equal(shown(), '> [ ]');
  text.enqueue('Enter');
  assert.deepEqual(finished, [{line: '', ending: 0}]);
});

test('the line holds 512 characters; what comes after, up to its end, is not taken', () => {
  const {text, finished} = consoleText();
  text.startReading();
  text.typeText(`${'1'.repeat(100000)}\n`);
  assert.deepEqual(finished, [{line: '1'.repeat(512), ending: 0}]);
  // Keys typed one by one meet the same room.
  text.startReading();
  for (let typed = 0; typed < 600; ++typed) {
    text.enqueue(0x32);
  }
  text.enqueue('Enter');
  assert.deepEqual(finished.at(-1), {line: '2'.repeat(512), ending: 0});
});

test('keys typed before the read wait, 64 at most, and are taken in order', () => {
  const {text, finished} = consoleText();
  // A paste that ends one line and starts the next: the rest waits for the next read.
  text.startReading();
  assert.equal(text.typeText('12\n34\n'), true);
  assert.deepEqual(finished, [{line: '12', ending: 0}]);
  assert.equal(text.startReading(), true);
  assert.deepEqual(finished.at(-1), {line: '34', ending: 0});
  // Beyond 64 waiting keys, the rest is dropped, the line's end too.
  text.typeText('5'.repeat(70));
  assert.equal(text.enqueue('Enter'), false);
  text.startReading();
  assert.equal(text.typedText(), '5'.repeat(64));
  assert.equal(finished.length, 2);
  text.dropQueuedKeys();
});

test('the end of the input: Ctrl+Z, or Ctrl+D on an empty line', () => {
  const cases = [
    {keys: ['Ctrl+Z'], finished: {line: '', ending: 0x10000}},
    {keys: [0x39, 'Ctrl+Z'], finished: {line: '9', ending: 0x10000}},
    {keys: ['Ctrl+D'], finished: {line: '', ending: 0x10000}},
    // Ctrl+D within a line does nothing.
    {keys: [0x39, 'Ctrl+D', 'Enter'], finished: {line: '9', ending: 0}},
  ];
  for (const {keys, finished: expected} of cases) {
    const {text, finished} = consoleText();
    text.startReading();
    for (const key of keys) {
      text.enqueue(key);
    }
    assert.deepEqual(finished, [expected], JSON.stringify(keys));
    assert.equal(text.reading(), false);
  }
});

test('the store keeps the last 400 lines, the cursor\'s among them', () => {
  const {text, write, shown} = consoleText();
  for (let line = 1; line <= 450; ++line) {
    write(`line ${line}\n`);
  }
  text.scrollBy(-100000);
  assert.equal(shown().split('\n')[0], 'line 52');
  text.scrollToEnd();
  assert.equal(shown().split('\n').at(-1), 'line 450');
  // Scrolled on past the end, the view stays on its last rows.
  text.scrollBy(100000);
  assert.equal(shown().split('\n').at(-1), 'line 450');
});

test('the view follows the cursor, and a copy takes the stored lines it shows', () => {
  const {text, write, shown} = consoleText();
  text.resize(80, 3);
  write('a\nb\nc');
  assert.equal(shown(), 'a\nb\nc');
  // One line more than the view holds: the view moves down by one.
  write('\nd');
  assert.equal(shown(), 'b\nc\nd');
  // The whole store, the cursor's line with it, and the lines of the view's rows as stored.
  write('\n    3  +  4  =  ');
  assert.equal(text.storedText(), 'a\nb\nc\nd\n    3  +  4  =');
  assert.equal(text.shownStoredLines(0, 0), 'c');
  assert.equal(text.shownStoredLines(1, 2), 'd\n    3  +  4  =');
});

test('a line that fills the view\'s rows to their end keeps the caret in sight, after it', () => {
  const cases = [
    // A prompt exactly as wide as the view, at the full width and in a narrow view.
    {columns: 80, written: 'y'.repeat(80), rows: ['y'.repeat(80), '[ ]']},
    {columns: 13, written: 'x'.repeat(13), rows: ['x'.repeat(13), '[ ]']},
    {columns: 20, written: 'Answer (y or n)? abc', rows: ['Answer (y or n)? abc', '[ ]']},
    // A typed line of 80 characters in a narrow view: whole rows of the view's width.
    {columns: 20, typed: 'a'.repeat(80), rows: [...Array(4).fill('a'.repeat(20)), '[ ]']},
    // Its last row exactly full, with a blank inside it: not broken at that blank.
    {
      columns: 20,
      typed: `${'a'.repeat(70)} ${'b'.repeat(9)}`,
      rows: [...Array(3).fill('a'.repeat(20)), `${'a'.repeat(10)} ${'b'.repeat(9)}`, '[ ]']
    },
  ];
  for (const {columns, written = '', typed = '', rows} of cases) {
    const {text, write, shown} = consoleText();
    write(written);
    text.resize(columns, 25);
    text.startReading();
    text.typeText(typed);
    assert.equal(
        shown(), rows.join('\n'), `${columns} columns: ${JSON.stringify(written + typed)}`);
  }
});

test('a paste gives each read its own line, without the control characters it holds', () => {
  const cases = [
    // A full line ends at its own line break, and the next answer is the next read's.
    {pasted: `${'1'.repeat(512)}\n7\n`, lines: ['1'.repeat(512), '7']},
    {pasted: `${'1'.repeat(513)}\n7\n`, lines: ['1'.repeat(512), '7']},
    // A tab or a DEL copied with the answer does not enter the line.
    {pasted: '1\t2\n3\x7f4\n', lines: ['12', '34']},
    // The console's characters run to 255; beyond, none can be typed, in or out of the BMP.
    {pasted: 'é\u00ff\u0100\u{1f600}1\n', lines: ['é\u00ff1']},
    // Nor any a cell cannot draw: the C1 controls and the soft hyphen, which show as a box or
    // as nothing, and would put the row out of its columns.
    {pasted: '1\u0080\u0085\u009f2\u00ad3\u00a0\n', lines: ['123\u00a0']},
  ];
  for (const {pasted, lines} of cases) {
    const {text, finished} = consoleText();
    text.startReading();
    text.typeText(pasted);
    while (text.startReading()) {
      // each read takes the next line waiting
    }
    assert.deepEqual(finished.map(({line}) => line), lines, JSON.stringify(pasted.slice(-8)));
  }
});

test('the latest writing past a short view is shown to its end and back, a view at a time', () => {
  const {text, write, shown} = consoleText();
  const cue = () => {
    const {above, below} = text.shownRows();
    return {above, below};
  };
  write('    3  +  4  =  ');
  text.resize(20, 4);
  text.startReading();
  text.typeText('7\n');
  // The verdict, a report of six lines and the question: eight rows, folded. The writing starts
  // after the answer's line; each view after the first keeps the row it ended on.
  const report = ['  Right!', '  One', '  Two', '  Three', '  Four', '  Five', '  Six'];
  write(`\n\n${report.join('\n\n')}\n\n  Again (y or n)? `);
  text.startReading();
  assert.deepEqual(cue(), {above: true, below: false});
  const seen = [];
  for (let page = 0; page < 4 && (page === 0 || cue().below); ++page) {
    text.showMoreWriting();
    seen.push(shown());
  }
  assert.deepEqual(seen, [
    '  Right!\n  One\n  Two\n  Three',
    '  Three\n  Four\n  Five\n  Six',
    '  Four\n  Five\n  Six\n  Again (y or n)? [ ]',
  ]);
  assert.deepEqual(cue(), {above: true, below: false}, 'at the question again');
  // A key typed brings the view to the caret wherever it stands.
  text.showMoreWriting();
  text.typeText('y');
  text.scrollToCursor();
  assert.match(shown(), /\(y or n\)\? y\[ \]$/);
  // What fits the view has no cue.
  const short = consoleText();
  short.write('    3  +  4  =  ');
  short.text.resize(20, 4);
  short.text.startReading();
  short.text.typeText('7\n');
  short.write('\n\n  Right!\n\n    1  +  1  =  ');
  short.text.startReading();
  const {above, below} = short.text.shownRows();
  assert.deepEqual({above, below}, {above: false, below: false});
});
