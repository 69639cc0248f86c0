// Measures the drill's page in headless chromium against its targets: the size of its two forms,
// the opening of the one file until the frame that shows the biggest-sum prompt, the Enter of an
// answer until the frame that shows its verdict (both again with the processor throttled four
// times, as on a cheap school laptop, the throttled verdict against a bare page's frame after
// Enter at the same throttle), the processor time of the page's own thread in the four-second
// pause, the memory of a long game, and the site as a returning learner meets it: the first
// visit, and a visit after the browser is started again with the server up, gone, and never
// answering, each to the frame that shows the prompt, with the bytes the server sent over the
// first visit and the requests of a return visit; and 300 learners' first visits at once against
// Debian's nginx on loopback, through h2load. Prints the figures and their targets; exits 0 when
// every target is met, 1 when one is missed, 2 when something could not be measured.
// bench/web/run builds the page and installs the driver, then runs this with its environment.

import {execFileSync} from 'node:child_process';
import {
  chmodSync,
  cpSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync
} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

import {
  dialogue,
  launchBrowser,
  median,
  ONE_FILE,
  serveSite,
  SITE,
  sleep,
  type
} from '../../tests/web/drill_page.mjs';
import {makeCertificates, startServer} from '../../tests/web/servers.mjs';
import {workerOf} from '../../tests/web/site_copies.mjs';

const CHROMIUM = process.env.ADDITION_DRILL_CHROMIUM;

const OPENINGS = 15;
const SET_SIZE = 50;
const PAUSES = 3;       // the highest counts
const LONG_GAME = 20;   // sets
const SLOW_DEVICE = 4;  // times slower processor
const RETURNS = 5;      // learners, each visiting once and coming back three times
const BURST = 300;      // learners' first visits at once

// The drill's texts that the measurements wait for, from its words for the tests, as the console
// shows them with its trailing blanks left out.
const PROMPT_END = dialogue.PROMPT.trim();
const QUESTION_END = dialogue.QUESTION.trim();
const RIGHT = dialogue.RIGHT.trim();

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const ending = (text) => new RegExp(`${escaped(text)}$`);

// The source of a pattern for one of the drill's texts: each {name} in it the number given for
// it, or any number, in a group of that name.
const pattern = (text, numbers = {}) =>
    text.split(/\{(\w+)\}/)
        .map(
            (part, index) => index % 2 === 0 ? escaped(part) :
                part in numbers              ? escaped(String(numbers[part])) :
                                               `(?<${part}>\\d+)`)
        .join('');

// The last line of the console is a problem waiting for its answer.
const PROBLEM = new RegExp(`(?:^|\n)${pattern(dialogue.PROBLEM.trimEnd())}$`);
// A line of the console is a problem with its answer typed.
const ANSWERED = `${pattern(dialogue.PROBLEM)}\\d+ *$`;

const MB = 1000 * 1000;

// The most bytes of each form of the page, as built.
const MOST_BYTES = 70000;
// The most the drill's frame after Enter, throttled, may take against a bare page's.
const BARE_RATIO = 1.15;

// Whatever goes wrong in the measuring ends it with status 2, never as a missed target.
function couldNotMeasure(error) {
  process.stderr.write(`\ncould not measure: ${error?.stack ?? error}\n`);
  process.exit(2);
}
process.on('uncaughtException', couldNotMeasure);
process.on('unhandledRejection', couldNotMeasure);

// How far a measurement has come, on standard error: counted in place on a terminal, a line a
// measurement elsewhere.
function progress(what, done, total) {
  const onTerminal = process.stderr.isTTY;
  if (onTerminal) {
    process.stderr.write(`\r  measuring ${what}: ${done} of ${total}`);
  } else if (done === 0) {
    process.stderr.write(`  measuring ${what}, ${total} in all ...`);
  }
  if (done === total) {
    process.stderr.write(
        onTerminal ? `\r  measured ${what}: ${done} of ${total}, done\n` : ' done\n');
  }
}

// ---- The browser and the page

// A fresh page in a browser context of its own, so in a renderer process of its own, with its
// DevTools session.
async function newPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  page.cdp = await page.createCDPSession();
  page.closeAll = () => context.close();
  return page;
}

