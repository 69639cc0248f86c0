// The log that assistive tools read, under node with a log element of the test's own: the page's
// opening held and given as one entry, one entry for each stretch the drill writes, and no more
// lines than the store keeps, the oldest entries going whole.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {consoleLog as openLog} from '../../platform/web/console/log.js';

// The log of a page loaded or still loading, its entries as lists of lines, and its timers, run
// by the test: each {run, milliseconds}.
function consoleLog({keptLines = 400, loaded = true} = {}) {
  const clock = {now: 0};
  const entries = [];
  const timers = [];
  const onLoad = [];
  const element = {
    append: (entry) => entries.push(entry),
    get firstElementChild() {
      return entries.length === 0 ? null : {remove: () => entries.shift()};
    },
    ownerDocument: {
      readyState: loaded ? 'complete' : 'loading',
      createElement: () => ({textContent: ''}),
      defaultView: {
        addEventListener: (type, listener) => type === 'load' && onLoad.push(listener),
        setTimeout: (run, milliseconds) => timers.push({run, milliseconds}),
        Date: {now: () => clock.now},
      },
    },
  };
  const log = openLog(element, keptLines);
  const write = (text) => {
    for (const character of text) {
      log.written(character.charCodeAt(0));
    }
  };
  const logged = () => entries.map((entry) => entry.textContent.split('\n'));
  const load = () => onLoad.forEach((listener) => listener());
  // The drill gives the page back: the microtasks queued by what it wrote run.
  const pageBack = () => new Promise((resolve) => setImmediate(resolve));
  return {log, write, logged, timers, load, pageBack, clock};
}

const GREETING = '\n  Hello.\n\n  How big is the biggest sum (4-99)? ';

test('the page\'s opening is held a second, then logged as one entry', async () => {
  for (const loaded of [true, false]) {
    const {log, write, logged, timers, load, pageBack} = consoleLog({loaded});
    write(GREETING);
    log.finish();  // the drill waits to read
    await pageBack();
    assert.deepEqual(logged(), [], 'nothing logged in the first second');
    if (!loaded) {
      assert.equal(timers.length, 0, 'the second counts from the load');
      load();
    }
    assert.equal(timers.length, 1);
    assert.ok(timers[0].milliseconds >= 1000, `held ${timers[0].milliseconds} ms`);
    // Typed and written meanwhile, it joins the same entry.
    write('12\n\n  Sorry, that is not a number.\n');
    await pageBack();
    timers[0].run();
    assert.deepEqual(
        logged(),
        [['Hello.', 'How big is the biggest sum (4-99)?', '12', 'Sorry, that is not a number.']]);
  }
  // An opening with nothing written logs no empty entry.
  const {logged, timers} = consoleLog();
  timers[0].run();
  assert.deepEqual(logged(), []);
});

test('each stretch the drill writes is one entry, ended when it waits', async () => {
  const {log, write, logged, timers, pageBack} = consoleLog();
  timers[0].run();
  // A verdict and the next problem, written in pieces but without waiting: one entry, blank
  // lines and the blanks around each line left out.
  write('\n  Right!\n');
  write('\n    3  +  ');
  write('4  =  ');
  await pageBack();
  assert.deepEqual(logged(), [['Right!', '3  +  4  =']]);
  // The answer typed, the verdict after it; finish() ends the line still open as it stands.
  write('7\n\n  Right!\n\n    5  +  1  =  ');
  log.finish();
  assert.deepEqual(logged().at(-1), ['7', 'Right!', '5  +  1  =']);
  await pageBack();
  assert.equal(logged().length, 2, 'the microtask after finish() adds no empty entry');
});

test('the log keeps no more lines than the store, the oldest entries going whole', async () => {
  const {write, logged, timers, pageBack} = consoleLog({keptLines: 5});
  timers[0].run();
  for (const entry of ['a\nb\n', 'c\nd\n', 'e\n', 'f\ng\n']) {
    write(entry);
    await pageBack();
  }
  // 7 lines: the first entry goes whole, leaving the 5.
  assert.deepEqual(logged(), [['c', 'd'], ['e'], ['f', 'g']]);
  write('h\n');
  await pageBack();
  // 6: the oldest entry goes whole, though one line would have been enough.
  assert.deepEqual(logged(), [['e'], ['f', 'g'], ['h']]);
  // An entry longer than the store keeps its last lines.
  write('1\n2\n3\n4\n5\n6\n7\n');
  await pageBack();
  assert.deepEqual(logged(), [['3', '4', '5', '6', '7']]);
  // So does an opening held longer than the store.
  const opening = consoleLog({keptLines: 3});
  opening.write('1\n2\n3\n');
  await opening.pageBack();
  opening.write('4\n5\n');
  opening.log.finish();
  opening.timers[0].run();
  assert.deepEqual(opening.logged(), [['3', '4', '5']]);
});

test('an entry that repeats the one before differs from it, but in no word', async () => {
  const {write, logged, timers, pageBack} = consoleLog();
  timers[0].run();
  // Three times the same problem after a right answer, then another.
  for (const problem of ['2  +  2', '2  +  2', '2  +  2', '1  +  3']) {
    write(`\n  Right!\n\n    ${problem}  =  `);
    await pageBack();
  }
  const texts = logged().map((lines) => lines.join('\n'));
  for (let at = 1; at < texts.length; ++at) {
    assert.notEqual(texts[at], texts[at - 1], `entry ${at} as the one before`);
  }
  assert.deepEqual(
      texts.map((text) => text.trimEnd()),
      ['Right!\n2  +  2  =', 'Right!\n2  +  2  =', 'Right!\n2  +  2  =', 'Right!\n1  +  3  =']);
});

test(
    'what was logged as the window went and while it was away is given again once back',
    async () => {
      const {log, write, timers, pageBack, clock} = consoleLog();
      timers[0].run();
      const entry = async (text, at) => {
        clock.now = at;
        write(text);
        await pageBack();
      };
      await entry('\n  Right!\n\n    1  +  1  =  ', 4800);
      await entry('\n  Sorry, 1 plus 1 equals 2\n', 5000);
      // The window goes a moment after the verdict; the next problem comes while it is away.
      clock.now = 5200;
      log.away();
      await entry('\n    3  +  0  =  ', 9000);
      clock.now = 9500;
      log.away();  // still away: the first time counts
      assert.deepEqual(log.back(), ['Sorry, 1 plus 1 equals 2', '3  +  0  =']);
      assert.deepEqual(log.back(), [], 'given once');
      // Away long after the last entry, and back with nothing new: nothing again.
      await entry('\n  Right!\n\n    2  +  2  =  ', 12000);
      clock.now = 13500;
      log.away();
      clock.now = 20000;
      assert.deepEqual(log.back(), []);
    });
