// The drill's page in Debian's headless chromium, played as a user plays it: keys typed, the
// console's text read back. Every wait has a deadline, and a failed wait shows the console.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createServer as createSecureServer} from 'node:https';
import {join} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';
import {fileURLToPath} from 'node:url';

import {typeOfName} from '../../platform/web/site/file_types.js';

import {nodeModules} from './locked_modules.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

// The locked node modules; the web benchmark takes its driver from them too.
export {nodeModules};
const puppeteer = nodeModules('puppeteer-core');

// axe-core's script, to be run inside the page.
export const AXE_SCRIPT = readFileSync(nodeModules.resolve('axe-core/axe.min.js'), 'utf8');

// The drill's fixed texts, read from the words the unit tests check too: a list is its items
// joined. FIRST_SET is the announcement of a first set, whose limit is 6 seconds.
export const dialogue = (() => {
  const words = JSON.parse(readFileSync(join(here, '../support/dialogue.json'), 'utf8'));
  const texts = {};
  for (const [name, text] of Object.entries(words)) {
    texts[name] = Array.isArray(text) ? text.join('') : text;
  }
  texts.FIRST_SET = texts.ANNOUNCEMENT.replace('{seconds}', '6');
  return texts;
})();

// A text of the drill's with its numbers filled in: fill('WRONG', {first: 3, second: 4, sum: 7}).
export const fill = (name, numbers = {}) =>
    dialogue[name].replace(/\{(\w+)\}/g, (_, key) => String(numbers[key]));

// A line of the drill's as the log holds it, without the blanks around it.
export const said = (name, numbers) => fill(name, numbers).trim();

// A pattern of a text of the drill's, each {name} in it a number caught; narrowed, each run of
// blanks as few as none, as a view narrower than a problem line shows it.
export function wordsPattern(text, {narrowed = false} = {}) {
  const numbers = text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\\\{\w+\\\}/g, '(\\d+)');
  return narrowed ? numbers.replace(/ +/g, ' *') : numbers;
}

// The problem line as the screen shows it, trailing blanks left out, its addends caught.
const PROBLEM_ROW = new RegExp(`^ *${wordsPattern(dialogue.PROBLEM.trim(), {narrowed: true})} *$`);

// Where the built pages are: the test's environment names them.
export const ONE_FILE = process.env.ADDITION_DRILL_PAGE;
export const SITE = process.env.ADDITION_DRILL_SITE;
// The site's files as built, with plain names, from which the site is made.
export const SITE_FILES = process.env.ADDITION_DRILL_SITE_FILES;

// The engine the tests play the page in: chromium, through the DevTools protocol, firefox-esr,
// through WebDriver BiDi, or WebKitGTK, through WebDriver classic (webkit_driver.mjs).
export const BROWSER = process.env.ADDITION_DRILL_BROWSER ?? 'chromium';