// Waits in the page, with no polling to add to its work, until the console's text, trailing
// blanks left out, matches the pattern; returns the text.
async function waitForText(page, pattern, timeout = 10000) {
  const found = await page.evaluate(
      (source, flags, timeout) => new Promise((resolve) => {
        const view = document.getElementById('console');
        if (!view) {
          resolve({missing: true, text: document.body.innerText});
          return;
        }
        const expected = new RegExp(source, flags);
        let observer = null;
        let timer = null;
        const check = () => {
          const text = view.textContent.trimEnd();
          if (expected.test(text)) {
            observer?.disconnect();
            clearTimeout(timer);
            resolve({text});
            return true;
          }
          return false;
        };
        if (!check()) {
          observer = new MutationObserver(check);
          observer.observe(view, {childList: true, subtree: true, characterData: true});
          timer = setTimeout(() => {
            observer.disconnect();
            resolve({timedOut: true, text: view.textContent.trimEnd()});
          }, timeout);
        }
      }),
      pattern.source, pattern.flags, timeout);
  if (found.missing) {
    throw new Error(`the page has no #console; it shows:\n${found.text}`);
  }
  if (found.timedOut) {
    throw new Error(
        `the console never showed ${pattern} in ${timeout} ms; it shows:\n${found.text}`);
  }
  return found.text;
}

// The problem waiting for its answer at the foot of the console.
async function waitForProblem(page) {
  const {first, second} = (await waitForText(page, PROBLEM)).match(PROBLEM).groups;
  return {first: Number(first), second: Number(second), sum: Number(first) + Number(second)};
}

async function startSet(page, biggestSum) {
  await waitForText(page, ending(PROMPT_END));
  await type(page, `${biggestSum}\n`);
}

// The processor's slow-down, as DevTools sets it for the page's renderer.
const throttle = (page, rate) => page.cdp.send('Emulation.setCPUThrottlingRate', {rate});

// The time a fixed piece of work takes in the page, to see that a throttling took effect.
const timeOfWork = (page) => page.evaluate(() => {
  const start = performance.now();
  let x = 0;
  for (let i = 0; i < 2e7; ++i) {
    x = (x * 31 + i) % 1000003;
  }
  return {ms: performance.now() - start, x};
});

// ---- The figures

// The bytes of a file, or of all the files in a folder and the folders within it.
function bytesIn(path) {
  const entry = statSync(path);
  return entry.isDirectory() ?
      readdirSync(path).reduce((sum, name) => sum + bytesIn(join(path, name)), 0) :
      entry.size;
}

// Each frame of the page looks for the prompt in the console, and the frame that first shows it
// is done once a task after its drawing runs: its time from the start of the navigation.
const watchPromptFrame = (page) => page.evaluateOnNewDocument((promptEnd) => {
  window.promptFrame = new Promise((resolve) => {
    const look = () => {
      const view = document.getElementById('console');
      if (view && view.textContent.trimEnd().endsWith(promptEnd)) {
        const drawn = new MessageChannel();
        drawn.port1.onmessage = () => resolve(performance.now());
        drawn.port2.postMessage(null);
      } else {
        requestAnimationFrame(look);
      }
    };
    requestAnimationFrame(look);
  });
}, PROMPT_END);

async function promptFrame(page) {
  const time = await page.evaluate(
      (timeout) => Promise.race([
        window.promptFrame,
        new Promise((resolve) => setTimeout(() => resolve(null), timeout)),
      ]),
      10000);
  if (time === null) {
    throw new Error(`no frame showed the prompt: ${await page.$eval('body', (b) => b.innerText)}`);
  }
  return time;
}

// From the start of the navigation to the one file until the frame that shows the biggest-sum
// prompt has been drawn: each frame looks for the prompt in the console, and the frame that
// first shows it is done once a task after its drawing runs.
async function openings(browser, rate) {
  const times = [];
  let throttled = null;
  for (let run = 0; run < OPENINGS; ++run) {
    progress(`openings, ${rate}x`, run, OPENINGS);
    const page = await newPage(browser);
    try {
      await throttle(page, rate);
      await watchPromptFrame(page);
      await page.goto(pathToFileURL(ONE_FILE).href);
      times.push(await promptFrame(page));
      if (run === 0) {
        throttled = (await timeOfWork(page)).ms;
      }
    } finally {
      await page.closeAll();
    }
  }
  progress(`openings, ${rate}x`, OPENINGS, OPENINGS);
  return {median: median(times), slowest: Math.max(...times), work: throttled};
}

