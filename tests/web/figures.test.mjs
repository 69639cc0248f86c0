// How fast and how light the page is, measured in headless chromium and printed as figures.
// They are no pass or fail: the machine is shared and its timings are noisy.

import assert from 'node:assert/strict';
import {appendFileSync, readdirSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';

import {
  launchBrowser, median, ONE_FILE, openDrill, SITE, sleep, startSet, type, waitForProblem,
  waitForScreen,
} from './drill_page.mjs';

const url = pathToFileURL(ONE_FILE).href;
const FIGURES = process.env.ADDITION_DRILL_FIGURES;
let browser;

before(async () => {
  browser = await launchBrowser();
  if (FIGURES) {
    writeFileSync(FIGURES, '');
  }
});

after(() => browser?.close());

function report(t, figure) {
  t.diagnostic(figure);
  console.log(figure);
  if (FIGURES) {
    appendFileSync(FIGURES, `${figure}\n`);
  }
}

const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;

// Processor time of the browser and all its processes, in milliseconds, from /proc: each
// thread's time on a processor in nanoseconds (schedstat), since the kernel's tick counts in
// stat move in steps of 10 ms, too coarse for a few seconds of a sleeping page.
function browserProcessorMs(rootPid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // the process ended meanwhile
    }
  }
  let nanoseconds = 0;
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    try {
      for (const thread of readdirSync(`/proc/${pid}/task`)) {
        nanoseconds += Number(readFileSync(`/proc/${pid}/task/${thread}/schedstat`, 'latin1')
            .split(' ')[0]);
      }
    } catch {
      // the process or the thread ended meanwhile
    }
    pending.push(...(children.get(pid) ?? []));
  }
  return nanoseconds / 1e6;
}

describe('figures of the page', () => {
  it('its own files, in all', (t) => {
    const oneFile = statSync(ONE_FILE).size;
    const site = readdirSync(SITE).reduce((sum, file) => sum + statSync(join(SITE, file)).size, 0);
    report(t, `page size: one file ${kB(oneFile)}, site ${kB(site)} (target at most 150 kB)`);
  });

  it('from opening the one file to the biggest-sum prompt', async (t) => {
    const times = [];
    for (let run = 0; run < 15; ++run) {
      const page = await openDrill(browser, url);
      times.push(await page.evaluate(
          () => performance.getEntriesByName('addition-drill: first read')[0].startTime));
      await page.closeAll();
    }
    report(t, `open to prompt: median ${median(times).toFixed(1)} ms, ` +
        `slowest ${Math.max(...times).toFixed(1)} ms of ${times.length} (target at most 300 ms)`);
  });

  it('from the Enter of an answer to its verdict in #console', async (t) => {
    const page = await openDrill(browser, url);
    try {
      await startSet(page, 99);
      // The time from the key's event to the verdict in the console's text, and to the frame
      // that shows it.
      await page.evaluate(() => {
        window.verdictTimes = {text: [], frame: []};
        let pressed = null;
        document.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') {
            pressed = event.timeStamp;
          }
        }, true);
        const view = document.getElementById('console');
        // The verdict is in the text once a verdict follows the last answered problem: the
        // Enter's own echo, the line break, comes before it and does not count, nor do the
        // verdicts of earlier answers still in view.
        const verdictShown = () => {
          const lines = view.textContent.split('\n');
          const answered = lines.findLastIndex((line) => /=  \d+ *$/.test(line));
          return answered >= 0 && lines.slice(answered + 1).some((line) => /Right!|Sorry/.test(line));
        };
        new MutationObserver(() => {
          if (pressed !== null && verdictShown()) {
            const start = pressed;
            pressed = null;
            verdictTimes.text.push(performance.now() - start);
            requestAnimationFrame(() => verdictTimes.frame.push(performance.now() - start));
          }
        }).observe(view, {childList: true, subtree: true, characterData: true});
      });
      for (let n = 0; n < 50; ++n) {
        const {sum} = await waitForProblem(page);
        await type(page, `${sum}\n`);
        if (n < 49) {
          await waitForScreen(page, (text) => /Right!\n\n {4}\d+ {2}\+ {2}\d+ {2}= *$/.test(text));
        }
      }
      await waitForScreen(page, /\(y or n\)\?$/);
      await sleep(100);
      const {text, frame} = await page.evaluate(() => verdictTimes);
      assert.equal(text.length, 50);
      report(t, `Enter to verdict: median ${median(text).toFixed(2)} ms in #console, ` +
          `${median(frame).toFixed(2)} ms to its frame; slowest ${Math.max(...frame).toFixed(2)} ms ` +
          `of ${frame.length} answers (target median at most 16 ms)`);
    } finally {
      await page.closeAll();
    }
  });

  it('the four-second pause', async (t) => {
    const pid = browser.process().pid;
    // The browser's own share, with an empty page open, for comparison.
    const empty = await (await browser.createBrowserContext()).newPage();
    await empty.goto('about:blank');
    await sleep(500);
    const idleFrom = {at: Date.now(), cpu: browserProcessorMs(pid)};
    await sleep(3000);
    const idleShare = (browserProcessorMs(pid) - idleFrom.cpu) / (Date.now() - idleFrom.at);
    await empty.browserContext().close();

    const page = await openDrill(browser, url);
    try {
      await startSet(page, 10);
      // The second pause: by then the browser has done with opening the page.
      for (let pause = 1; pause <= 2; ++pause) {
        const {first, second, sum} = await waitForProblem(page);
        await type(page, `${sum + 1}\n`);
        await waitForScreen(page, (text) => text.includes(`Sorry, ${first} plus ${second}`));
      }
      await sleep(200); // the verdict drawn
      const before = {at: Date.now(), cpu: browserProcessorMs(pid), page: await page.metrics()};
      await sleep(3000);
      const after = {at: Date.now(), cpu: browserProcessorMs(pid), page: await page.metrics()};
      const wall = after.at - before.at;
      const pageShare = (after.page.TaskDuration - before.page.TaskDuration) * 1000 / wall;
      const browserShare = (after.cpu - before.cpu) / wall;
      report(t, `pause: the page's thread ${(pageShare * 100).toFixed(2)} % of a core, ` +
          `the whole browser ${(browserShare * 100).toFixed(2)} % ` +
          `(with an empty page ${(idleShare * 100).toFixed(2)} %) (target under 1 %)`);
      await waitForProblem(page);
    } finally {
      await page.closeAll();
    }
  });
});
