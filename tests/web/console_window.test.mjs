// The drill played in its page as a user plays it: the console window's rules, one by one, from
// the one file opened from disk or from the site served on 127.0.0.1 (ADDITION_DRILL_FORM).

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';

import {
  AXE_SCRIPT,
  BROWSER,
  chromiumOnly,
  dialogue,
  exitStatus,
  fill,
  launchBrowser,
  logEntries,
  logLines,
  ONE_FILE,
  openDrill,
  orSkip,
  passTime,
  policyViolations,
  pressWithControl,
  said,
  screen,
  screenLines,
  serveSite,
  SITE,
  sleep,
  startAgainOffered,
  startSet,
  title,
  type,
  waitForLog,
  waitForLoggedPrompt,
  waitForProblem,
  waitForPrompt,
  waitForScreen,
  wordsPattern
} from './drill_page.mjs';

const FORM = process.env.ADDITION_DRILL_FORM ?? 'one-file';
const REFUSAL = dialogue.REFUSAL;
// The verdict of a right answer as the log holds it, and the screen's rows of it and of the next
// problem.
const RIGHT = said('RIGHT');
const RIGHT_THEN_PROBLEM =
    `${wordsPattern(dialogue.RIGHT)}${wordsPattern(dialogue.PROBLEM.trimEnd())}`;
// The first words of a late answer's verdict and of what follows it for a right answer.
const firstWords = (text) => text.trim().split(' ').slice(0, 2).join(' ');
// A wrong answer's verdict up to its first number.
const WRONG_OPENING = dialogue.WRONG.slice(0, dialogue.WRONG.indexOf('{'));
const INACTIVE_TITLE = '(Inactive addition-drill)';

let browser;
let site;
let url;
// A server of another origin, with a script, an image and a page that would each show it had
// been taken: what the page's policy must refuse.
let elsewhere;
const elsewhereFolder = mkdtempSync(join(tmpdir(), 'addition-drill-elsewhere-'));

before(async () => {
  writeFileSync(join(elsewhereFolder, 'script.js'), 'window.fromElsewhere = true;\n');
  writeFileSync(
      join(elsewhereFolder, 'frame.html'),
      '<!DOCTYPE html><script>parent.postMessage("framed", "*");</script>\n');
  // A PNG of one pixel.
  writeFileSync(
      join(elsewhereFolder, 'image.png'),
      Buffer.from(
          'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
          'base64'));
  elsewhere = await serveSite(elsewhereFolder);
  browser = await launchBrowser();
  if (FORM === 'site') {
    site = await serveSite(SITE);
    url = site.url;
  } else {
    url = pathToFileURL(ONE_FILE).href;
  }
});

// Browsers with the font sizes a learner chose, each launched when a test first needs it: the
// profile's folder, and the browser.
const settingsBrowsers = new Map();
function withFonts(fonts) {
  const key = JSON.stringify(fonts);
  if (!settingsBrowsers.has(key)) {
    const profile = mkdtempSync(join(tmpdir(), 'addition-drill-settings-'));
    settingsBrowsers.set(key, {profile, browser: launchBrowser({userDataDir: profile, fonts})});
  }
  return settingsBrowsers.get(key).browser;
}

after(async () => {
  await browser?.close();
  await site?.close();
  await elsewhere?.close();
  rmSync(elsewhereFolder, {recursive: true, force: true});
  for (const {profile, browser} of settingsBrowsers.values()) {
    await (await browser).close();
    rmSync(profile, {recursive: true, force: true});
  }
});

// The page's own files: all it may ask for. The one file's WebAssembly comes from inside it, as
// a data: address; the site's page has the files of its folder.
const ownFiles = () =>
    FORM === 'site' ? ['', ...readdirSync(SITE)].map((file) => url + file) : [url];

// Each test plays on a page of its own, closed however the test ends. Whatever the test did, the
// page reported no error, broke nothing of its content security policy, and asked for nothing but
// its own files, from its opening to the end. Options are the screen's, skip, the reason why the
// engine cannot run the test, and everyForm: the site's page is the one file's console put
// together from files of its own, so the console's rules are played in the one file, and only
// what the putting together can break (the opening, answers judged, the text's fit, the keypad,
// the policy, what the page asks for) in the site's page as well.
function play(name, options, game) {
  if (typeof options === 'function') {
    [options, game] = [{}, options];
  }
  const {skip, inBrowser, everyForm = false, ...screen} = options;
  if (FORM !== 'one-file' && !everyForm) {
    return;
  }
  it(name, {skip}, orSkip(async (t) => {
       const page = await openDrill(inBrowser ? await inBrowser() : browser, url, screen);
       try {
         await game(page, t);
         const violations = await policyViolations(page);
         assert.deepEqual(page.errors, [], 'the page reported errors');
         assert.deepEqual(violations, [], 'the page broke its policy');
         const asked = (page.requests ?? []).filter((address) => !address.startsWith('data:'));
         assert.deepEqual(
             asked.filter((address) => !ownFiles().includes(address)), [],
             'the page asked for more than its own files');
       } finally {
         await page.closeAll();
       }
     }));
}

const lines = (text) => text.split('\n').map((line) => line.trimEnd());