// Watches, in the page, from each Enter, the key event's own time, until the frame that shows
// what it changed has been drawn (a task queued from that frame's animation callback has run):
// the drill's verdict, once it follows the last answered problem (the Enter's own echo, the line
// break, comes before it and does not count, nor do the verdicts of earlier answers still in
// view), or any change of the bare page's text. window.enterFrames(count, timeout) waits until
// that many frames have been seen.
const watchEnterFrames = (page, change) => page.evaluate((change, right, answeredSource) => {
  const frames = [];
  window.frameTimes = frames;
  const waiting = [];
  window.enterFrames = (count, timeout) => new Promise((resolve) => {
    waiting.push({count, resolve});
    setTimeout(() => resolve(false), timeout);
    drawn();
  });
  const drawn = () => {
    for (const waiter of waiting.filter(({count}) => frames.length >= count)) {
      waiter.resolve(true);
    }
  };
  const view = document.getElementById('console');
  let pressed = null;
  let textAtEnter = null;
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      pressed = event.timeStamp;
      textAtEnter = view.textContent;
    }
  }, true);
  const answeredLine = new RegExp(answeredSource);
  const verdictShown = () => {
    const lines = view.textContent.split('\n');
    const answered = lines.findLastIndex((line) => answeredLine.test(line));
    return answered >= 0 && lines.slice(answered + 1).join('\n').includes(right);
  };
  const shown = change === 'verdict' ? verdictShown : () => view.textContent !== textAtEnter;
  new MutationObserver(() => {
    if (pressed !== null && shown()) {
      const start = pressed;
      pressed = null;
      requestAnimationFrame(() => {
        const afterDrawing = new MessageChannel();
        afterDrawing.port1.onmessage = () => {
          frames.push(performance.now() - start);
          drawn();
        };
        afterDrawing.port2.postMessage(null);
      });
    }
  }).observe(view, {childList: true, subtree: true, characterData: true});
}, change, RIGHT, ANSWERED);

// A set's answers, each typed as its turn comes, each to the frame that shows what its Enter
// changed. Each answer waits for the frame of the one before, and a while more, as a person's
// would: keys that come without a break between them make the browser put its drawing off, for
// up to 100 ms, to take them first; and a while of chance length puts the Enter anywhere between
// two frames, not always just after one.
async function enterFramesOfASet(page, what, nextAnswer) {
  for (let n = 0; n < SET_SIZE; ++n) {
    progress(what, n, SET_SIZE);
    const answer = await nextAnswer();
    await sleep(20 + Math.random() * 100);
    await type(page, `${answer}\n`);
    if (!(await page.evaluate((count) => window.enterFrames(count, 10000), n + 1))) {
      throw new Error(`no frame showed what the Enter of answer ${n + 1} changed`);
    }
  }
  const frames = await page.evaluate(() => window.frameTimes);
  if (frames.length !== SET_SIZE) {
    throw new Error(`${frames.length} frames of ${SET_SIZE} answers were seen drawn`);
  }
  progress(what, SET_SIZE, SET_SIZE);
  return frames;
}

const summary = (frames) => ({median: median(frames), slowest: Math.max(...frames)});

// From the Enter of an answer until the frame that shows its verdict, for each answer of a set
// answered right; and the time of the fixed piece of work, at the same throttle.
async function verdicts(browser, rate, what = `answers of a set, ${rate}x`) {
  const page = await newPage(browser);
  try {
    await throttle(page, rate);
    await page.goto(pathToFileURL(ONE_FILE).href);
    const {ms: work} = await timeOfWork(page);
    await startSet(page, 99);
    await watchEnterFrames(page, 'verdict');
    const frames =
        await enterFramesOfASet(page, what, async () => (await waitForProblem(page)).sum);
    await waitForText(page, ending(QUESTION_END));
    return {frames, work};
  } finally {
    await page.closeAll();
  }
}

// The same for a bare page, whose one line changes on Enter and which does nothing else but
// blink a caret and take its keys in a focused field, as the drill's console does: what the
// browser itself takes from a key to the frame that shows its effect, at the same throttle. It is
// given keys like the drill's answers, each of two digits; it acts only on the Enter. The fixed
// piece of work is timed in it before the throttle and under it: the throttle's rate as measured.
const BARE_PAGE = new URL('bare_page.html', import.meta.url).href;
async function barePage(browser, rate, what) {
  const page = await newPage(browser);
  try {
    await page.goto(BARE_PAGE);
    const {ms: unthrottled} = await timeOfWork(page);
    await throttle(page, rate);
    const {ms: throttled} = await timeOfWork(page);
    await watchEnterFrames(page, 'change');
    const frames =
        await enterFramesOfASet(page, what, async () => 10 + Math.floor(Math.random() * 90));
    return {frames, rate: throttled / unthrottled};
  } finally {
    await page.closeAll();
  }
}

// The drill's sets and the bare page's, each in a page of its own, in turns, the first of the
// pair changing every round, so that a machine busy with other work meets both alike; the
// median of all their answers, and the throttle's rate as the bare page measured it, the median
// of its sets.
const FRAME_SETS = 5;  // of each
async function framesInTurns(browser, rate) {
  const drill = {frames: [], works: []};
  const bare = {frames: [], rates: []};
  for (let set = 1; set <= FRAME_SETS; ++set) {
    const measures = [
      async () => {
        const {frames, work} =
            await verdicts(browser, rate, `answers of a set, ${rate}x, ${set} of ${FRAME_SETS}`);
        drill.frames.push(...frames);
        drill.works.push(work);
      },
      async () => {
        const {frames, rate: measured} = await barePage(
            browser, rate, `Enters on a bare page, ${rate}x, ${set} of ${FRAME_SETS}`);
        bare.frames.push(...frames);
        bare.rates.push(measured);
      },
    ];
    for (const measure of set % 2 === 1 ? measures : measures.reverse()) {
      await measure();
    }
  }
  return {
    drill: {...summary(drill.frames), work: median(drill.works)},
    bare: {...summary(bare.frames), rate: median(bare.rates)},
  };
}