// The browser, with a profile of its own in userDataDir if given, which outlives the browser as a
// learner's does. fonts: the font sizes a learner may set in the browser's settings, in CSS
// pixels: minimum, the least any text is drawn at, and standard, the size of text the page does
// not size (16 unless set); each engine keeps them its own way. args are chromium's, beside its
// own. trusted, {ca, spki} of makeCertificates (servers.mjs), has chromium and firefox trust the
// tests' https server; firefox keeps the trust in its profile, so it needs a userDataDir. The
// host names in loopback are found on 127.0.0.1, as a school's server name is found on its network:
// chromium by its resolver's rules, firefox by its own list of names it takes for the machine.
export async function launchBrowser(
    {userDataDir, fonts, args: more = [], trusted, loopback = []} = {}) {
  if (BROWSER === 'webkit') {
    return (await import('./webkit_driver.mjs')).launch({userDataDir, fonts});
  }
  if (BROWSER === 'firefox') {
    if (trusted) {
      mkdirSync(userDataDir, {recursive: true});
      const nss = (...args) => execFileSync('certutil', ['-d', `sql:${userDataDir}`, ...args]);
      nss('-N', '--empty-password');
      nss('-A', '-n', 'addition-drill tests', '-t', 'C,,', '-i', trusted.ca);
    }
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.ADDITION_DRILL_FIREFOX ?? '/usr/bin/firefox-esr',
      headless: true,
      userDataDir,
      extraPrefsFirefox: {
        ...(fonts?.minimum && {'font.minimum-size.x-western': fonts.minimum}),
        ...(fonts?.standard && {'font.size.variable.x-western': fonts.standard}),
        ...(loopback.length > 0 && {'network.dns.localDomains': loopback.join(',')}),
      },
    });
  }
  if (fonts) {
    // Chromium reads its settings from the profile's Preferences.
    mkdirSync(join(userDataDir, 'Default'), {recursive: true});
    const webprefs = {
      ...(fonts.minimum && {minimum_font_size: fonts.minimum}),
      ...(fonts.standard && {default_font_size: fonts.standard}),
    };
    writeFileSync(
        join(userDataDir, 'Default', 'Preferences'), JSON.stringify({webkit: {webprefs}}));
  }
  const args = [
    '--no-first-run', '--no-default-browser-check',
    ...(trusted ? [`--ignore-certificate-errors-spki-list=${trusted.spki}`] : []),
    ...(loopback.length > 0 ?
            [`--host-resolver-rules=${loopback.map((host) => `MAP ${host} 127.0.0.1`).join(',')}`] :
            []),
    ...more
  ];
  // Chromium's sandbox refuses to run as root; any other user keeps it.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({
    executablePath: process.env.ADDITION_DRILL_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args,
    userDataDir,
  });
}

// Why a test cannot run, when the error is the browser's driver lacking a command the test needs
// (as firefox-esr 140's lacks emulation.setScreenOrientationOverride), found by trying it; null
// for any other error, which is the test's to report.
export function driverLacks(error) {
  const message = String(error?.message ?? '');
  const lacking = error?.name === 'UnsupportedOperation' ||
      /unknown command|unsupported operation|not supported/i.test(message);
  return lacking ? `${BROWSER}'s driver cannot do this: ${message.split('\n')[0]}` : null;
}

// A test that skips itself, with the reason, where the browser's driver lacks what it needs.
export const orSkip = (test) => async (t, ...rest) => {
  try {
    return await test(t, ...rest);
  } catch (error) {
    const reason = driverLacks(error);
    if (!reason) {
      throw error;
    }
    t.skip(reason);
  }
};

// Why a test runs in chromium only, as node:test's reason to skip it in another engine.
export const chromiumOnly = (reason) =>
    BROWSER === 'chromium' ? undefined : `chromium only: ${reason}`;