// The text of a printed document, its pages apart (a form feed between), as pdftotext reads it.
function printedText(pdf) {
  const folder = mkdtempSync(join(tmpdir(), 'addition-drill-print-'));
  try {
    writeFileSync(join(folder, 'printed.pdf'), pdf);
    return execFileSync(
        process.env.ADDITION_DRILL_PDFTOTEXT ?? 'pdftotext',
        ['-layout', join(folder, 'printed.pdf'), '-'], {encoding: 'utf8'});
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// Phones held upright and on their side, a tablet and a laptop, in CSS pixels.
const PHONE = {
  isMobile: true,
  hasTouch: true
};
const SCREENS = [
  {name: 'a small phone', width: 360, height: 640, ...PHONE, deviceScaleFactor: 3},
  {name: 'a phone held upright', width: 390, height: 844, ...PHONE, deviceScaleFactor: 3},
  {name: 'a phone on its side', width: 844, height: 390, ...PHONE, deviceScaleFactor: 3},
  {name: 'a tablet held upright', width: 768, height: 1024, ...PHONE, deviceScaleFactor: 2},
  {name: 'a laptop', width: 1366, height: 768, deviceScaleFactor: 1},
];

// The browser's settings for large text and the text spacing that WCAG 1.4.12 names, the last as
// the bookmarklets that apply it add it, once the page has loaded. textSize: the least size, in
// CSS pixels, that the console's text must then have: the minimum itself, and for "very large"
// (24 px against 16) 1.3 times the 18 px that the default gives a phone or a laptop.
const SETTINGS = [
  {name: 'a minimum font size of 24 px', fonts: {minimum: 24}, textSize: 24},
  {name: 'the font size "very large"', fonts: {standard: 24}, textSize: 1.3 * 18},
  {
    name: 'the text spacing of WCAG 1.4.12',
    userStyle: '* { line-height: 1.5 !important; letter-spacing: 0.12em !important; ' +
        'word-spacing: 0.16em !important; }',
    textSize: 14
  },
];
const SETTING_SCREENS = [
  {name: 'a small phone', width: 320, height: 568, ...PHONE, deviceScaleFactor: 2},
  {name: 'a phone', width: 390, height: 844, ...PHONE, deviceScaleFactor: 3},
  {name: 'a laptop', width: 1366, height: 768, deviceScaleFactor: 1},
];

// The screen of a setting's test as the engine can give it: touch only where chromium emulates
// it, the phone's size alone elsewhere; in WebKit its browser's own 1024 x 768 window, for the
// laptop.
function settingScreen(screenSize) {
  if (BROWSER === 'webkit') {
    return {};
  }
  const {width, height, deviceScaleFactor} = screenSize;
  return BROWSER === 'chromium' ? screenSize : {width, height, deviceScaleFactor};
}

// A style sheet of the reader's own, added as an extension adds it: past the page's policy, after
// the page has loaded, so that the page must see the change by itself.
async function addUserStyle(page, text) {
  const devTools = await page.createCDPSession();
  await devTools.send('DOM.enable');
  await devTools.send('CSS.enable');
  const {frameTree} = await devTools.send('Page.getFrameTree');
  const {styleSheetId} = await devTools.send('CSS.createStyleSheet', {frameId: frameTree.frame.id});
  await devTools.send('CSS.setStyleSheetText', {styleSheetId, text});
  await devTools.detach();
}

// A phone held upright, where the engine's driver can emulate touch.
const TOUCH_PHONE = {
  width: 390,
  height: 844,
  ...PHONE,
  deviceScaleFactor: 3,
  skip: chromiumOnly('touch emulation needs the DevTools protocol'),
};

// How the page shows the console on its screen: the text's size, the view's columns and rows,
// and what lies within the visible part of the screen.
const measure = (page) => page.evaluate(async () => {
  // After the frames that a new size of the screen or a new cell brings: the page sees the change
  // in one frame and fits the view in the next, after this frame's own callbacks; the third
  // frame sees the fit.
  await new Promise(
      (resolve) =>
          requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const view = document.getElementById('console');
  const visible = {width: visualViewport.width, height: visualViewport.height};
  const inSight = (box) => box.top >= 0 && box.left >= 0 && box.bottom <= visible.height + 0.5 &&
      box.right <= visible.width + 0.5;
  const probe = document.createElement('span');
  probe.textContent = 'M'.repeat(80);
  view.append(probe);
  const columnWidth = probe.getBoundingClientRect().width / 80;
  // The text's size as drawn, which an engine's minimum font size may raise past what the style
  // reports (firefox's does): the drawn column against the column of the same font at 100 px,
  // a size no minimum touches.
  probe.style.fontSize = '100px';
  const textSize =
      Math.round(columnWidth / (probe.getBoundingClientRect().width / 80) * 10000) / 100;
  probe.remove();
  const caret = view.querySelector('.caret:not([hidden])');
  const keyButtons = [...document.querySelectorAll('#keypad button')];
  const keys = keyButtons.map((key) => key.getBoundingClientRect());
  // Whether a key's label, as drawn, reaches past the key's border.
  const labelOutside = (key) => {
    const border = parseFloat(getComputedStyle(key).borderTopWidth);
    const box = key.getBoundingClientRect();
    const label = document.createRange();
    label.selectNodeContents(key);
    const drawn = label.getBoundingClientRect();
    return drawn.left < box.left + border - 0.5 || drawn.right > box.right - border + 0.5 ||
        drawn.top < box.top + border - 0.5 || drawn.bottom > box.bottom - border + 0.5;
  };
  const keypad = document.getElementById('keypad');
  const frame = document.querySelector('.window');
  const rows = view.innerText.split('\n');
  return {
    textSize,
    columns: Math.round((view.clientWidth - 4) / columnWidth),
    rows: rows.length,
    columnsFit: view.scrollWidth <= view.clientWidth,
    // Room for another column beside the view's, where it shows fewer than 80.
    columnSpare: document.querySelector('.screen').clientWidth - view.offsetWidth >= columnWidth,
    rowsFit: view.scrollHeight <= view.clientHeight + 1,
    viewInSight: inSight(view.getBoundingClientRect()),
    caretInSight: caret !== null && inSight(caret.getBoundingClientRect()),
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    titleBar: document.querySelector('.title-bar').getBoundingClientRect().height,
    windowed: frame.classList.contains('windowed'),
    windowBottom: frame.getBoundingClientRect().bottom,
    visibleHeight: visible.height,
    keypad: keypad.hidden ? null : {
      // The keypad and each of its keys in sight, no key over another.
      inSight: inSight(keypad.getBoundingClientRect()) && keys.every(inSight) &&
          keys.every(
              (key, index) => keys.slice(index + 1).every(
                  (other) => key.bottom <= other.top + 0.5 || other.bottom <= key.top + 0.5 ||
                      key.right <= other.left + 0.5 || other.right <= key.left + 0.5)),
      smallest: Math.min(...keys.map((key) => Math.min(key.width, key.height))),
      height: keypad.getBoundingClientRect().height,
      labelsOutside: keyButtons.filter(labelOutside).map((key) => key.textContent),
    },
    // A row of the text as drawn, the reader's line height counted.
    rowHeight: parseFloat(getComputedStyle(view).lineHeight),
    // The height the view leaves empty below it within the screen's part of the window.
    band: document.querySelector('.screen').getBoundingClientRect().bottom -
        view.getBoundingClientRect().bottom,
    lastRow: rows.map((row) => row.trimEnd()).filter((row) => row !== '').at(-1),
    shown: rows.map((row) => row.trimEnd()).join('\n'),
  };
});

// A set started and its first problem answered right, the page measured as the answer's first
// digit is typed and again once it is judged.
async function answerMeasured(page) {
  await startSet(page, 10);
  const {sum} = await waitForProblem(page);
  await type(page, String(sum).slice(0, 1));
  const typing = await measure(page);
  await type(page, `${String(sum).slice(1)}\n`);
  // On the screen, not in the log, which holds what the page writes in its first second.
  await waitForScreen(page, (text) => text.includes(RIGHT));
  return {sum, typing, judged: await measure(page)};
}

// The layout shift the page has had since it began to load, as chromium scores it: the entries
// kept come to an observer soon after it starts watching: none within a second is none at all.
const layoutShift = (page) =>
    page.evaluate(() => new Promise((resolve) => {
                    new PerformanceObserver((list) => {
                      resolve(list.getEntries().reduce((sum, entry) => sum + entry.value, 0));
                    }).observe({type: 'layout-shift', buffered: true});
                    setTimeout(() => resolve(0), 1000);
                  }));

// What axe-core finds on the page as it stands: every violation, and every item left for a
// person to review that would be serious or critical.
async function axeFindings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    await page.evaluate(AXE_SCRIPT);
  }
  const {violations, incomplete} = await page.evaluate(() => window.axe.run(document));
  const serious = incomplete.filter(({impact}) => impact === 'serious' || impact === 'critical');
  const where = (nodes) => nodes.map((node) => node.target).join(', ');
  return [...violations, ...serious].map(
      ({id, impact, nodes}) => `${id} (${impact}): ${where(nodes)}`);
}

describe(`the drill's page (${FORM})`, () => {
  play(
      'greets byte for byte, running under its title, with the keyboard at the console',
      {everyForm: true}, async (page) => {
        const expected = lines(dialogue.GREETING + dialogue.PROMPT);
        const shown = await screenLines(page);
        assert.equal(shown.length, 25, 'the view is 25 lines');
        const {columns, rows, windowed} = await measure(page);
        assert.deepEqual({columns, rows, windowed}, {columns: 80, rows: 25, windowed: true});
        assert.deepEqual(shown.slice(0, expected.length), expected);
        assert.ok(shown.slice(expected.length).every((line) => line === ''));
        assert.equal(await title(page), 'addition-drill');
        assert.equal(await page.$eval('#title', (bar) => bar.textContent), 'addition-drill');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
        assert.equal(await startAgainOffered(page), false);
        // It opened in its final layout: nothing drawn moved as it loaded.
        if (BROWSER === 'chromium') {
          assert.equal(await layoutShift(page), 0, 'the layout shifted as the page opened');
        }
      });

  // The site's script coming late, as on a slow connection: the page has painted its style by
  // then, and nothing drawn may move as the script fits the window. (The one file's script is in
  // its page, and runs before the first paint.)
  it('opens the site in its final layout though its script comes late', {
    skip: FORM !== 'site' ? 'the one file\'s script is in its page' :
                            chromiumOnly('the layout shift is scored by chromium alone'),
  },
     async () => {
       const context = await browser.createBrowserContext();
       try {
         const page = await context.newPage();
         await page.setViewport({width: 1366, height: 768});
         await page.setRequestInterception(true);
         page.on(
             'request',
             (request) => /\/index\.\w+\.js$/.test(new URL(request.url()).pathname) ?
                 setTimeout(() => request.continue(), 500) :
                 request.continue());
         await page.goto(url);
         await waitForPrompt(page);
         assert.equal(await layoutShift(page), 0, 'the layout shifted as the script came');
       } finally {
         await context.close();
       }
     });

  // A teacher's projector: Full screen fills it with the whole 80 by 25 at the largest text that
  // shows it, and the zoom (here the pixel ratio, as a zoom changes it) enlarges it further.
  play(
      'fills a projector in full screen with the whole window\'s text, larger with the zoom', {
        width: 1920,
        height: 1080,
        skip: chromiumOnly('a page\'s full screen and its pixel ratio need the DevTools protocol'),
      },
      async (page) => {
        await waitForPrompt(page);
        const before = await measure(page);
        assert.equal(before.windowed, true, JSON.stringify(before));
        await page.click('#full-screen');
        await page.waitForFunction(() => document.fullscreenElement !== null);
        const filled = await measure(page);
        const what = `${JSON.stringify(before)} then ${JSON.stringify(filled)}`;
        assert.deepEqual([filled.columns, filled.rows, filled.windowed], [80, 25, false], what);
        // The whole 80 by 25 at the largest text: one of its sides as long as the screen's.
        const box = await page.$eval('#console', (view) => view.getBoundingClientRect().toJSON());
        assert.ok(
            box.width >= 0.97 * 1920 || box.height >= 0.9 * (1080 - filled.titleBar),
            `the console fills the screen; ${JSON.stringify(box)}; ${what}`);
        assert.ok(filled.textSize >= 1.8 * before.textSize, what);
        assert.equal(
            await page.$eval('#full-screen', (button) => button.textContent), 'Leave full screen');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
        // Zoomed to 150 %: the same screen is two thirds as many CSS pixels, each of 1.5.
        await page.setViewport({width: 1280, height: 720, deviceScaleFactor: 1.5});
        await page.waitForFunction(
            (size) => parseFloat(getComputedStyle(document.getElementById('console')).fontSize) >
                0.9 * size,
            {timeout: 5000}, filled.textSize);
        const zoomed = await measure(page);
        assert.ok(
            zoomed.columns < 80 && zoomed.columnsFit && !zoomed.sideways, JSON.stringify(zoomed));
        await page.click('#full-screen');
        await page.waitForFunction(() => document.fullscreenElement === null);
        await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
        await page.waitForFunction(
            () => document.querySelector('.window').classList.contains('windowed'));
      });

  play(
      'starts again below the game before, which Copy and print then hold',
      {skip: chromiumOnly('the store is read through the copy the DevTools protocol sends')},
      async (page) => {
        await type(page, '3\n');
        await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
        await pressWithControl(page, 'c');
        await exitStatus(page);
        const before = (await screenLines(page)).join('\n').trimEnd();
        await Promise.all([page.waitForNavigation(), page.click('#start-again')]);
        await waitForLoggedPrompt(page);
        await page.evaluate(() => {
          window.copied = [];
          document.addEventListener(
              'copy', (event) => window.copied.push(event.clipboardData.getData('text/plain')));
        });
        await pressWithControl(page, 'a');
        await pressWithControl(page, 'c');
        const stored = await page.evaluate(() => window.copied.at(-1));
        const greeting = lines(dialogue.GREETING + dialogue.PROMPT).join('\n').trimEnd();
        const game = `${
            lines(
                dialogue.GREETING + dialogue.PROMPT + '3\n\n' + dialogue.REFUSAL + dialogue.PROMPT)
                .join('\n')
                .trimEnd()}`;
        assert.equal(stored, `${game}\n${greeting}`, 'the game before, then the new one');
        assert.ok(before.endsWith('(4-99)?'), before);
        // The log has the new game alone: each line reaches assistive tools once.
        const logged = await logLines(page);
        assert.equal(
            logged.filter((line) => line.startsWith('Hello.')).length, 1, logged.join('\n'));
        // Nothing of it stays kept for the tab once the new game has it.
        assert.equal(await page.evaluate(() => sessionStorage.length), 0, 'nothing left kept');
      });

  play('refuses a biggest sum out of range, asks again, and takes one in range', async (page) => {
    await type(page, '3\n');
    const refused = await waitForScreen(
        page,
        (text) => text.includes(REFUSAL.trimEnd().replace(/ +\n/g, '\n')) &&
            text.trimEnd().endsWith('(4-99)?'));
    assert.ok(refused.includes(`${dialogue.PROMPT.trimEnd()} 3\n\n`));
    await startSet(page, 99);
    await waitForProblem(page);
  });

  play('echoes the characters from 32 to 255 and ignores other keys', async (page) => {
    // "é" is 233, in the console's range; "€" is not, nor are the control keys.
    await type(page, '1');
    for (const key of ['Escape', 'Delete', 'Insert', 'F1']) {
      await page.keyboard.press(key);
    }
    await type(page, 'é€2');
    await waitForScreen(page, /\(4-99\)\? 1é2$/);
    assert.equal(
        await page.evaluate(() => document.activeElement.id), 'keyboard',
        'the keyboard stays at the console');
    // The "é" is one character of the line: two Backspaces leave the 1.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await type(page, '2\n');
    await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
  });

  play(
      'judges right, wrong and too-late answers with their texts', {everyForm: true},
      async (page) => {
        await startSet(page, 20);
        let problem = await waitForProblem(page);
        await type(page, `${problem.sum}\n`);
        await waitForScreen(
            page, (text) => text.includes(`=  ${problem.sum}\n\n${dialogue.RIGHT}`));

        problem = await waitForProblem(page);
        await type(page, `${problem.sum + 1}\n`);
        const {first, second, sum} = problem;
        await waitForScreen(
            page,
            (text) => text.includes(`=  ${sum + 1}\n\n${fill('WRONG', {first, second, sum})}`));

        // After the four-second pause, an answer typed a second too late, right or wrong.
        problem = await waitForProblem(page);
        await passTime(page, 7000);
        await type(page, `${problem.sum}\n`);
        await waitForScreen(
            page,
            (text) =>
                text.includes(`${fill('LATE', {seconds: 6})}${dialogue.LATE_BUT_RIGHT}`.trimEnd()));
        problem = await waitForProblem(page);
        await passTime(page, 7000);
        await type(page, `${problem.sum + 1}\n`);
        await waitForScreen(
            page,
            (text) => text.includes(
                `${fill('LATE', {seconds: 6})}${fill('LATE_AND_WRONG', problem)}`.trimEnd()));
      });

  // The queue's rule (64 keys, in order) is the console's text's, tested under node: here, that a
  // key typed during the pause reaches the next read, echoed only then.
  play('keeps keys typed during the pause, echoed as the next read takes them', async (page) => {
    await startSet(page, 6);
    const {first, second, sum} = await waitForProblem(page);
    await type(page, `${sum + 1}\n`);
    const sorry = fill('WRONG', {first, second, sum});
    await waitForScreen(page, (text) => text.includes(sorry));
    const started = Date.now();
    // Sums up to 6: the 007 typed ahead (7, in octal) answers the next problem wrong, and shows
    // as no first answer can.
    await type(page, '007\n');
    await sleep(500);
    assert.ok(
        (await screen(page)).trimEnd().endsWith(sorry.trimEnd()),
        'keys typed during the pause are not echoed yet');
    assert.equal(await page.$('#console .caret:not([hidden])'), null, 'no caret in the pause');
    await waitForScreen(page, (text) => text.includes(`=  007\n\n${WRONG_OPENING}`));
    const paused = Date.now() - started;
    assert.ok(paused > 3000, `the pause lasted ${paused} ms`);
    // Its own pause over, the third problem waits with the caret.
    await sleep(4000);
    await waitForProblem(page);
    assert.notEqual(
        await page.$('#console .caret:not([hidden])'), null, 'the caret as the drill waits');
  });

  play(
      'takes from a paste only what the line and the queue hold, and draws it once', {
        skip: chromiumOnly(
            'a paste event that the test makes reaches the page with no data in this engine'),
      },
      async (page) => {
        // 600 7s and 100 8s: the line takes 512 7s and its Enter, the queue 64 8s, the
        // rest is dropped. The screen's changes during the paste are counted as they are made.
        const paste = (text) => page.$eval('#keyboard', (field, text) => {
          const data = new DataTransfer();
          data.setData('text/plain', text);
          field.dispatchEvent(
              new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
        }, text);
        // A paste that ends no line shows at once all the same.
        await paste('45');
        await waitForScreen(page, /\(4-99\)\? 45$/, 2000);
        await page.keyboard.press('Backspace');
        await page.keyboard.press('Backspace');
        await waitForScreen(page, /\(4-99\)\?$/);
        const pasted = `${'7'.repeat(600)}\n${'8'.repeat(100)}`;
        // A draw changes the text before the caret once.
        const draws = await page.$eval('#keyboard', (field, text) => {
          const observer = new MutationObserver(() => {});
          observer.observe(document.getElementById('console').firstChild, {characterData: true});
          const data = new DataTransfer();
          data.setData('text/plain', text);
          field.dispatchEvent(
              new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
          const records = observer.takeRecords();
          observer.disconnect();
          return records.length;
        }, pasted);
        assert.equal(draws, 1, 'the paste is drawn once');
        await waitForLog(page, (lines) => lines.filter((l) => l.endsWith('(4-99)?')).length === 2);
        // The rows as stored, the view's wrapping taken out.
        const text = (await waitForScreen(page, (shown) => /\? 8+$/.test(shown.replace(/\n/g, ''))))
                         .replace(/\n/g, '');
        assert.equal(/8+$/.exec(text)[0].length, 64, 'the queue holds 64 keys');
        assert.ok(text.includes(`? ${'7'.repeat(512)}  Please`), text);
        assert.equal(await page.$eval('#keyboard', (field) => field.value), '8'.repeat(64));
      });

  play('scrolls by the keys and the wheel, and back to the cursor on writing', async (page) => {
    // Each refusal adds five lines: the entry, an empty line, two of text, an empty line.
    // The entries count up from 100, so that no two stretches of the store look the same.
    let refused = 0;
    const entry = (n) => String(100 + n);
    const refusals = async (count) => {
      for (let i = 0; i < count; ++i) {
        await type(page, `${entry(refused++)}\n`);
        await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
      }
    };
    await refusals(4);
    const atCursor = await screenLines(page);
    assert.ok(!atCursor.includes(lines(dialogue.GREETING)[0]), 'the greeting scrolled away');
    assert.equal(atCursor.findLastIndex((line) => line !== ''), 24, 'the cursor on the view');

    await page.keyboard.press('PageUp');
    assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[0]);
    await page.keyboard.press('ArrowDown');
    assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[1]);
    await page.keyboard.press('ArrowUp');
    assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[0]);
    await page.keyboard.press('PageDown');
    assert.equal((await screenLines(page))[0], '  sum to compute.', 'line 25 at the top');
    await page.keyboard.press('End');
    assert.deepEqual(await screenLines(page), atCursor);
    await page.evaluate(() => window.getSelection().removeAllRanges());
    await page.keyboard.press('Home');
    await page.mouse.move(300, 300);
    await page.mouse.wheel({deltaY: 400});
    await waitForScreen(page, (text) => lines(text)[0] !== lines(dialogue.GREETING)[0], 2000);
    await page.mouse.wheel({deltaY: -4000});
    await waitForScreen(page, (text) => lines(text)[0] === lines(dialogue.GREETING)[0], 2000);
    // Typing writes, and the view goes back to the cursor.
    await type(page, '5');
    await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)? 5'));
    await page.keyboard.press('Backspace');
  });

  play(
      'ends the input with Ctrl+Z, the number before it still read, and goes inactive',
      async (page) => {
        await type(page, '12');
        await pressWithControl(page, 'z');
        await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
        assert.equal(await exitStatus(page), 1);
        assert.ok(
            (await screen(page)).includes(`(4-99)? 12\n${dialogue.FIRST_SET.trim()}`),
            'no line break after the number');
        assert.equal(await title(page), INACTIVE_TITLE);
        assert.equal(await page.$eval('#title', (bar) => bar.textContent), INACTIVE_TITLE);
        assert.ok(await startAgainOffered(page));
        // Typing is ignored; the view still scrolls.
        const shown = await screen(page);
        await type(page, '7\n');
        await sleep(200);
        assert.equal(await screen(page), shown);
        await page.keyboard.press('ArrowDown');
        assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[1]);
        // Starting again loads the page anew: its text is read once the new page is there.
        await Promise.all([page.waitForNavigation(), page.click('#start-again')]);
        await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
        assert.equal(await title(page), 'addition-drill');
      });

  play(
      'ends the drill at once with Ctrl+C, but copies with it while text is selected',
      async (page) => {
        await startSet(page, 10);
        const problem = await waitForProblem(page);
        await page.evaluate(() => {
          const range = document.createRange();
          range.selectNodeContents(document.getElementById('console'));
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        });
        await page.evaluate(() => document.addEventListener('copy', () => {
          window.copied = String(getSelection());
        }));
        await pressWithControl(page, 'c');
        assert.match(
            await page.evaluate(() => window.copied) ?? '',
            new RegExp(`${problem.first} {2}\\+ {2}${problem.second}`), 'the selection copied');
        await page.evaluate(() => getSelection().removeAllRanges());
        await type(page, `${problem.sum}\n`);
        await waitForScreen(page, (text) => text.includes(RIGHT));
        await waitForProblem(page);

        await pressWithControl(page, 'c');
        assert.equal(await exitStatus(page), 255);
        const shown = await screen(page);
        await type(page, '5\n');
        await sleep(200);
        assert.equal(await screen(page), shown, 'the console takes no more keys');
        assert.equal(await title(page), 'addition-drill', 'closed, not inactive');
        assert.ok(await startAgainOffered(page));
      });

  play('ends the drill at once with Ctrl+Break, even during the pause', async (page) => {
    await startSet(page, 10);
    const {first, second, sum} = await waitForProblem(page);
    await type(page, `${sum + 1}\n`);
    const sorry = fill('WRONG', {first, second, sum}).trimEnd();
    await waitForScreen(page, (text) => text.includes(sorry));
    await pressWithControl(page, 'Pause');
    assert.ok(await startAgainOffered(page));
    assert.equal(await exitStatus(page), 255);
    assert.ok((await screen(page)).trimEnd().endsWith(sorry), 'nothing written after the end');
  });

  play('ends with the farewell, inactive, after a whole set played', async (page) => {
    await startSet(page, 30);
    for (let n = 1; n <= 50; ++n) {
      const {sum} = await waitForProblem(page);
      await type(page, `${sum}\n`);
      if (n < 50) {
        await waitForScreen(page, (text) => new RegExp(`${RIGHT_THEN_PROBLEM} *$`).test(text));
      }
    }
    await waitForScreen(page, (text) => text.trimEnd().endsWith(dialogue.QUESTION.trimEnd()));
    assert.equal(await title(page), 'addition-drill');
    await type(page, 'n\n');
    const text = await waitForScreen(page, (text) => text.trimEnd().endsWith('shareware.html'));
    assert.ok(text.includes(dialogue.FAREWELL));
    assert.equal(await exitStatus(page), 0);
    assert.equal(await title(page), INACTIVE_TITLE);
    assert.deepEqual(await axeFindings(page), [], 'after the end');
  });

  play(
      'after the end on a touch screen, shows no keypad, and a Start again a finger can hit',
      TOUCH_PHONE, async (page) => {
        assert.equal(await page.$eval('#keypad', (keypad) => keypad.hidden), false);
        // The system's keyboard asked for in the game, and then the game ends: a tap on the
        // console no longer brings it up.
        await page.tap('#system-keyboard');
        assert.equal(await page.$eval('#system-keyboard', (key) => key.ariaPressed), 'true');
        await pressWithControl(page, 'c');
        await exitStatus(page);
        const ended = await page.evaluate(() => {
          const keypad = document.getElementById('keypad');
          const again = document.getElementById('start-again').getBoundingClientRect();
          return {
            keypadShown: !keypad.hidden && keypad.getBoundingClientRect().height > 0,
            again: {width: again.width, height: again.height},
            field: document.getElementById('keyboard').inputMode,
          };
        });
        assert.equal(ended.keypadShown, false, 'no keypad that takes nothing');
        assert.equal(ended.field, 'none', 'no system keyboard either');
        await page.tap('#console');
        assert.equal(await page.$eval('#keyboard', (field) => field.inputMode), 'none', 'tapped');
        assert.ok(ended.again.width >= 44 && ended.again.height >= 44, JSON.stringify(ended.again));
        const {viewInSight, sideways} = await measure(page);
        assert.ok(viewInSight && !sideways);
      });

  // A phone as it comes, where the 25 lines set the text's size in the game and the 80 columns
  // would set a smaller one; and the smallest phone with all the settings, where the title bar's
  // buttons are widest.
  for (const [name, screenSize, fonts, userStyle] of [
           ['a phone', TOUCH_PHONE, null, null],
           [
             'the smallest phone with all the settings', SETTING_SCREENS[0],
             {minimum: 24, standard: 24}, SETTINGS[2].userStyle
           ],
  ]) {
    play(
        `after the farewell on ${name}, keeps the text's size` +
            ' and fills the screen with the console',
        {
          ...screenSize,
          inBrowser: fonts && (() => withFonts(fonts)),
          skip: chromiumOnly('touch emulation needs the DevTools protocol'),
        },
        async (page) => {
          if (userStyle) {
            await addUserStyle(page, userStyle);
          }
          await startSet(page, 4);
          for (let n = 1; n <= 50; ++n) {
            const {sum} = await waitForProblem(page);
            await type(page, `${sum}\n`);
            await waitForLog(
                page,
                (lines) => lines.length >= 2 && lines.at(-2) === RIGHT ||
                    lines.at(-1) === dialogue.QUESTION.trim());
          }
          // The view wraps the question: the log has it as written.
          await waitForLog(page, (lines) => lines.at(-1) === dialogue.QUESTION.trim());
          const playing = await measure(page);
          // A learner who never swipes reads the whole report by the title bar's cue, a view at a
          // time, and is back at the question. Each view's rows are added to those seen, less the
          // rows it shares with the view before.
          const cue = () => page.$eval('#more', (more) => more.hidden ? null : more.textContent);
          const FROM_THE_CUE = '\0';
          const seen = await screenLines(page);
          if (await cue() !== null) {
            for (let taps = 0; taps < 20; ++taps) {
              await page.tap('#more');
              const rows = await screenLines(page);
              let shared = Math.min(seen.length, rows.length);
              while (shared > 0 &&
                     seen.slice(-shared).join('\n') !== rows.slice(0, shared).join('\n')) {
                --shared;
              }
              seen.push(...(taps === 0 ? [FROM_THE_CUE, ...rows] : rows.slice(shared)));
              if (/above/.test(await cue())) {
                break;
              }
            }
          }
          const read = seen.slice(seen.indexOf(FROM_THE_CUE) + 1).join(' ').replace(/\s+/g, ' ');
          for (const line of dialogue.REPORT.split('\n').filter((line) => line.trim() !== '')) {
            assert.match(read, new RegExp(wordsPattern(line.trim())), `in:\n${seen.join('\n')}`);
          }
          assert.ok(
              (await screen(page)).replace(/\s+/g, ' ').trimEnd().endsWith('(y or n)?'),
              `back at the question:\n${await screen(page)}`);
          await type(page, 'n\n');
          await exitStatus(page);
          const ended = await measure(page);
          const what = `${JSON.stringify(playing)} then ${JSON.stringify(ended)}`;
          assert.equal(ended.keypad, null, what);
          assert.ok(ended.textSize >= playing.textSize, `the text keeps its size; ${what}`);
          assert.ok(
              Math.abs(ended.windowBottom - ended.visibleHeight) < 1, `to the bottom; ${what}`);
          assert.ok(ended.band <= ended.rowHeight, `no empty band; ${what}`);
          assert.ok(ended.viewInSight && !ended.sideways && ended.columnsFit, what);
          assert.match(ended.lastRow, /html$/, what);
          // Copy and Start again in sight, each a finger's target with its label inside it; where
          // the title and they do not fit one row, they take the next and leave the title its own.
          const bar = await page.evaluate(() => {
            const row = document.querySelector('.title-bar');
            const title = document.getElementById('title');
            const style = getComputedStyle(row);
            return {
              buttons: [...document.querySelectorAll('.title-buttons button:not([hidden])')].map(
                  (button) => {
                    const box = button.getBoundingClientRect();
                    return box.left >= 0 && box.right <= innerWidth && box.width >= 44 &&
                        box.height >= 44 && button.scrollWidth <= button.clientWidth;
                  }),
              title: {shown: title.clientWidth, whole: title.scrollWidth},
              room:
                  row.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
            };
          });
          const barWhat = `${JSON.stringify(bar)}; ${what}`;
          assert.deepEqual(bar.buttons, [true, true], `Copy and Start again in sight; ${barWhat}`);
          assert.ok(
              bar.title.shown >= Math.min(bar.title.whole, bar.room) - 1,
              `the title as wide as it is, or as the title bar; ${barWhat}`);
        });
  }

  play(
      'keeps the game\'s text: Ctrl+A and Ctrl+C copy the whole store, a drag its lines, the drill going on',
      {width: 360, height: 640, deviceScaleFactor: 2}, async (page, t) => {
        // What each copy put in the clipboard, as the page handed it over.
        await page.evaluate(() => {
          window.copied = [];
          window.addEventListener(
              'copy', (event) => window.copied.push(event.clipboardData.getData('text/plain')));
        });
        const lastCopy = () => page.evaluate(() => window.copied.at(-1));
        // What reached the system's clipboard, where the engine lets a test read it: the page's
        // text must stand there, not the view's rows the browser would copy of itself.
        // What reached the system's clipboard, where the engine lets a test read it: the page's
        // text must stand there, not the view's rows the browser would copy of itself. A file's
        // page cannot be let read it: a page of an address of the test's own reads it.
        let reader = null;
        t.after(() => reader?.close());
        const inClipboard = async (copied) => {
          if (BROWSER !== 'chromium') {
            return;
          }
          if (reader === null) {
            reader = await page.browser().newPage();
            await reader.setRequestInterception(true);
            reader.on(
                'request', (request) => request.respond({contentType: 'text/html', body: ''}));
            await reader.goto('https://clipboard.test/');
            await reader.browserContext().overridePermissions(
                'https://clipboard.test', ['clipboard-read']);
          }
          try {
            await reader.bringToFront();
            assert.equal(await reader.evaluate(() => navigator.clipboard.readText()), copied);
          } finally {
            await page.bringToFront();
          }
        };
        await startSet(page, 10);
        // Each line typed is echoed with its line break, and the drill writes one more.
        let written = `${dialogue.GREETING}${dialogue.PROMPT}10\n\n${dialogue.FIRST_SET}`;
        const problemLine = ({first, second}) =>
            dialogue.PROBLEM.replace('{first}', first).replace('{second}', second);
        const stored = () => lines(written).join('\n');
        let problem = await waitForProblem(page);
        for (let answered = 0; answered < 3; ++answered) {
          written += `${problemLine(problem)}${problem.sum}\n\n${dialogue.RIGHT}`;
          await type(page, `${problem.sum}\n`);
          await waitForLog(page, (lines) => lines.at(-2) === RIGHT);
          problem = await waitForProblem(page);
        }
        written += problemLine(problem);
        const {rows} = await measure(page);
        assert.ok(lines(written).length > rows, 'more stored lines than the view shows');
        await pressWithControl(page, 'a');
        await pressWithControl(page, 'c');
        assert.equal(await lastCopy(), stored(), 'Ctrl+A, Ctrl+C: the whole store');
        await inClipboard(stored());
        // The drill went on: the answer is taken and judged.
        await type(page, `${problem.sum}\n`);
        await waitForLog(page, (lines) => lines.at(-2) === RIGHT);
        written += `${problem.sum}\n\n${dialogue.RIGHT}`;
        problem = await waitForProblem(page);
        written += problemLine(problem);
        // A touch screen's Select all selects the whole page, the console in it.
        await page.evaluate(() => window.getSelection().selectAllChildren(document.body));
        await pressWithControl(page, 'c');
        assert.equal(await lastCopy(), stored(), 'Select all, Ctrl+C: the whole store');
        // A drag from the first row of the view's top into its third copies the stored lines
        // those rows show: the greeting's first two, whole, though the view wraps them.
        await page.evaluate(() => window.getSelection().removeAllRanges());
        await page.keyboard.press('Home');
        const box = await page.$eval('#console', (view) => {
          const {left, top, height} = view.getBoundingClientRect();
          return {left, top, height, row: height / view.innerText.split('\n').length};
        });
        await page.mouse.move(box.left + 30, box.top + box.row / 2);
        await page.mouse.down();
        await page.mouse.move(box.left + 60, box.top + box.row * 2.5, {steps: 5});
        await page.mouse.up();
        await pressWithControl(page, 'c');
        assert.equal(
            await lastCopy(), lines(dialogue.GREETING).slice(0, 2).join('\n'),
            'a drag: the stored lines it spans');
        await inClipboard(await lastCopy());
        // A selection from the view's second row on past its foot copies the stored lines of the
        // rows shown from there, and no more (a row down from the top, where the foot's row is the
        // last of its line, and the next row another's).
        await page.keyboard.press('ArrowDown');
        const shownRows = await page.evaluate(({x, y}) => {
          const at = document.caretPositionFromPoint?.(x, y) ?? document.caretRangeFromPoint(x, y);
          const [node, offset] =
              at.offsetNode ? [at.offsetNode, at.offset] : [at.startContainer, at.startOffset];
          window.getSelection().setBaseAndExtent(
              node, offset, document.body, document.body.childNodes.length);
          return document.getElementById('console').innerText.split('\n');
        }, {x: box.left + 30, y: box.top + box.row * 1.5});
        await pressWithControl(page, 'c');
        const storedNow = stored().split('\n');
        const lineOf = [];
        for (let row = 0, line = 0; row < shownRows.length; ++row) {
          const shows = (text) => shownRows[row].trim() === '' ?
              text.trim() === '' :
              text.includes(shownRows[row].trim());
          while (!shows(storedNow[line])) {
            ++line;
          }
          lineOf.push(line);
        }
        assert.equal(
            await lastCopy(), storedNow.slice(lineOf[1], lineOf.at(-1) + 1).join('\n'),
            'a selection on past the view\'s foot');
        // Without a selection, Ctrl+C ends the drill; then Copy copies the whole store.
        await page.evaluate(() => window.getSelection().removeAllRanges());
        await pressWithControl(page, 'c');
        assert.equal(await exitStatus(page), 255);
        await page.click('#copy-all');
        assert.equal(await lastCopy(), stored(), 'Copy: the whole store');
        // It says so, on itself for a while and to a screen reader, then is Copy again.
        const said = () =>
            page.evaluate(() => ({
                            button: document.getElementById('copy-all').textContent,
                            status: document.getElementById('page-status').textContent,
                          }));
        assert.deepEqual(await said(), {button: 'Copied', status: 'The whole text is copied.'});
        await page.waitForFunction(
            () => document.getElementById('copy-all').textContent === 'Copy', {timeout: 6000});
        assert.deepEqual(await said(), {button: 'Copy', status: ''});
        // Printed on a small paper: the whole store on pages of their own, each line broken
        // between words, and nothing of the window.
        const printed = printedText(await page.pdf({width: '3in', height: '3in', margin: {}}));
        const pages = printed.split('\f').filter((text) => text.trim() !== '');
        assert.ok(pages.length >= 2, `pages: ${pages.length}`);
        const words = (text) => text.split(/\s+/).filter((word) => word !== '');
        assert.deepEqual(words(printed), words(stored()), printed);
        assert.ok(
            printed.split('\n').some((line) => line.trim() === 'Addition Drill, version 1.2'),
            `broken at the paper's width:\n${printed}`);
      });

  play(
      'gives the Answer field its focus anew when the window gets the focus back', async (page) => {
        await waitForPrompt(page);
        await page.evaluate(() => {
          window.fieldFocused = 0;
          document.getElementById('keyboard')
              .addEventListener('focus', () => ++window.fieldFocused);
          window.dispatchEvent(new FocusEvent('blur'));
          window.dispatchEvent(new FocusEvent('focus'));
        });
        assert.deepEqual(
            await page.evaluate(() => [window.fieldFocused, document.activeElement.id]),
            [1, 'keyboard']);
      });

  play(
      'types from the on-screen keyboard of a tablet, focused by a tap',
      {width: 768, height: 1024, hasTouch: true}, async (page) => {
        await page.evaluate(() => document.activeElement.blur());
        await page.tap('#console');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
        // An on-screen keyboard sends text, not keys, and more than a character at once. Driven
        // by WebDriver BiDi, Firefox inserts text with no beforeinput; the text is sent as the
        // keyboard's beforeinput itself there.
        const sendText = (text) => BROWSER === 'firefox' ?
            page.$eval(
                '#keyboard',
                (field, data) => field.dispatchEvent(new InputEvent(
                    'beforeinput', {inputType: 'insertText', data, cancelable: true})),
                text) :
            page.keyboard.sendCharacter(text);
        await sendText('15');
        await page.$eval(
            '#keyboard',
            (field) => field.dispatchEvent(new InputEvent(
                'beforeinput', {inputType: 'deleteContentBackward', cancelable: true})));
        await sendText('2');
        await waitForScreen(page, /\(4-99\)\?\s+12$/);
        await page.$eval(
            '#keyboard',
            (field) => field.dispatchEvent(
                new InputEvent('beforeinput', {inputType: 'insertLineBreak', cancelable: true})));
        await waitForLog(page, (lines) => lines.includes(dialogue.FIRST_SET.trim()));
      });

  // Each screen as the page meets it, and again with half its height, as when an on-screen
  // keyboard takes the lower half.
  for (const screenSize of SCREENS) {
    for (const halved of [false, true]) {
      const shown = {...screenSize, height: halved ? screenSize.height >> 1 : screenSize.height};
      play(
          `fits ${screenSize.name} at ${shown.width} x ${shown.height}` +
              ', with the problem, the answer and the verdict in sight',
          {
            ...shown,
            // The site's style sheet is a file of its own: a phone and a laptop show it applied.
            everyForm: [SCREENS[0], SCREENS.at(-1)].includes(screenSize) && !halved,
            skip: shown.hasTouch && chromiumOnly('touch emulation needs the DevTools protocol')
          },
          async (page, t) => {
            // Two refusals and the set's start, typed ahead: the text fills the view before the
            // problem comes.
            await type(page, '3\n2\n');
            const {sum, typing, judged} = await answerMeasured(page);
            t.diagnostic(
                `${screenSize.name}: text ${typing.textSize} CSS px, ` +
                `${typing.columns} x ${typing.rows}`);

            for (const [moment, seen] of [['typing', typing], ['judged', judged]]) {
              const what = `${moment}: ${JSON.stringify(seen)}`;
              assert.ok(seen.textSize >= 14, what);
              assert.ok(seen.titleBar <= 2 * seen.textSize, `a compact title bar; ${what}`);
              assert.equal(seen.sideways, false, `no sideways scroll; ${what}`);
              assert.ok(seen.columnsFit && seen.rowsFit, `the text fits the view; ${what}`);
              assert.ok(seen.viewInSight, `the view within the visible part; ${what}`);
              assert.ok(seen.rows <= 25 && seen.columns <= 80, what);
              assert.ok(
                  seen.columns === 80 || !seen.columnSpare, `as many columns as fit; ${what}`);
              // The console fills the height it has, but for a window standing in the middle.
              assert.ok(
                  seen.windowed || Math.abs(seen.windowBottom - seen.visibleHeight) < 1, what);
              assert.equal(
                  seen.keypad !== null, Boolean(shown.hasTouch), `a keypad on touch; ${what}`);
              if (seen.keypad !== null) {
                assert.ok(
                    seen.keypad.inSight && seen.keypad.smallest >= 44,
                    `keys of 44 px, each in sight; ${what}`);
                assert.deepEqual(seen.keypad.labelsOutside, [], `labels inside keys; ${what}`);
                // As large as the room leaves: no empty band taller than a row of the text.
                assert.ok(seen.band <= seen.textSize * 1.2, `no empty band; ${what}`);
              }
            }
            assert.ok(typing.caretInSight, `the caret in sight: ${JSON.stringify(typing)}`);
            // As stored, or narrowed where the keypad beside the console leaves it fewer columns
            // than the problem (a small phone on its side, which keeps more rows so).
            assert.match(typing.lastRow, new RegExp(`= {1,2}${String(sum).slice(0, 1)}$`));
            // The blank row between folded in a view too short for a verdict and a problem.
            assert.match(
                judged.shown,
                new RegExp(`= {1,2}${sum}\n+${wordsPattern(dialogue.RIGHT.trimEnd())}`));
            if (shown.hasTouch && shown.width >= 768 && shown.height >= 1024) {
              assert.ok(typing.textSize >= 22, `big numbers on a tablet; ${typing.textSize} px`);
            }
            if (shown.width >= 1024 && shown.height >= 768) {
              assert.deepEqual([typing.columns, typing.rows], [80, 25], 'the whole window');
            }
          });
    }
  }

  // The browser as people set it for large or spaced text, on a small phone where the page would
  // ask for less than the minimum, a phone and a laptop: whatever the browser draws, the problem,
  // the answer being typed and the verdict stand inside the console and the screen.
  for (const setting of SETTINGS) {
    for (const screenSize of SETTING_SCREENS) {
      play(
          `holds with ${setting.name} on ${screenSize.name}`, {
            ...settingScreen(screenSize),
            inBrowser: () => setting.fonts ? withFonts(setting.fonts) : browser,
            skip: (setting.userStyle &&
                   chromiumOnly('the style sheet is added by the DevTools protocol')) ||
                (BROWSER === 'webkit' && screenSize.width < 1024 &&
                 'WebDriver classic cannot set the screen\'s size'),
          },
          async (page) => {
            // Spacing asked for makes room around the letters, never smaller letters: within the
            // 1 % that the title bar's own spaced line takes from the console's height.
            const unspaced = setting.userStyle && (await measure(page)).textSize;
            if (setting.userStyle) {
              await addUserStyle(page, setting.userStyle);
            }
            const {sum, typing, judged} = await answerMeasured(page);
            if (setting.userStyle) {
              assert.ok(
                  typing.textSize >= 0.99 * unspaced,
                  `${unspaced} px without the spacing, ${typing.textSize} px with it`);
            }
            for (const [moment, seen] of [['typing', typing], ['judged', judged]]) {
              const what = `${moment}: ${JSON.stringify(seen)}`;
              assert.equal(seen.sideways, false, `no sideways scroll; ${what}`);
              assert.ok(seen.columnsFit && seen.rowsFit, `the text fits the view; ${what}`);
              assert.ok(seen.viewInSight, `the view within the visible part; ${what}`);
              // Within the 3 % by which an engine may round a letter's width to the pixel.
              assert.ok(
                  seen.textSize >= 0.97 * setting.textSize,
                  `text of ${setting.textSize} px; ${what}`);
              if (seen.keypad !== null) {
                assert.ok(seen.keypad.smallest >= 44, `keys of 44 px; ${what}`);
                assert.deepEqual(seen.keypad.labelsOutside, [], `labels inside keys; ${what}`);
              }
            }
            assert.ok(typing.caretInSight, `the caret in sight: ${JSON.stringify(typing)}`);
            // As stored, or narrowed where the view is narrower than the problem, and without the
            // blank rows where it is short.
            assert.match(typing.lastRow, new RegExp(`= {0,2}${String(sum).slice(0, 1)}$`));
            assert.match(
                judged.shown,
                new RegExp(`= {0,2}${sum}\n+${wordsPattern(dialogue.RIGHT.trimEnd())}`));
          });
    }
  }

  // Where the 25 lines set the text's size (a tablet in the hand, which keeps its 22 px), and where
  // the 80 columns do (a window a little wider than 80 columns of the largest text, so that the
  // spaced letters would ask for a smaller size): the spacing never makes the letters smaller.
  for (const [name, screenSize, least] of [
           [
             'the tablet\'s 22 px text', {width: 768, height: 1024, ...PHONE, deviceScaleFactor: 2},
             22
           ],
           [
             'the 18 px text of a window just wider than its 80 columns', {width: 900, height: 700},
             18
           ],
  ]) {
    play(
        `keeps ${name} with the text spacing of WCAG 1.4.12`, {
          ...screenSize,
          skip: chromiumOnly('the style sheet is added by the DevTools protocol'),
        },
        async (page) => {
          const unspaced = await measure(page);
          await addUserStyle(page, SETTINGS[2].userStyle);
          await page.waitForFunction(
              () => getComputedStyle(document.getElementById('console')).lineHeight !== 'normal' &&
                  parseFloat(getComputedStyle(document.getElementById('console')).letterSpacing) >
                      0);
          const spaced = await measure(page);
          const what = `${unspaced.textSize} px without, then ${JSON.stringify(spaced)}`;
          // Within the 1 % that the title bar's own spaced line takes from the console's height.
          assert.ok(spaced.textSize >= least && spaced.textSize >= 0.99 * unspaced.textSize, what);
          assert.ok(spaced.columnsFit && spaced.rowsFit && spaced.caretInSight, what);
        });
  }

  // All the settings at once on the smallest phone: upright, where the view is about 13 columns by
  // 9 rows, and on its side, where the keypad goes beside the console, which keeps more rows so.
  // Each verdict stays readable as the next problem comes: a wrong one whole, a late one by its
  // first words upright, whole on the side. A laptop zoomed to 400 % has no keypad and about 14
  // columns by 6 rows: too few for a late verdict's nine rows and the problem, so the late one
  // shows from its first sentence's end on (the rest a row or a wheel's turn up).
  const ON_ITS_SIDE = {...SETTING_SCREENS[0], width: 568, height: 320};
  const LATE_SAID = [said('LATE', {seconds: 6}), said('LATE_BUT_RIGHT')];
  for (const [name, screenSize, lateShown] of [
           ['the smallest phone', SETTING_SCREENS[0], LATE_SAID.map(firstWords)],
           ['the smallest phone on its side', ON_ITS_SIDE, LATE_SAID],
           [
             'a laptop zoomed to 400 %', {width: 320, height: 256, deviceScaleFactor: 4},
             ['seconds.', LATE_SAID[1]]
           ],
  ]) {
    play(
        `on ${name} with all the settings, keeps a problem on one row and shows each verdict`, {
          ...settingScreen(screenSize),
          inBrowser: () => withFonts({minimum: 24, standard: 24}),
          skip: BROWSER === 'webkit' && 'WebDriver classic cannot set the screen\'s size',
        },
        async (page) => {
          // Where the engine's driver can add it.
          if (BROWSER === 'chromium') {
            await addUserStyle(page, SETTINGS[2].userStyle);
          }
          const {sum, typing} = await answerMeasured(page);
          const what = JSON.stringify(typing);
          // With the spacing too, and the keypad where touch is emulated, the view is narrower
          // than the problem as stored.
          if (BROWSER === 'chromium') {
            if (screenSize === ON_ITS_SIDE) {
              const [view, keys] = await page.evaluate(
                  () => ['console', 'keypad'].map(
                      (id) => document.getElementById(id).getBoundingClientRect().toJSON()));
              assert.ok(keys.left >= view.right, `the keypad beside the console; ${what}`);
            } else {
              assert.ok(typing.columns < 20, `a view narrower than the problem; ${what}`);
            }
            if (typing.keypad !== null) {
              assert.ok(typing.keypad.smallest >= 44, `keys of 44 px; ${what}`);
              assert.deepEqual(typing.keypad.labelsOutside, [], `labels inside keys; ${what}`);
            }
          }
          assert.match(
              typing.lastRow, new RegExp(`^ *\\d+ *\\+ *\\d+ *= *${String(sum).slice(0, 1)}$`),
              `the problem, "=" and the answer on one row; ${what}`);
          const inSight = async (texts) => {
            const shown = await screen(page);
            const spaced = shown.replace(/\s+/g, ' ');
            for (const text of texts) {
              assert.ok(spaced.includes(text), `"${text}" in sight:\n${shown}`);
            }
          };
          // A wrong answer: its verdict whole in the pause, and still as the next problem comes.
          const wrong = await waitForProblem(page);
          await type(page, `${wrong.sum + 1}\n`);
          const sorry = said('WRONG', wrong);
          await waitForScreen(page, (text) => text.replace(/\s+/g, ' ').includes(sorry));
          await waitForProblem(page);
          await inSight([sorry]);
          // A right answer given late: the verdict's two sentences and the next problem.
          const late = await waitForProblem(page);
          await passTime(page, 6500);
          await type(page, `${late.sum}\n`);
          await waitForLog(page, (lines) => lines.includes(dialogue.LATE_BUT_RIGHT.trim()));
          await waitForProblem(page);
          await inSight(lateShown);
        });
  }

  play(
      'wraps the stored lines to the view\'s width between words, and turned back shows them as stored',
      {width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 3},
      async (page) => {
        // The greeting's lines, then the prompt with the caret's cell after it.
        const stored = [...lines(dialogue.GREETING).slice(0, -1), dialogue.PROMPT + ' '];
        // Each line broken after the last blank that fits, or within a word wider than the view;
        // a blank just past a full row starts no row, but for the caret's cell at the end.
        const wrapped = (columns) => stored.flatMap((line) => {
          const rows = [];
          let rest = line;
          while (rest.length > columns) {
            const blank = rest.lastIndexOf(' ', columns - 1);
            const end = rest[columns] === ' ' || blank < 0 ? columns : blank + 1;
            rows.push(rest.slice(0, end).trimEnd());
            rest = rest.slice(end);
            if (rest[0] === ' ' && rest.length > 1) {
              rest = rest.slice(1);
            }
          }
          return [...rows, rest.trimEnd()];
        });
        for (const [width, height] of [[360, 640], [640, 360]]) {
          await page.setViewport(
              {width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
          const {columns} = await measure(page);
          assert.ok(columns < 80, `${columns} columns at ${width}`);
          const shown = await screenLines(page);
          // The view's foot: the greeting's end and the prompt, continued on the next rows.
          const expected = wrapped(columns);
          const end = shown.findLastIndex((row) => row !== '') + 1;
          assert.deepEqual(
              shown.slice(0, end), expected.slice(expected.length - end),
              `wrapped at ${columns} columns`);
        }
        await page.setViewport({width: 1366, height: 768, isMobile: true, hasTouch: true});
        const expected = lines(dialogue.GREETING + dialogue.PROMPT);
        await waitForScreen(
            page,
            (text) => lines(text).slice(0, expected.length).join('\n') === expected.join('\n'));
      });

  play(
      'fits the view anew to what a pinch zoom leaves visible',
      {...TOUCH_PHONE, skip: chromiumOnly('the page\'s scale needs the DevTools protocol')},
      async (page) => {
        const devTools = await page.createCDPSession();
        await devTools.send('Emulation.setPageScaleFactor', {pageScaleFactor: 2});
        await page.waitForFunction(() => visualViewport.scale === 2);
        const seen = await measure(page);
        const what = JSON.stringify(seen);
        assert.ok(seen.viewInSight && seen.caretInSight && seen.keypad.inSight, what);
        assert.ok(seen.textSize >= 14 && !seen.columnSpare, what);
        // Panned by a finger dragged over the title bar, the visible part moves; the page follows
        // it, and the caret stays in sight.
        const bar = await page.$eval('.title-bar', (bar) => {
          const box = bar.getBoundingClientRect();
          return {x: box.left + box.width / 2, y: box.top + box.height / 2};
        });
        const touch = (type, x, y) => devTools.send(
            'Input.dispatchTouchEvent', {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}]});
        await touch('touchStart', bar.x, bar.y);
        for (let step = 1; step <= 10; ++step) {
          await touch('touchMove', bar.x - 15 * step, bar.y - 25 * step);
        }
        await touch('touchEnd');
        await page.waitForFunction(
            () => visualViewport.offsetTop > 0 || visualViewport.offsetLeft > 0);
        const panned = await page.evaluate(async () => {
          await new Promise(
              (resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const caret = document.querySelector('#console .caret').getBoundingClientRect();
          const {offsetLeft, offsetTop, width, height} = visualViewport;
          return {
            visible: {offsetLeft, offsetTop, width, height},
            caret: {left: caret.left, top: caret.top, right: caret.right, bottom: caret.bottom},
          };
        });
        const {visible, caret} = panned;
        assert.ok(
            caret.left >= visible.offsetLeft - 0.5 && caret.top >= visible.offsetTop - 0.5 &&
                caret.right <= visible.offsetLeft + visible.width + 0.5 &&
                caret.bottom <= visible.offsetTop + visible.height + 0.5,
            `the caret in sight after a pan: ${JSON.stringify(panned)}`);
      });

  play(
      'follows the browser\'s zoom: at 200 % the text is at least half as large again',
      async (page) => {
        const sizes = [];
        for (const scale of [1, 2]) {
          await page.setViewport(
              {width: 1366 / scale, height: 768 / scale, deviceScaleFactor: scale});
          const {textSize, sideways, caretInSight} = await measure(page);
          assert.ok(!sideways && caretInSight);
          sizes.push(textSize * scale);
        }
        assert.ok(sizes[1] >= 1.5 * sizes[0], `${sizes[0]} then ${sizes[1]} screen pixels`);
      });

  play(
      'plays by the keypad\'s taps alone, a tap during the pause waiting for the next read',
      {...TOUCH_PHONE, everyForm: true}, async (page) => {
        const field = await page.$eval('#keyboard', (field) => field.inputMode);
        assert.equal(field, 'none', 'no system keyboard while the keypad shows');
        const tap = async (keys) => {
          for (const key of keys) {
            await page.tap(`#keypad [data-key="${key}"]`);
          }
        };
        await tap(['1', '9', 'Backspace', '0', 'Enter']);
        await waitForLog(page, (lines) => lines.includes(dialogue.FIRST_SET.trim()));
        assert.ok((await screen(page)).includes('(4-99)? 10\n'));
        let problem = await waitForProblem(page);
        await tap([...String(problem.sum), 'Enter']);
        await waitForLog(page, (lines) => lines.at(-2) === RIGHT);
        problem = await waitForProblem(page);
        await tap([...String(problem.sum + 1), 'Enter']);
        const sorry = said('WRONG', problem);
        await waitForLog(page, (lines) => lines.at(-1) === sorry);
        // During the pause: a tap on the title bar, then one on a key, which waits.
        await page.tap('#title');
        assert.equal(
            await page.evaluate(() => document.activeElement.id), 'keyboard',
            'a tap beside the console leaves the focus there');
        await tap(['-']);
        await sleep(300);
        assert.ok((await screen(page)).trimEnd().endsWith(sorry), 'not echoed in the pause');
        await waitForScreen(page, (text) => / {4}\d+ {2}\+ {2}\d+ {2}= {2}-$/.test(text.trimEnd()));
        assert.equal(
            await page.evaluate(() => document.activeElement.id), 'keyboard',
            'the taps left the focus at the console');
        await tap(['Backspace', 'y', 'n']);
        await waitForScreen(page, /= {2}yn$/);
        assert.equal(await page.$eval('#keyboard', (field) => field.value), 'yn');
        // The last key brings up the system's keyboard, for anything else.
        await page.tap('#system-keyboard');
        assert.deepEqual(
            await page.$eval(
                '#keyboard', (field) => [field.inputMode, document.activeElement === field]),
            ['text', true]);
        assert.deepEqual(await axeFindings(page), [], 'with the keypad');
      });

  play(
      'gives assistive tools each stretch of writing as one entry, the typed line, and one copy of the text',
      {skip: chromiumOnly('the accessibility tree needs the DevTools protocol')},
      async (page, t) => {
        await waitForLoggedPrompt(page);
        await page.evaluate(() => {
          window.logged = [];
          new MutationObserver((changes) => {
            for (const change of changes) {
              for (const node of change.addedNodes) {
                window.logged.push(node.textContent.split('\n'));
              }
            }
          }).observe(document.getElementById('log'), {childList: true});
        });
        const written = (text) => lines(text).map((line) => line.trim()).filter((line) => line);
        assert.deepEqual(
            await logEntries(page), [written(dialogue.GREETING + dialogue.PROMPT)],
            'the greeting and its prompt, one entry');
        assert.deepEqual(await axeFindings(page), [], 'at the prompt');
        await startSet(page, 10);
        const verdicts = [];
        for (const wrong of [false, true, false]) {
          const {first, second, sum} = await waitForProblem(page);
          const problemLine = `${first}  +  ${second}  =`;
          const answer = String(wrong ? sum + 1 : sum);
          await type(page, answer);
          await waitForScreen(page, new RegExp(`= {2}${answer}$`));
          assert.equal(
              await page.$eval('#keyboard', (field) => field.value), answer,
              'the field holds the typed line');
          assert.equal(
              (await page.evaluate(() => window.logged.at(-1))).at(-1), problemLine,
              'the problem ends the newest entry before it is answered');
          const before = await page.evaluate(() => window.logged.length);
          await type(page, '\n');
          const verdict = wrong ? said('WRONG', {first, second, sum}) : RIGHT;
          await waitForLog(page, (lines) => lines.includes(verdict, lines.length - 2));
          verdicts.push(verdict);
          const next = await waitForProblem(page);
          const nextLine = `${next.first}  +  ${next.second}  =`;
          const entries = (await page.evaluate(() => window.logged)).slice(before);
          // A right answer's verdict and the next problem are written in one go; a wrong one's
          // verdict stands alone, to be heard during the pause that follows it.
          assert.deepEqual(
              entries, wrong ? [[verdict], [nextLine]] : [[verdict, nextLine]],
              `the entries after ${answer}`);
          if (verdicts.length === 1) {
            assert.deepEqual(await axeFindings(page), [], 'mid-set');
          }
        }
        const logged = (await page.evaluate(() => window.logged)).flat();
        for (const verdict of new Set(verdicts)) {
          assert.equal(
              logged.filter((line) => line === verdict).length,
              verdicts.filter((v) => v === verdict).length, `${verdict} once each time`);
        }
        // One copy of the text in the accessibility tree: the log's, not the view's too.
        const session = await page.createCDPSession();
        const {nodes} = await session.send('Accessibility.getFullAXTree');
        const copies = nodes.filter(
            (node) => node.role?.value === 'StaticText' &&
                String(node.name?.value).includes(verdicts[1]));
        assert.equal(copies.length, 1, `copies of "${verdicts[1]}"`);
        t.diagnostic(
            `the log took ${logged.length} lines, each verdict once: ` +
            `${verdicts.join(' / ')}; "${verdicts[1]}" ${copies.length} time in the tree`);
        const field = nodes.find((node) => node.role?.value === 'textbox');
        assert.equal(field.name.value, 'Answer');
        assert.equal((await page.$$('h1')).length, 1);
        assert.equal(await page.$eval('h1', (heading) => heading.textContent), 'addition-drill');
      });

  play(
      'lets Tab and Shift+Tab move the focus, and shows where it is', {
        skip: chromiumOnly({
          firefox:
              'Tab leaves the page for the browser\'s toolbar, whence keys sent by WebDriver BiDi do not come back',
          webkit:
              'Tab leaves the focus at the console: WebKit, as Safari does unless told otherwise, passes over buttons',
        }[BROWSER])
      },
      async (page) => {
        const focus = () =>
            page.evaluate(() => ({
                            id: document.activeElement.id,
                            ring: getComputedStyle(document.getElementById('console')).outlineColor,
                          }));
        const atConsole = await focus();
        assert.equal(atConsole.id, 'keyboard');
        await page.keyboard.press('Tab');
        const away = await focus();
        assert.notEqual(away.id, 'keyboard', 'Tab moves the focus on');
        assert.notEqual(away.ring, atConsole.ring, 'the ring shows only with the focus');
        assert.match(atConsole.ring, /^rgb\(/, 'a ring to see');
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        assert.deepEqual(await focus(), atConsole, 'Shift+Tab brings it back');
        await page.keyboard.press('Tab');
        await page.mouse.click(5, 300);
        assert.deepEqual(await focus(), atConsole, 'a click brings it back');
        // A digit typed with the focus moved away goes to the console, and takes the ring along.
        await page.keyboard.press('Tab');
        assert.notEqual((await focus()).id, 'keyboard');
        await type(page, '5');
        await waitForScreen(page, /\(4-99\)\? 5$/);
        assert.deepEqual(await focus(), atConsole, 'the key brought the focus and its ring');
      });

  // A caret made anew at each draw starts its blinking anew, and costs a new style each time.
  play(
      'keeps one caret, moved as the line is typed, its blinking never started anew',
      async (page) => {
        await page.evaluate(() => {
          window.caretAtFirst = document.querySelector('#console .caret');
          window.blinkAtFirst = window.caretAtFirst.getAnimations?.()[0] ?? null;
        });
        await type(page, '12');
        await waitForScreen(page, /\(4-99\)\? 12$/);
        const kept = await page.evaluate(() => {
          const caret = document.querySelector('#console .caret:not([hidden])');
          const blink = caret?.getAnimations?.()[0] ?? null;
          return {
            same: caret === window.caretAtFirst,
            blinking: window.blinkAtFirst === null || blink === window.blinkAtFirst,
          };
        });
        assert.deepEqual(kept, {same: true, blinking: true});
      });

  play(
      'stops the caret blinking for reduced motion, and keeps it in forced colours',
      {skip: chromiumOnly('forced colours need the DevTools protocol')}, async (page) => {
        const caret = () => page.$eval('#console .caret', (mark) => {
          const style = getComputedStyle(mark);
          return {animation: style.animationName, background: style.backgroundColor};
        });
        assert.equal((await caret()).animation, 'blink');
        await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
        assert.equal((await caret()).animation, 'none');
        // Forced colours, as Windows' high contrast asks for them.
        const session = await page.createCDPSession();
        await session.send(
            'Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
        // As drawn: the caret's cell does not look like the blank cell after it.
        const cell = await page.$eval('#console .caret', (mark) => {
          const {x, y, width, height} = mark.getBoundingClientRect();
          return {x, y, width, height};
        });
        const caretCell = await page.screenshot({clip: cell});
        const blankCell = await page.screenshot({clip: {...cell, x: cell.x + cell.width}});
        assert.ok(!caretCell.equals(blankCell), 'the caret drawn in forced colours');
        // And the focus ring: the console's top edge drawn otherwise once the focus has gone.
        const edge = await page.$eval('#console', (view) => {
          const {x, y, width} = view.getBoundingClientRect();
          return {x, y, width, height: 2};
        });
        const focused = await page.screenshot({clip: edge});
        await page.evaluate(() => document.activeElement.blur());
        const unfocused = await page.screenshot({clip: edge});
        assert.ok(!focused.equals(unfocused), 'the focus ring drawn in forced colours');
      });

  play(
      'takes Ctrl+C, Ctrl+Z and Ctrl+D by the key\'s place where its letter is not Latin',
      async (page) => {
        const press = (key, code) => page.$eval(
            '#keyboard',
            (field, key, code) => field.dispatchEvent(new KeyboardEvent(
                'keydown', {key, code, ctrlKey: true, bubbles: true, cancelable: true})),
            key, code);
        await type(page, '1');
        await press('в', 'KeyD');  // within a line: nothing
        await type(page, '2');
        await press('я', 'KeyZ');
        await waitForLog(page, (lines) => lines.includes(dialogue.FIRST_SET.trim()));
        assert.equal(await exitStatus(page), 1);
        assert.ok((await screen(page)).includes('(4-99)? 12\n'));
        await page.reload();
        await waitForPrompt(page);
        await press('σ', 'KeyD');
        assert.equal(await exitStatus(page), 1, 'Ctrl+D at the start of the line');
        await page.reload();
        await waitForPrompt(page);
        await press('с', 'KeyC');
        assert.equal(await exitStatus(page), 255);
      });

  play('times an answer by the page\'s own clock, not the calendar\'s', async (page) => {
    await startSet(page, 10);
    const {sum} = await waitForProblem(page);
    await type(page, String(sum));
    // The calendar's clock steps an hour on while the answer is typed.
    await page.evaluate(() => {
      const calendar = Date.now;
      Date.now = () => calendar() + 3600 * 1000;
    });
    await type(page, '\n');
    await waitForLog(
        page, (lines) => lines.at(-2) === RIGHT || lines.includes(said('LATE', {seconds: 6})));
    assert.equal((await logLines(page)).at(-2), RIGHT);
  });

  play('copies what a mouse drag selects with Ctrl+C, and plays on', async (page) => {
    await startSet(page, 10);
    const problem = await waitForProblem(page);
    await page.evaluate(() => document.addEventListener('copy', () => {
      window.copied = String(getSelection());
    }));
    // From the start of the view's first row to the end of the problem's.
    const {top, left, right, bottom} = await page.$eval('#console', (view) => {
      const box = view.getBoundingClientRect();
      return {top: box.top + 4, left: box.left + 3, right: box.right - 3, bottom: box.bottom - 4};
    });
    await page.mouse.move(left, top);
    await page.mouse.down();
    await page.mouse.move((left + right) / 2, (top + bottom) / 2, {steps: 5});
    await page.mouse.move(right, bottom, {steps: 5});
    await page.mouse.up();
    await pressWithControl(page, 'c');
    assert.match(
        await page.evaluate(() => window.copied) ?? '',
        new RegExp(`${problem.first} {2}\\+ {2}${problem.second}`), 'the selection copied');
    await page.mouse.click(left + 20, top + 20);
    await type(page, `${problem.sum}\n`);
    await waitForLog(page, (lines) => lines.at(-2) === RIGHT);
  });

  // What a page could be made to do past its own files, each tried from inside the page, against
  // the server elsewhere: true for each the page took.
  const tryForeignThings = (page) => page.evaluate(async (elsewhere) => {
    const settled = (element) => new Promise((resolve) => {
      element.addEventListener('load', () => resolve('load'));
      element.addEventListener('error', () => resolve('error'));
      setTimeout(() => resolve('no answer'), 2000);
    });
    const message = (expected, until) => new Promise((resolve) => {
      window.addEventListener('message', (event) => event.data === expected && resolve(true));
      until.then(() => setTimeout(() => resolve(false), 300));
    });
    const taken = {};
    const inline = document.createElement('script');
    inline.textContent = 'window.injected = true;';
    document.head.append(inline);
    taken['an inline script'] = window.injected === true;
    const style = document.createElement('style');
    style.textContent = '#console { color: rgb(255, 0, 0); }';
    document.head.append(style);
    taken['an inline style'] =
        getComputedStyle(document.getElementById('console')).color === 'rgb(255, 0, 0)';
    style.remove();
    // From a task of the page's own, as the driver's own call may make text into code.
    await new Promise((resolve) => setTimeout(() => {
                        try {
                          window.eval('window.evaluated = true');
                        } catch {
                          // refused
                        }
                        resolve();
                      }));
    taken['a script made from text'] = window.evaluated === true;
    const script = document.createElement('script');
    script.src = `${elsewhere}script.js`;
    const scriptDone = settled(script);
    document.head.append(script);
    await scriptDone;
    taken['a script from elsewhere'] = window.fromElsewhere === true;
    const image = new Image();
    const imageDone = settled(image);
    image.src = `${elsewhere}image.png`;
    taken['an image from elsewhere'] = (await imageDone) === 'load';
    taken['a fetch from elsewhere'] =
        await fetch(`${elsewhere}image.png`, {mode: 'no-cors'}).then(() => true, () => false);
    const frame = document.createElement('iframe');
    frame.src = `${elsewhere}frame.html`;
    const framed = message('framed', settled(frame));
    document.body.append(frame);
    taken['a frame'] = await framed;
    frame.remove();
    const base = document.createElement('base');
    base.href = elsewhere;
    document.head.append(base);
    taken['a base address elsewhere'] = document.baseURI.startsWith(elsewhere);
    base.remove();
    taken['a worker of its own making'] = await new Promise((resolve) => {
      try {
        const worker = new Worker(
            URL.createObjectURL(new Blob(['postMessage(1);'], {type: 'text/javascript'})));
        worker.onmessage = () => resolve(true);
        worker.onerror = () => resolve(false);
        setTimeout(() => resolve(false), 2000);
      } catch {
        resolve(false);
      }
    });
    return taken;
  }, elsewhere.url);

  play(
      'runs under its content security policy, which refuses all that is not its own',
      {everyForm: true}, async (page) => {
        const taken = await tryForeignThings(page);
        assert.deepEqual(
            Object.entries(taken).filter(([, took]) => took).map(([what]) => what), [],
            'what the page took');
        // A breach's report is an event of its own, which a loaded machine may bring after the
        // refusal itself (WebKit's of the worker came late once).
        let violations = await policyViolations(page);
        for (const deadline = Date.now() + 5000;
             violations.length < Object.keys(taken).length && Date.now() < deadline;
             violations = await policyViolations(page)) {
          await sleep(100);
        }
        assert.ok(
            violations.length >= Object.keys(taken).length,
            `a breach of the policy reported for each: ${violations.join(', ')}`);
        // Those were the test's (Firefox reports them as errors too); the page plays on within
        // its policy.
        await page.evaluate(() => window.policyViolations.splice(0));
        page.errors = page.errors.filter((error) => !error.startsWith('Content-Security-Policy:'));
        if (page.requests !== null) {
          page.requests = page.requests.filter((address) => !address.startsWith(elsewhere.url));
        }
        await startSet(page, 10);
        const {sum} = await waitForProblem(page);
        await type(page, `${sum}\n`);
        await waitForLog(page, (lines) => lines.at(-2) === RIGHT);
      });

  play(
      'loads nothing beyond its own files and stores nothing of the learner', {everyForm: true},
      async (page, t) => {
        await startSet(page, 10);
        if (page.requests === null) {
          t.diagnostic(
              `${BROWSER}'s driver has no request events: only what the page stores is checked`);
        } else {
          const loaded = page.requests.filter((address) => !address.startsWith('data:'));
          // Firefox reports no request for a file: address.
          // The site's files are named by their content: index.<hash>.js and so on.
          const named = (pattern) => readdirSync(SITE).filter((file) => pattern.test(file));
          const played = FORM === 'site' ?
              ['', ...named(/^index\.\w+\.(js|wasm)$/), ...named(/^style\.\w+\.css$/)] :
              BROWSER === 'firefox' ? [] :
                                      [''];
          assert.equal(played.length, FORM === 'site' ? 4 : played.length, 'the site\'s files');
          assert.deepEqual(
              played.map((file) => url + file).filter((address) => !loaded.includes(address)), [],
              'what the page needs to play');
        }
        // What a page may keep is the service worker's: the site's own files, its records of which
        // build the open pages came from and which is newest, each a build's name and nothing else,
        // and a copy of the newest build's page as the site has it.
        const stored = await page.evaluate(async () => ({
                                             cookies: document.cookie,
                                             local: localStorage.length,
                                             session: sessionStorage.length,
                                             databases: (await indexedDB.databases()).length,
                                             cached: await (async () => {
                                               const kept = [];
                                               for (const name of await caches?.keys() ?? []) {
                                                 const cache = await caches.open(name);
                                                 for (const request of await cache.keys()) {
                                                   // The site's files are large: their
                                                   // addresses tell them.
                                                   const record = request.url.includes('/.');
                                                   const body = record &&
                                                       (await (await cache.match(request)).text());
                                                   kept.push({address: request.url, body});
                                                 }
                                               }
                                               return kept;
                                             })(),
                                           }));
        const sitePage = FORM === 'site' ? readFileSync(join(SITE, 'index.html'), 'utf8') : null;
        const workersRecord = ({address, body}) =>
            ((address === `${url}.newest` || address === `${url}.whole` ||
              address.startsWith(`${url}.pages/`)) &&
             /^(addition-drill \/ )?[0-9a-f]{16}$/.test(body)) ||
            (address === `${url}.newest-page` && body === sitePage);
        assert.deepEqual(
            {
              ...stored,
              cached: stored.cached.filter(
                  (entry) => !ownFiles().includes(entry.address) && !workersRecord(entry)),
            },
            {cookies: '', local: 0, session: 0, databases: 0, cached: []});
      });
});