// A paste of a million characters at the biggest-sum prompt, as a slip of the clipboard makes it:
// from the paste event until the frame that shows it has been drawn, the slowest of a few. The
// text has a line longer than the line's room and then many short ones, so that the line, its
// end and the queue all come into it.
const PASTES = 5;
const PASTED = 1000 * 1000;
async function pastes(browser) {
  const times = [];
  for (let run = 0; run < PASTES; ++run) {
    progress('pastes of a million characters', run, PASTES);
    const page = await newPage(browser);
    try {
      await page.goto(pathToFileURL(ONE_FILE).href);
      await waitForText(page, ending(PROMPT_END));
      times.push(await page.evaluate(
          (length) => new Promise((resolve) => {
            // A line past the line's room, then lines of 99 digits.
            const lines =
                '9'.repeat(999) + `\n${'1234567890'.repeat(10).slice(1)}`.repeat(length / 100);
            const data = new DataTransfer();
            data.setData('text/plain', lines.slice(0, length));
            const start = performance.now();
            document.getElementById('keyboard')
                .dispatchEvent(new ClipboardEvent(
                    'paste', {clipboardData: data, bubbles: true, cancelable: true}));
            requestAnimationFrame(() => {
              const drawn = new MessageChannel();
              drawn.port1.onmessage = () => resolve(performance.now() - start);
              drawn.port2.postMessage(null);
            });
          }),
          PASTED));
    } finally {
      await page.closeAll();
    }
  }
  progress('pastes of a million characters', PASTES, PASTES);
  return {median: median(times), slowest: Math.max(...times)};
}

// A paste of 20 MB of one line into a line already at its room, against a paste of that room's
// 512 characters into an empty line: the line full, only a line break could still be taken, so
// the first must cost no more than twice the second, however long the paste. Medians of a few
// each, from the paste event until its frame is drawn.
const FULL_PASTES = 5;
const FULL_PASTED = 20 * 1000 * 1000;
async function fullLinePastes(browser) {
  const times = {empty: [], full: []};
  for (let run = 0; run < FULL_PASTES; ++run) {
    progress('pastes into a full line and an empty one', run, FULL_PASTES);
    for (const line of ['empty', 'full']) {
      const page = await newPage(browser);
      try {
        await page.goto(pathToFileURL(ONE_FILE).href);
        await waitForText(page, ending(PROMPT_END));
        times[line].push(await page.evaluate(
            (length, full) => new Promise((resolve) => {
              const LINE_ROOM = 512;
              const paste = (text) => {
                const data = new DataTransfer();
                data.setData('text/plain', text);
                document.getElementById('keyboard')
                    .dispatchEvent(new ClipboardEvent(
                        'paste', {clipboardData: data, bubbles: true, cancelable: true}));
              };
              if (full) {
                paste('9'.repeat(1000));  // past the line's room
              }
              requestAnimationFrame(() => {
                const start = performance.now();
                paste('8'.repeat(full ? length : LINE_ROOM));
                requestAnimationFrame(() => {
                  const drawn = new MessageChannel();
                  drawn.port1.onmessage = () => resolve(performance.now() - start);
                  drawn.port2.postMessage(null);
                });
              });
            }),
            FULL_PASTED, line === 'full'));
      } finally {
        await page.closeAll();
      }
    }
  }
  progress('pastes into a full line and an empty one', FULL_PASTES, FULL_PASTES);
  return {empty: median(times.empty), full: median(times.full)};
}

// The processes under the browser whose command line makes them renderers.
function renderers(browserPid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (/^\d+$/.test(entry)) {
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
        const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
      } catch {
        // the process ended meanwhile
      }
    }
  }
  const found = [];
  const pending = [browserPid];
  while (pending.length) {
    const pid = pending.pop();
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('--type=renderer')) {
        found.push(pid);
      }
    } catch {
      // the process ended meanwhile
    }
    pending.push(...(children.get(pid) ?? []));
  }
  return found;
}

// A process's main thread's time on a processor, in milliseconds, from its nanoseconds in
// schedstat: the kernel's ticks in stat move in steps of 10 ms, too coarse for a sleeping page.
const mainThreadMs = (pid) =>
    Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'latin1').split(' ')[0]) / 1e6;

function mainThreadTimes(pids) {
  const times = new Map();
  for (const pid of pids) {
    try {
      times.set(pid, mainThreadMs(pid));
    } catch {
      // the process ended meanwhile
    }
  }
  return times;
}

