// What a learner using a screen reader hears: Orca listening to the drill's page in a real
// browser, keys typed on a virtual keyboard, every utterance recorded. Every line the page's log
// gets must be spoken, whole, once and in order, and every verdict heard.

import assert from 'node:assert/strict';
import {basename, dirname} from 'node:path';
import {describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';

import {dialogue, nodeModules, ONE_FILE, said, serveSite, wordsPattern} from './drill_page.mjs';
import {unheard, words} from './hearing.mjs';
import {startScreenReader} from './screen_reader.mjs';

const puppeteer = nodeModules('puppeteer-core');

// chromium or firefox; WebKitGTK's browser has no accessibility bridge Orca reads here.
const ENGINE = process.env.ADDITION_DRILL_BROWSER ?? 'chromium';
const skip =
    ENGINE === 'chromium' || ENGINE === 'firefox' ? false : `Orca is not run with ${ENGINE}`;
// With a window manager on the display, as on a desktop, whose activations of the window change
// what Orca does with the keys.
const WINDOW_MANAGER = Boolean(process.env.ADDITION_DRILL_OPENBOX);

const report = (faults, lines, utterances) =>
    `${faults.join('\n')}\n--- the log:\n${lines.join('\n')}\n--- Orca said:\n${
        utterances.map((text) => JSON.stringify(text)).join('\n')}`;

// The page, with every entry its log gets kept in the page's logGot, since the log itself keeps
// only the last few.
async function pageOf(reader, address) {
  const browser = await puppeteer.connect({...reader.driver, defaultViewport: null});
  for (const deadline = Date.now() + 20000; Date.now() < deadline; await sleep(100)) {
    for (const page of await browser.pages()) {
      // Once the page has its log: its address is the page's as soon as its loading starts.
      const watching = page.url().startsWith(address) &&
          await page
              .evaluate(() => {
                const log = document.querySelector('[role="log"]');
                if (log === null) {
                  return false;
                }
                window.logGot = [...log.children].map((entry) => entry.textContent);
                new MutationObserver((changes) => {
                  for (const change of changes) {
                    window.logGot.push(...[...change.addedNodes].map((entry) => entry.textContent));
                  }
                }).observe(log, {childList: true});
                return true;
              })
              .catch((error) => {
                // A document replaced as the page loads: the next try finds the new one.
                if (/context was destroyed|Cannot find context/i.test(error.message)) {
                  return false;
                }
                throw error;
              });
      if (watching) {
        return {browser, page};
      }
    }
  }
  throw new Error(`no page of ${address} in the browser`);
}

// The lines of every entry the log got, from the page's opening.
const logLinesOf = (page) => page.evaluate(() => window.logGot)
                                 .then(
                                     (entries) => entries.flatMap((entry) => entry.split('\n'))
                                                      .map((line) => line.trim())
                                                      .filter(Boolean));

async function waitForLogOf(page, satisfied, timeout = 15000) {
  let lines = [];
  for (const deadline = Date.now() + timeout; Date.now() < deadline; await sleep(50)) {
    lines = await logLinesOf(page);
    if (satisfied(lines)) {
      return lines;
    }
  }
  assert.fail(`the log never showed ${satisfied}; it holds:\n${lines.join('\n')}`);
}

// A problem as heard, at the end of an utterance: its two addends.
const PROBLEM = /(?:^| )(\d+) (\d+)$/;
// A problem as the log has it.
const isProblem = (line) => /^\d+ +\+ +\d+ +=$/.test(line.trim());
const lastProblem = (utterances) => {
  const [, first, second] =
      utterances.map((text) => words(text).join(' ').match(PROBLEM)).filter(Boolean).at(-1) ?? [];
  return first && {first: Number(first), second: Number(second)};
};


describe(`Orca in ${ENGINE}${WINDOW_MANAGER ? ' under a window manager' : ''}`, {skip}, () => {
  // Screen readers take turns: a test may first wait for another's to end.
  test(
      'hears the drill\'s dialogue whole, once and in order',
      {skip: !ONE_FILE && 'no page given', timeout: 300000}, async (t) => {
        const started = Date.now();
        const site = await serveSite(dirname(ONE_FILE));
        let reader;
        let browser;
        // Whatever failed, all is ended: the driver's connection, what the reader started and
        // the server, so that nothing keeps the test's process running.
        t.after(async () => {
          await Promise.race([browser?.disconnect(), sleep(5000)]);
          await reader?.stop();
          await site.close();
        });
        const address = `${site.url}${basename(ONE_FILE)}`;
        reader =
            await startScreenReader({browser: ENGINE, url: address, windowManager: WINDOW_MANAGER});
        let page;
        ({browser, page} = await pageOf(reader, address));
        // Orca's echo of the keys the learner types and takes back ("2", "1") is the reader's own,
        // not the drill's: left out of what is judged, as a problem such as "2  +  1  =" is heard
        // with the same words.
        const echoes = new Set();
        const withoutEchoes = (utterances) => utterances.filter((_, at) => !echoes.has(at));
        const spokenNow = () => withoutEchoes(reader.spoken());
        // What the page tells again as its window comes back.
        const givenAgain = [];
        const heard = (lines) =>
            reader
                .waitForSpoken(
                    (utterances) =>
                        unheard(lines, withoutEchoes(utterances), {givenAgain}).length === 0,
                    15000)
                .catch(
                    () => assert.fail(
                        report(unheard(lines, spokenNow(), {givenAgain}), lines, spokenNow())));

        await heard(await waitForLogOf(page, (lines) => lines.at(-1) === dialogue.PROMPT.trim()));
        // A biggest sum of 4 has few problems, so that one comes again right after itself.
        await reader.type('4\n');
        // The set's first problem, read from what was heard.
        await heard(await waitForLogOf(page, (lines) => isProblem(lines.at(-1))));
        // One answer right, one wrong (then the drill holds the sum four seconds), one right
        // but after the time limit of 6 s.
        for (const answer of ['right', 'wrong', 'late']) {
          const before = (await logLinesOf(page)).filter(isProblem).length;
          const problem = lastProblem(spokenNow());
          assert.ok(problem, report(['no problem heard'], await logLinesOf(page), spokenNow()));
          const sum = problem.first + problem.second;
          if (answer === 'late') {
            await sleep(6500);
          }
          // The window leaves and comes back before the first answer: Orca must still hand the
          // keys to the Answer field, digits that are its moves to a heading in browse mode among
          // them. The learner types "12", sees it in the field, and takes it back.
          if (WINDOW_MANAGER && answer === 'right') {
            // Another window of the browser's takes the focus a moment, as a learner's click
            // elsewhere does, and the learner comes back to the drill's. The entry just before,
            // where it came within the moment the page allows for, is told again then.
            givenAgain.push(...(await page.evaluate(() => window.logGot.at(-1)))
                                .split('\n')
                                .map((line) => line.trim())
                                .filter(Boolean));
            const elsewhere = await browser.newPage({type: 'window'});
            await sleep(500);
            await elsewhere.close();
            await reader.activate();
            await sleep(500);
            const beforeTyping = reader.spoken().length;
            await reader.type('12');
            let typed = '';
            for (const deadline = Date.now() + 3000; typed !== '12' && Date.now() < deadline;
                 await sleep(50)) {
              typed = await page.$eval('#keyboard', (field) => field.value);
            }
            assert.equal(
                typed, '12',
                report(['the page did not get "12"'], await logLinesOf(page), reader.spoken()));
            await reader.key('BackSpace');
            await reader.key('BackSpace');
            // The echo of the keys, each alone, as it comes: the "1" taken back last.
            await reader
                .waitForSpoken(
                    (utterances) => utterances.length > beforeTyping && utterances.at(-1) === '1',
                    3000)
                .catch(() => {});
            reader.spoken().forEach((utterance, at) => {
              if (at >= beforeTyping && /^[12]$/.test(utterance)) {
                echoes.add(at);
              }
            });
          }
          await reader.type(`${answer === 'wrong' ? sum + 1 : sum}\n`);
          // The wrong answer typed as another window takes the focus, which it keeps past the
          // pause, so that the next problem is written while it is away; then the focus back. The
          // verdict and the problem are told again then, and may be heard twice so.
          if (WINDOW_MANAGER && answer === 'wrong') {
            const elsewhere = await browser.newPage({type: 'window'});
            await sleep(5000);
            await elsewhere.close();
            await reader.activate();
            const written = await logLinesOf(page);
            givenAgain.push(...written.slice(written.lastIndexOf(said('WRONG', {
              first: problem.first,
              second: problem.second,
              sum,
            }))));
          }
          // The verdict and the next problem.
          await heard(await waitForLogOf(page, (lines) => lines.filter(isProblem).length > before));
        }
        // Then right answers until a problem has come twice in a row after a right answer twice,
        // within the set: each such entry is heard as any other, though its words are those of
        // the one before.
        const repeats = (lines) =>
            lines
                .filter(
                    (line, at) => at >= 3 && isProblem(line) && line === lines[at - 2] &&
                        lines[at - 1] === said('RIGHT') && lines[at - 3] === said('RIGHT'))
                .length;
        let answered = 3;
        for (; answered < 47 && repeats(await logLinesOf(page)) < 2; ++answered) {
          const before = (await logLinesOf(page)).filter(isProblem).length;
          const problem = lastProblem(spokenNow());
          assert.ok(problem, report(['no problem heard'], await logLinesOf(page), spokenNow()));
          await reader.type(`${problem.first + problem.second}\n`);
          await heard(await waitForLogOf(page, (lines) => lines.filter(isProblem).length > before));
        }
        const lines = await logLinesOf(page);
        const spoken = spokenNow();
        if (repeats(lines) === 0) {
          t.skip(`no problem came twice in a row in ${answered} answers`);
        }
        // Each answer's verdict: the lines between its problem and the next.
        const verdicts = [];
        for (const line of lines.slice(lines.findIndex(isProblem))) {
          if (isProblem(line)) {
            verdicts.push([]);
          } else {
            verdicts.at(-1).push(line);
          }
        }
        const [right, wrong, late] = verdicts.map((verdict) => verdict.join(' '));
        t.diagnostic(`${repeats(lines)} problems came twice in a row in ${answered} answers`);
        const judged = (verdict, pattern, what) =>
            assert.match(verdict ?? '', pattern, report([what], lines, spoken));
        // Each by its first words as spoken, which leave out the verdict's closing mark.
        const opening = (text, words) =>
            new RegExp(`^${wordsPattern(text.split(' ').slice(0, words).join(' '))}`);
        judged(
            right, opening(said('RIGHT').replace(/\W+$/, ''), 1),
            'the right answer was not judged right');
        judged(wrong, opening(said('WRONG', {}), 1), 'the wrong answer was not judged wrong');
        judged(
            late, opening(said('LATE', {seconds: 6}).replace(/\W+$/, ''), 8),
            'the late answer was not judged late');
        const faults = unheard(lines, spoken, {givenAgain});
        assert.deepEqual(faults, [], report(faults, lines, spoken));
        t.diagnostic(`played in ${Date.now() - started} ms; Orca said:\n${
            spoken.map((text) => JSON.stringify(text)).join('\n')}`);
      });
});
