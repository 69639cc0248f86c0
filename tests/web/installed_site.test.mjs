// The site served on 127.0.0.1 as a school's web server serves it: it installs, plays again with
// the network gone after one visit, and a rebuilt site reaches the page whole at the next visit.
// Each test serves a copy of the built site of its own, which it may rebuild.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';
import {fileURLToPath} from 'node:url';

import {
  BROWSER,
  chromiumOnly,
  dialogue,
  launchBrowser,
  openDrill,
  policyViolations,
  serveSite,
  SITE,
  startSet,
  type,
  waitForLog,
  waitForProblem,
  waitForScreen
} from './drill_page.mjs';

const platform = fileURLToPath(new URL('../../platform/web/', import.meta.url));
const workerFiles = (folder) => readdirSync(folder).filter((file) => file !== 'sw.js').sort();

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// A copy of the built site, served, and closed and removed however the test ends.
function withSite(name, {inBrowsersOwn, ...options}, test) {
  it(name, options, async () => {
    const folder = mkdtempSync(join(tmpdir(), 'addition-drill-site-'));
    cpSync(SITE, folder, {recursive: true});
    const site = await serveSite(folder);
    let page;
    try {
      page = await openDrill(browser, site.url, {}, {inBrowsersOwn});
      await test({folder, page, closeServer: () => site.close()});
      assert.deepEqual(page.errors, [], 'the page reported errors');
      assert.deepEqual(await policyViolations(page), [], 'the page broke its policy');
    } finally {
      await page?.closeAll();
      await site.close();
      rmSync(folder, {recursive: true, force: true});
    }
  });
}

// Until the service worker has installed the site and controls the page.
const controlled = (page) =>
    page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 10000});

// What the service worker has kept: each cache's name and the files in it.
const kept = (page) => page.evaluate(async () => {
  const caches_ = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    caches_[name] = (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
  }
  return caches_;
});

// The site rebuilt with the file changed: the worker made anew, as the build makes it.
function rebuild(folder, file, from, to) {
  const path = join(folder, file);
  const bytes = readFileSync(path);
  const at = bytes.indexOf(from);
  assert.ok(at >= 0 && from.length === to.length, `"${from}" in ${file}`);
  bytes.write(to, at, 'latin1');
  writeFileSync(path, bytes);
  execFileSync(process.execPath, [
    join(platform, 'make_service_worker.mjs'), join(platform, 'service_worker.js'), folder,
    ...workerFiles(folder)
  ]);
}

// The bytes of each of the site's files, as the page's own requests get them.
const asServed = (page, files) => page.evaluate(async (files) => {
  const served = {};
  for (const file of files) {
    const bytes = new Uint8Array(await (await fetch(file)).arrayBuffer());
    served[file] = Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
  }
  return served;
}, files);

describe(`the site, installed (${BROWSER})`, () => {
  withSite(
      'installs: a web app with no installability error, whose worker keeps the site\'s files',
      {skip: chromiumOnly('installability needs the DevTools protocol'), inBrowsersOwn: true},
      async ({folder, page}) => {
        await controlled(page);
        const session = await page.createCDPSession();
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const {url, errors} = await session.send('Page.getAppManifest');
        assert.ok(url.endsWith('/manifest.webmanifest'), url);
        assert.deepEqual(errors, []);
        const caches_ = Object.values(await kept(page));
        assert.deepEqual(caches_, [workerFiles(folder).map((file) => `/${file}`)]);
      });

  withSite('plays with the network gone after one visit', {}, async ({page, closeServer}) => {
    await controlled(page);
    // The browser offline, and the server gone, which the service worker's own requests
    // still reach while the browser is offline.
    await page.setOfflineMode(true);
    await closeServer();
    await page.reload();
    await waitForLog(page, (lines) => lines.at(-1) === dialogue.PROMPT.trim());
    await startSet(page, 10);
    const {sum} = await waitForProblem(page);
    await type(page, `${sum}\n`);
    await waitForLog(page, (lines) => lines.at(-2) === 'Right!');
  });

  withSite(
      'keeps an open page at its build while a rebuilt site reaches a page opened beside it', {},
      async ({folder, page}) => {
        await controlled(page);
        // A second visit, so that the page came through the worker.
        await page.reload();
        await waitForLog(page, (lines) => lines.at(-1) === dialogue.PROMPT.trim());
        const files = workerFiles(folder);
        const before = await asServed(page, files);
        rebuild(folder, 'index.wasm', 'problems in each set', 'problems in each Set');
        const beside = await page.browserContext().newPage();
        try {
          await beside.goto(page.url());
          await waitForScreen(beside, (text) => text.includes('problems in each Set'));
        } finally {
          await beside.close();
        }
        const served = await asServed(page, files);
        for (const name of files) {
          assert.ok(served[name] === before[name], `${name} of the open page's build`);
        }
      });

  // One byte of each kind of file: the page, its script, and its WebAssembly, whose greeting shows.
  const CHANGES = [
    {file: 'index.html', from: 'it needs JavaScript.', to: 'it needs JavaScript!'},
    {file: 'index.js', from: 'no native wasm support', to: 'No native wasm support'},
    {file: 'index.wasm', from: 'problems in each set', to: 'problems in each Set'},
  ];
  for (const {file, from, to} of CHANGES) {
    withSite(
        `reaches the page after one reload when rebuilt with one byte changed in ${file}, ` +
            'every file from the new build',
        {}, async ({folder, page}) => {
          await controlled(page);
          const files = workerFiles(folder);
          rebuild(folder, file, from, to);
          await page.reload();
          await waitForLog(page, (lines) => lines.at(-1) === dialogue.PROMPT.trim());
          const served = await asServed(page, files);
          for (const name of files) {
            assert.ok(
                served[name] === readFileSync(join(folder, name), 'latin1'),
                `${name} of the new build`);
          }
          if (file === 'index.wasm') {
            await waitForScreen(page, (text) => text.includes(to));
          }
        });
  }
});