// The renderer whose main thread runs the page: the one that takes the time of a piece of work
// done in the page. Another renderer busy at the same moment, such as one closing down, makes the
// answer unclear; then the work is done again.
async function pageRenderer(browser, page) {
  let gains = [];
  for (let attempt = 0; attempt < 5; ++attempt) {
    const pids = renderers(browser.process().pid);
    const before = mainThreadTimes(pids);
    const {ms} = await timeOfWork(page);
    const after = mainThreadTimes(pids);
    gains = pids.filter((pid) => before.has(pid) && after.has(pid))
                .map((pid) => ({pid, gain: after.get(pid) - before.get(pid)}))
                .sort((a, b) => b.gain - a.gain);
    if (gains.length && gains[0].gain >= ms / 2 && (gains[1]?.gain ?? 0) <= ms / 10) {
      return gains[0].pid;
    }
    await sleep(500);
  }
  throw new Error(`no one renderer took the page's work: ${JSON.stringify(gains)}`);
}

const taskSeconds = async (page) => (await page.cdp.send('Performance.getMetrics'))
                                        .metrics.find((m) => m.name === 'TaskDuration')
                                        .value;

// The processor time of the page's main thread over the pause after a wrong answer, from when
// the correct sum is shown until the next problem is, as a share of one core: read from /proc,
// and as DevTools counts the page's tasks.
async function pauses(browser) {
  const page = await newPage(browser);
  try {
    await page.cdp.send('Performance.enable');
    await page.goto(pathToFileURL(ONE_FILE).href);
    const renderer = await pageRenderer(browser, page);
    await startSet(page, 10);
    let thread = 0;
    let tasks = 0;
    for (let pause = 0; pause < PAUSES; ++pause) {
      progress('pauses', pause, PAUSES);
      const {first, second, sum} = await waitForProblem(page);
      await type(page, `${sum + 1}\n`);
      await waitForText(
          page, new RegExp(`${pattern(dialogue.WRONG.trimEnd(), {first, second, sum})}$`));
      const before = {
        at: performance.now(),
        cpu: mainThreadMs(renderer),
        tasks: await taskSeconds(page)
      };
      await waitForProblem(page);
      const after = {
        at: performance.now(),
        cpu: mainThreadMs(renderer),
        tasks: await taskSeconds(page)
      };
      const wall = after.at - before.at;
      if (wall < 3500) {
        throw new Error(`the pause lasted ${wall.toFixed(0)} ms, not four seconds`);
      }
      thread = Math.max(thread, (after.cpu - before.cpu) / wall);
      tasks = Math.max(tasks, (after.tasks - before.tasks) * 1000 / wall);
    }
    progress('pauses', PAUSES, PAUSES);
    return {thread, tasks};
  } finally {
    await page.closeAll();
  }
}

// The page's JavaScript heap and its count of DOM nodes, once a full collection has freed what
// nothing holds. The count drops only as the collector's sweep gets to the nodes, a moment after
// the collection: it is read again until two readings agree.
async function memory(page) {
  let last = null;
  for (let reading = 0; reading < 10; ++reading) {
    await page.cdp.send('HeapProfiler.collectGarbage');
    await page.cdp.send('HeapProfiler.collectGarbage');
    const {metrics} = await page.cdp.send('Performance.getMetrics');
    const value = (name) => metrics.find((m) => m.name === name).value;
    const log = await page.evaluate(() => {
      const walker = document.createTreeWalker(document.getElementById('log'));
      let nodes = 1;
      while (walker.nextNode()) {
        ++nodes;
      }
      // Each entry holds the lines of one stretch of the drill's writing.
      const entries = [...document.getElementById('log').children];
      return {
        lines: entries.reduce((lines, entry) => lines + entry.textContent.split('\n').length, 0),
        nodes
      };
    });
    // The log that assistive tools read fills up to its 400 lines over the first sets, as it
    // should: it is counted apart, and the page's other nodes must not grow at all.
    const now = {
      heap: value('JSHeapUsedSize'),
      nodes: value('Nodes') - log.nodes,
      logLines: log.lines,
    };
    if (last?.nodes === now.nodes) {
      return now;
    }
    last = now;
    await sleep(200);
  }
  throw new Error('the count of DOM nodes never settled');
}

// A game of many sets, each answered right at once so that no pause holds it up; the memory at
// the question after the first set and after the last.
async function longGame(browser) {
  const page = await newPage(browser);
  try {
    await page.cdp.send('Performance.enable');
    await page.goto(pathToFileURL(ONE_FILE).href);
    await startSet(page, 99);
    let first = null;
    let last = null;
    for (let set = 1; set <= LONG_GAME; ++set) {
      progress('sets of a long game', set - 1, LONG_GAME);
      for (let n = 0; n < SET_SIZE; ++n) {
        const {sum} = await waitForProblem(page);
        await type(page, `${sum}\n`);
      }
      await waitForText(page, ending(QUESTION_END));
      if (set === 1) {
        first = await memory(page);
      } else if (set === LONG_GAME) {
        last = await memory(page);
      }
      await type(page, set < LONG_GAME ? 'y\n' : 'n\n');
    }
    progress('sets of a long game', LONG_GAME, LONG_GAME);
    return {first, last};
  } finally {
    await page.closeAll();
  }
}