// The site folder served on 127.0.0.1, as any static web server would serve it, with the caching
// headers many send. Its answer may be set: 'files' as the files, 'unavailable' as a server
// mid-deploy answering 503 for all but sw.js, 'never' as a server that takes the request and never
// answers. sent lists what it sent: each file's address and the bytes of its body. headers are
// sent with every file beside its own; type(path), where set, gives a file's type in place of
// the right one (null for none), status(path) its status in place of 200; corrupt, a pattern
// of the addresses whose bytes are changed on the way; cut, of those whose connection is cut
// halfway through the body; loop, of those redirected to themselves. signIn, {user, password},
// asks for them with each request (HTTP basic), refused lists the paths asked for without.
// dated, as most servers do, sends each file's Last-Modified (its date on disk) and answers a
// request that has the file as dated with 304 (sent lists it with no bytes); it then sends no
// Cache-Control of its own, leaving the browser to guess how long a copy stays fresh. With tls
// ({cert, key} of makeCertificates, servers.mjs) it serves https, as a school's server does:
// firefox heeds "immutable" over https only.
export async function serveSite(folder, {tls} = {}) {
  const held = new Set();
  const serve = (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(folder, path === '/' ? 'index.html' : path);
    if (site.answer === 'never') {
      held.add(response);
      return;
    }
    if (site.answer === 'unavailable' && path !== '/sw.js') {
      response.writeHead(503).end();
      return;
    }
    if (site.signIn) {
      const {user, password} = site.signIn;
      const wanted = `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}`;
      if (request.headers.authorization !== wanted) {
        site.refused.push(path);
        response.writeHead(401, {'WWW-Authenticate': 'Basic realm="school"'}).end();
        return;
      }
    }
    if (site.loop?.test(path)) {
      response.writeHead(302, {Location: request.url}).end();
      return;
    }
    const status = site.status(path);
    if (status !== 200) {
      response.writeHead(status).end();
      return;
    }
    try {
      const body = readFileSync(file);
      const type = site.type ? site.type(path) : typeOfName(file) ?? 'text/plain';
      const cut = site.cut?.test(path);
      // The date to the second, as HTTP tells it.
      const dated = site.dated && new Date(Math.floor(statSync(file).mtimeMs / 1000) * 1000);
      if (dated && Date.parse(request.headers['if-modified-since']) >= dated.getTime()) {
        response.writeHead(304, {'Last-Modified': dated.toUTCString(), ...site.headers}).end();
        site.sent.push({path, bytes: 0});
        return;
      }
      response.writeHead(200, {
        ...(type && {'Content-Type': type}),
        ...(dated ? {'Last-Modified': dated.toUTCString()} : {'Cache-Control': 'max-age=3600'}),
        // A cut answer tells its length, so that every engine knows it stopped short.
        ...(cut && {'Content-Length': body.length}),
        ...site.headers,
      });
      // A file changed on its way, as by a compression the browser is not told of.
      if (site.corrupt?.test(path)) {
        body.fill(0x1f, 0, 64);
      }
      if (cut) {
        response.write(body.subarray(0, body.length >> 1), () => response.socket.destroy());
        return;
      }
      response.end(body);
      site.sent.push({path, bytes: body.length});
    } catch {
      response.writeHead(404).end();
    }
  };
  const server = tls ?
      createSecureServer({cert: readFileSync(tls.cert), key: readFileSync(tls.key)}, serve) :
      createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const site = {
    url: `${tls ? 'https' : 'http'}://127.0.0.1:${server.address().port}/`,
    answer: 'files',
    sent: [],
    refused: [],
    headers: {},
    dated: false,
    type: null,
    status: () => 200,
    // Gone at once, as when the network is: the browser's open connections with it.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
      held.clear();
    }),
  };
  return site;
}

// A fresh page with the drill open at its biggest-sum prompt. requests collects every address
// the page asks for, from its opening to the end of the test. A screen is its size in CSS pixels,
// with the device's scale, and for a phone or a tablet isMobile and hasTouch. The page has a
// browser context of its own, like a private window, unless inBrowsersOwn: then it opens where
// the learner's own pages do, which a site must for the browser to install it, or in a context
// given, beside another page; both close with the page alone.
export async function openDrill(browser, url, screen = {}, {inBrowsersOwn = false, beside} = {}) {
  const own = inBrowsersOwn || beside;
  const context = beside ? beside.browserContext() :
      inBrowsersOwn      ? browser.defaultBrowserContext() :
                           await browser.createBrowserContext();
  const page = await context.newPage();
  page.closeAll = () => own ? page.close() : context.close();
  try {
    await watchPolicy(page);
    // Where the driver has no request events, requests is null: what the page asked for is not
    // known. The page's errors are then kept by the browser the driver starts.
    page.requests = [];
    try {
      page.on('request', (request) => page.requests.push(request.url()));
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
    } catch (error) {
      if (!driverLacks(error)) {
        throw error;
      }
      page.requests = null;
    }
    // A screen of the test's own needs the driver's emulation; the usual one is the browser's
    // window where the driver cannot set it.
    await page.setViewport({width: 1024, height: 768, ...screen}).catch((error) => {
      if (Object.keys(screen).length > 0 || !driverLacks(error)) {
        throw error;
      }
    });
    await page.goto(url);
    await waitForPrompt(page);
  } catch (error) {
    // A page that never opened is closed all the same, so later tests start on a clean browser.
    await page.closeAll();
    throw error;
  }
  return page;
}

