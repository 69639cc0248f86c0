// The drill's page in Debian's headless chromium, played as a user plays it: keys typed, the
// console's text read back. Every wait has a deadline, and a failed wait shows the console.

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = fileURLToPath(new URL('.', import.meta.url));

// The drill's fixed texts, read from the header the unit tests use, so both check the same words.
export const dialogue = (() => {
  const header = readFileSync(join(here, '../support/dialogue_text.hpp'), 'latin1');
  const texts = {};
  for (const [, name, literals] of header.matchAll(/constexpr const char\* (\w+) =([^;]*);/g)) {
    texts[name] = [...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)]
        .map(([, literal]) => literal.replace(/\\n/g, '\n').replace(/\\(.)/g, '$1'))
        .join('');
  }
  return texts;
})();

// Where the built pages are: the test's environment names them.
export const ONE_FILE = process.env.ADDITION_DRILL_PAGE;
export const SITE = process.env.ADDITION_DRILL_SITE;

export function launchBrowser() {
  const args = ['--no-first-run', '--no-default-browser-check'];
  // Chromium's sandbox refuses to run as root; any other user keeps it.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({
    executablePath: process.env.ADDITION_DRILL_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args,
  });
}

const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// The site folder served on 127.0.0.1, as any static web server would serve it.
export async function serveSite(folder) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(folder, path === '/' ? 'index.html' : path);
    try {
      const body = readFileSync(file);
      response.writeHead(200, {'Content-Type': CONTENT_TYPES[extname(file)] ?? 'text/plain'});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A fresh page with the drill open at its biggest-sum prompt. requests collects every address
// the page asked for.
export async function openDrill(browser, url, {width = 1024, height = 768, hasTouch = false} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.requests = [];
  page.on('request', (request) => page.requests.push(request.url()));
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport({width, height, hasTouch});
  await page.goto(url);
  await waitForScreen(page, (screen) => screen.includes(dialogue.PROMPT.trimEnd()));
  page.closeAll = () => context.close();
  return page;
}

// The console's 25 lines as the page shows them, trailing blanks left out.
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

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
// the answer to the problem before has been typed.
export async function waitForProblem(page) {
  const text = await waitForScreen(page, (text) => /^ {4}\d+ {2}\+ {2}\d+ {2}= *$/m.test(
      text.trimEnd().split('\n').at(-1)));
  const [, first, second] = text.trimEnd().split('\n').at(-1).match(/(\d+) {2}\+ {2}(\d+)/);
  return {first: Number(first), second: Number(second), sum: Number(first) + Number(second)};
}

export async function startSet(page, biggestSum) {
  await type(page, `${biggestSum}\n`);
  await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
}

export const title = (page) => page.evaluate(() => document.title);

// The drill's exit status, once it has ended.
export const exitStatus = (page) => page.evaluate(() => window.drillStatus);

export const startAgainOffered = (page) =>
  page.$eval('#start-again', (button) => !button.hidden && button.offsetParent !== null);

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