// The site on 127.0.0.1, visited as a learner visits it: once, and then after the browser is
// started again, as each school day, with the server up, gone, and taking the request but never
// answering; each visit to the frame that shows the prompt. A learner is a browser profile of its
// own, with the site served afresh.
const SERVER = {
  up: 'files',
  gone: null,
  silent: 'never'
};
async function returns() {
  const times = {first: [], up: [], gone: [], silent: []};
  // The bytes the server sent over each first visit, and the addresses asked for over each return
  // with the server up.
  const sent = [];
  const asked = [];
  for (let learner = 0; learner < RETURNS; ++learner) {
    progress('visits to the site', learner, RETURNS);
    const profile = mkdtempSync(join(tmpdir(), 'addition-drill-profile-'));
    const folder = mkdtempSync(join(tmpdir(), 'addition-drill-site-'));
    cpSync(SITE, folder, {recursive: true});
    const site = await serveSite(folder);
    const visit = async (when, ready = async () => {}) => {
      const browser = await launchBrowser({userDataDir: profile});
      try {
        const page = await browser.newPage();
        await watchPromptFrame(page);
        await page.goto(site.url);
        times[when].push(await promptFrame(page));
        await ready(page);
      } finally {
        await browser.close();
      }
    };
    try {
      await visit('first', async (page) => {
        await page.waitForFunction(
            () => navigator.serviceWorker.controller !== null, {timeout: 10000});
        // The manifest and its icons, which the browser may ask for a while later.
        await sleep(500);
      });
      sent.push(site.sent.reduce((sum, {bytes}) => sum + bytes, 0));
      for (const [when, answer] of Object.entries(SERVER)) {
        if (answer) {
          site.answer = answer;
        } else {
          await site.close();
        }
        const before = site.sent.length;
        await visit(when);
        if (when === 'up') {
          asked.push(site.sent.slice(before).map(({path}) => path));
        }
      }
    } finally {
      await site.close();
      rmSync(profile, {recursive: true, force: true});
      rmSync(folder, {recursive: true, force: true});
    }
  }
  progress('visits to the site', RETURNS, RETURNS);
  return {
    ...Object.fromEntries(Object.entries(times).map(
        ([when, list]) => [when, {median: median(list), slowest: Math.max(...list)}])),
    sent: Math.max(...sent),
    asked,
  };
}

// A process's processor time, its own and its children's that have ended, in seconds, and that of
// its children running now.
function cpuOf(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = fields.slice(11, 15).reduce((sum, field) => sum + Number(field), 0);
  const children = readdirSync(`/proc/${pid}/task`)
                       .flatMap(
                           (task) => readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8')
                                         .split(' ')
                                         .filter(Boolean));
  return ticks / 100 + children.reduce((sum, child) => sum + cpuOf(child), 0);
}

// BURST learners' first visits at once: each a connection of its own over https (HTTP/2), asking
// for each file of the site once, against Debian's nginx on loopback with the configuration the
// server tests run, through h2load. The burst's time and nginx's processor time over it.
async function burst() {
  progress('a burst of first visits', 0, 1);
  const dir = mkdtempSync(join(tmpdir(), 'addition-drill-burst-'));
  // Run as root, nginx reads the files as nobody.
  chmodSync(dir, 0o755);
  const root = join(dir, 'root');
  mkdirSync(root);
  cpSync(SITE, join(root, 'drill'), {recursive: true});
  const server = await startServer(
      'nginx', {dir: join(dir, 'nginx'), root, tls: makeCertificates(join(dir, 'tls'))});
  try {
    const files = ['', ...workerOf(SITE).files.filter((file) => file !== 'index.html'), 'sw.js'];
    const base = `https://127.0.0.1:${server.port}/drill/`;
    writeFileSync(join(dir, 'visit'), files.map((file) => `${base}${file}\n`).join(''));
    const cpu = cpuOf(server.pid);
    const output = execFileSync(
        'h2load',
        [
          '-n', String(BURST * files.length), '-c', String(BURST), '-m', '10', '-i',
          join(dir, 'visit'), '-H', 'Accept-Encoding: gzip'
        ],
        {encoding: 'utf8'});
    const used = cpuOf(server.pid) - cpu;
    const took = Number(output.match(/finished in ([\d.]+)(m?s)/)
                            .slice(1)
                            .reduce((value, unit) => unit === 'ms' ? value / 1000 : Number(value)));
    const done =
        Number(output.match(/requests: \d+ total, \d+ started, (\d+) done, (\d+) succeeded/)[2]);
    const bytes = Number(output.match(/traffic: [\d.]+\w+ \((\d+)\) total/)[1]);
    progress('a burst of first visits', 1, 1);
    return {took, cpu: used, requests: BURST * files.length, succeeded: done, bytes};
  } finally {
    await server.stop();
    rmSync(dir, {recursive: true, force: true});
  }
}