// Every breach of the page's content security policy, from before its first script runs, is kept
// in the page's policyViolations.
export const watchPolicy = (page) => page.evaluateOnNewDocument(() => {
  window.policyViolations = [];
  document.addEventListener(
      'securitypolicyviolation',
      (event) => window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
});
export const policyViolations = (page) => page.evaluate(() => window.policyViolations);

// The entries of the log that assistive tools read, as the page holds them: each the lines of
// one stretch of the drill's writing.
export const logEntries = (page) =>
    page.$$eval('#log > *', (entries) => entries.map((entry) => entry.textContent.split('\n')));

// The log's lines, oldest first.
export const logLines = async (page) => (await logEntries(page)).flat();

// Until the console shows the prompt for the biggest sum, as the page opens, however a narrow
// view breaks its line.
const spaced = (text) => text.replace(/\s+/g, ' ').trim();
export const waitForPrompt = (page) =>
    waitForScreen(page, (text) => spaced(text).endsWith(spaced(dialogue.PROMPT)));

// Until the log, which a screen reader hears, holds the greeting and its prompt.
export const waitForLoggedPrompt = (page) =>
    waitForLog(page, (lines) => lines.at(-1) === dialogue.PROMPT.trim());

export async function waitForLog(page, satisfied, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let lines = [];
  while (Date.now() < deadline) {
    lines = await logLines(page);
    if (satisfied(lines)) {
      return lines;
    }
    await sleep(20);
  }
  assert.fail(`the log never showed ${satisfied}; it holds:\n${lines.join('\n')}`);
}

// The console's rows as the page shows them, trailing blanks left out.
export async function screenLines(page) {
  const text = await page.$eval('#console', (view) => view.innerText);
  return text.split('\n').map((line) => line.trimEnd());
}

export async function screen(page) {
  return (await screenLines(page)).join('\n');
}

// Waits until the console's text satisfies the test; a regular expression or a function.
export async function waitForScreen(page, expected, timeout = 10000) {
  const satisfied =
      typeof expected === 'function' ? expected : (text) => expected.test(text.trimEnd());
  const deadline = Date.now() + timeout;
  let text = '';
  while (Date.now() < deadline) {
    text = await screen(page);
    if (satisfied(text)) {
      return text;
    }
    await sleep(20);
  }
  assert.fail(`the console never showed ${expected}; it shows:\n${text}`);
}

export {sleep};

// The text typed key by key on a desktop keyboard, Enter as "\n".
export async function type(page, text) {
  const [first, ...rest] = text.split('\n');
  await page.keyboard.type(first);
  for (const line of rest) {
    await page.keyboard.press('Enter');
    await page.keyboard.type(line);
  }
}

export async function pressWithControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

// The problem waiting for its answer at the foot of the text: its two addends. Call it once
// the answer to the problem before has been typed. A view narrower than the problem narrows its
// blanks.
export async function waitForProblem(page) {
  const text =
      await waitForScreen(page, (text) => PROBLEM_ROW.test(text.trimEnd().split('\n').at(-1)));
  const [, first, second] = text.trimEnd().split('\n').at(-1).match(PROBLEM_ROW);
  return {first: Number(first), second: Number(second), sum: Number(first) + Number(second)};
}

// The set's announcement, however a narrow view breaks its line. Read from the screen, not the
// log: the log holds what the page writes in its first second, and a test that does not read it
// need not wait for it.
export async function startSet(page, biggestSum) {
  await type(page, `${biggestSum}\n`);
  await waitForScreen(page, (text) => spaced(text).includes(spaced(dialogue.FIRST_SET)));
}

// The page's clock moved on, as if the learner took that long before the next key: the drill
// times each answer by performance.now(), so a test of a late answer need not wait it out.
export const passTime = (page, milliseconds) => page.evaluate((milliseconds) => {
  const now = performance.now.bind(performance);
  performance.now = () => now() + milliseconds;
}, milliseconds);

export const title = (page) => page.evaluate(() => document.title);

// The drill's exit status, once it has ended.
export async function exitStatus(page, timeout = 10000) {
  const status = await page.evaluate(
      (timeout) => Promise.race([
        window.drillStatus,
        new Promise((resolve) => setTimeout(() => resolve('still running'), timeout)),
      ]),
      timeout);
  assert.notEqual(status, 'still running', `the drill did not end within ${timeout} ms`);
  return status;
}

export const startAgainOffered = (page) =>
    page.$eval('#start-again', (button) => !button.hidden && button.offsetParent !== null);

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