// ---- The table

// One line of the table: the figure, its target, and whether it is met.
const rows = [];
function row(figure, value, unit, target, meets) {
  rows.push(`${figure.padEnd(48)} ${value.padStart(7)} ${unit.padEnd(2)}  ${target.padEnd(11)} ${
      meets ? 'meets' : 'MISSES'}`);
  return meets;
}
// A line with a figure that has no target of its own, so none to miss.
function figureRow(figure, value, unit) {
  rows.push(`${figure.padEnd(48)} ${value.padStart(7)} ${unit}`);
  return true;
}

const bytes = (value) => value.toLocaleString('en-US');
const signed = (value, decimals) => `${value >= 0 ? '+' : ''}${value.toFixed(decimals)}`;

process.stderr.write(`the drill's page in ${CHROMIUM}, headless:\n`);
// The site: the files its worker keeps and the worker itself; check.html and its script, which
// only IT opens, counted apart.
const siteFiles = [...workerOf(SITE).files, 'sw.js'];
const size = {
  oneFile: bytesIn(ONE_FILE),
  site: siteFiles.reduce((sum, file) => sum + bytesIn(join(SITE, file)), 0),
  check: bytesIn(SITE) - siteFiles.reduce((sum, file) => sum + bytesIn(join(SITE, file)), 0),
};
const visits = await returns();
const learners = await burst();
const browser = await launchBrowser();
let figures;
try {
  const version = (await browser.version()).replace(/^\D*/, '');
  const open = await openings(browser, 1);
  const {frames: verdictFrames, work} = await verdicts(browser, 1);
  const verdict = {...summary(verdictFrames), work};
  const slowOpen = await openings(browser, SLOW_DEVICE);
  const {drill: slowVerdict, bare} = await framesInTurns(browser, SLOW_DEVICE);
  const slowDown = Math.min(slowOpen.work / open.work, slowVerdict.work / verdict.work);
  if (Math.min(slowDown, bare.rate) < SLOW_DEVICE * 0.6) {
    throw new Error(`the same work took only ${
        Math.min(slowDown, bare.rate).toFixed(1)} times as long throttled`);
  }
  const pause = await pauses(browser);
  const game = await longGame(browser);
  const paste = await pastes(browser);
  const fullPaste = await fullLinePastes(browser);
  figures = {
    version,
    open,
    verdict,
    slowOpen,
    slowVerdict,
    bare,
    slowDown,
    pause,
    game,
    paste,
    fullPaste
  };
} finally {
  await browser.close();
}
const {
  version,
  open,
  verdict,
  slowOpen,
  slowVerdict,
  bare,
  slowDown,
  pause,
  game,
  paste,
  fullPaste
} = figures;

const grown = game.last.heap - game.first.heap;
const added = game.last.nodes - game.first.nodes;
const met = [
  row('the one file\'s size', bytes(size.oneFile), 'B', `<= ${bytes(MOST_BYTES)} B`,
      size.oneFile <= MOST_BYTES),
  row('the site\'s files, all together', bytes(size.site), 'B', `<= ${bytes(MOST_BYTES)} B`,
      size.site <= MOST_BYTES),
  row('the site\'s first visit: bytes sent / its size', (visits.sent / size.site).toFixed(2), '',
      '<= 1.15', visits.sent <= 1.15 * size.site),
  row(`a return visit: requests but sw.js's, most of ${RETURNS}`,
      String(Math.max(
          ...visits.asked.map((paths) => paths.filter((path) => path !== '/sw.js').length))),
      '', '<= 0', visits.asked.every((paths) => paths.every((path) => path === '/sw.js'))),
  row(`${BURST} first visits at once on nginx: all answered`, String(learners.succeeded), '',
      `= ${learners.requests}`, learners.succeeded === learners.requests),
  row(`opening the one file to the prompt, median of ${OPENINGS}`, open.median.toFixed(1), 'ms',
      '<= 300 ms', open.median <= 300),
  row(`Enter to the verdict's frame, median of ${SET_SIZE}`, verdict.median.toFixed(1), 'ms',
      '<= 16 ms', verdict.median <= 16),
  row(`opening, CPU throttled ${SLOW_DEVICE}x`, slowOpen.median.toFixed(1), 'ms', '<= 1000 ms',
      slowOpen.median <= 1000),
  // The frame after Enter can be no quicker than the browser's own way from a key to the screen,
  // which a throttled machine slows as much as the page: the target is against a bare page's.
  figureRow(
      `Enter to the verdict's frame, ${SLOW_DEVICE}x, median of ${SET_SIZE * FRAME_SETS}`,
      slowVerdict.median.toFixed(1), 'ms'),
  figureRow(`  a bare page's frame after Enter, the same`, bare.median.toFixed(1), 'ms'),
  row(`  the verdict's frame / the bare page's`, (slowVerdict.median / bare.median).toFixed(2), '',
      `<= ${BARE_RATIO.toFixed(2)}`, slowVerdict.median <= BARE_RATIO * bare.median),
  figureRow(`  the throttle as measured: the drill's page`, slowDown.toFixed(1), 'x'),
  figureRow(`  the throttle as measured: the bare page`, bare.rate.toFixed(1), 'x'),
  row('the pause: the page\'s thread, share of a core', (pause.thread * 100).toFixed(2), '%',
      '< 1 %', pause.thread < 0.01),
  row(`long game: JS heap, set ${LONG_GAME} against set 1`, signed(grown / MB, 3), 'MB', '<= +1 MB',
      grown <= 1 * MB),
  row(`long game: DOM nodes, set ${LONG_GAME} against set 1`, signed(added, 0), '', '<= +0',
      added <= 0),
  row(`long game: the screen reader's log, set ${LONG_GAME}`, String(game.last.logLines), '',
      '<= 400', game.last.logLines <= 400),
  row(`a paste of 1,000,000 characters, slowest of ${PASTES}`, paste.slowest.toFixed(1), 'ms',
      '<= 100 ms', paste.slowest <= 100),
  figureRow(
      `a paste of 20 MB into a full line, median of ${FULL_PASTES}`, fullPaste.full.toFixed(1),
      'ms'),
  row(`  against the line's room into an empty line`, (fullPaste.full / fullPaste.empty).toFixed(2),
      '', '<= 2', fullPaste.full <= 2 * fullPaste.empty),
  row(`the site's first visit to the prompt, median of ${RETURNS}`, visits.first.median.toFixed(1),
      'ms', '<= 500 ms', visits.first.median <= 500),
  ...[['up', 'up'], ['gone', 'gone'], ['silent', 'never answering']].map(
      ([when, server]) =>
          row(`back, the server ${server}: slowest of ${RETURNS}`, visits[when].slowest.toFixed(1),
              'ms', '<= 300 ms', visits[when].slowest <= 300)),
].every(Boolean);

console.log(`${''.padEnd(48)} ${'figure'.padStart(10)}  target`);
console.log(rows.join('\n'));
const ms = (value) => `${value.toFixed(1)} ms`;
console.log(`(chromium ${version}, headless. The slowest: opening ${ms(open.slowest)},`);
console.log(` throttled ${ms(slowOpen.slowest)}; a verdict's frame ${
    ms(verdict.slowest)}, throttled ${ms(slowVerdict.slowest)},`);
console.log(` the bare page's ${ms(bare.slowest)}. The pause: the highest of ${
    PAUSES}; its tasks, as DevTools`);
console.log(` counts them, ${(pause.tasks * 100).toFixed(2)} %. After set 1: heap ${
    (game.first.heap / MB).toFixed(2)} MB, ${game.first.nodes} DOM nodes beside`);
console.log(` the screen reader's log of ${
    game.first.logLines} lines. The site's visits, the median: back with`);
console.log(` the server up ${ms(visits.up.median)}, gone ${
    ms(visits.gone.median)}, never answering ${ms(visits.silent.median)}; the slowest`);
console.log(` first visit ${ms(visits.first.slowest)}.)`);
// A Raspberry Pi 4's core taken as five times slower than this machine's, nginx on its four: an
// estimate, not a measurement.
const PI_SLOWER = 5;
const PI_CORES = 4;
console.log(`(Return visits asked for ${
    visits.asked.map((paths) => paths.join(' ') || 'nothing').join('; ')}.`);
console.log(` The check page, apart: ${bytes(size.check)} B.`);
console.log(
    ` ${BURST} first visits at once, each ${siteFiles.length} requests over HTTP/2 and TLS, on`);
console.log(` loopback to nginx (one worker): ${learners.took.toFixed(2)} s, ${
    (learners.bytes / MB).toFixed(1)} MB sent, nginx's processor`);
console.log(` ${learners.cpu.toFixed(2)} s. A Raspberry Pi 4, estimated at ${
    PI_SLOWER} times slower a core with nginx`);
console.log(` on its ${PI_CORES}: about ${(learners.cpu * PI_SLOWER).toFixed(1)} s of processor, ${
    (learners.cpu * PI_SLOWER / PI_CORES).toFixed(1)} s on its cores; the same bytes`);
console.log(` over a classroom's Wi-Fi at 100 Mbit/s take about ${
    (learners.bytes * 8 / 100e6).toFixed(1)} s.)`);
process.exit(met ? 0 : 1);
