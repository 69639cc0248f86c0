// The site served on 127.0.0.1 as a school's web server serves it: it installs, plays again with
// the network gone after one visit, opens at once whatever the server does, and a rebuilt site
// reaches the visit after the one that found it, whole. Each test serves a copy of the built site
// of its own, which it may rebuild from a copy of the site's files as built, and upload over it.

import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';

import {typeOfName} from '../../platform/web/site/file_types.js';

import {
  BROWSER,
  chromiumOnly,
  driverLacks,
  launchBrowser,
  ONE_FILE,
  openDrill,
  orSkip,
  policyViolations,
  said,
  screen,
  serveSite,
  SITE,
  SITE_FILES,
  sleep,
  startSet,
  type,
  waitForLog,
  waitForProblem,
  waitForPrompt,
  waitForScreen,
  watchPolicy
} from './drill_page.mjs';
import {makeCertificates} from './servers.mjs';
import {
  assertServed,
  asServed,
  buildKept,
  built,
  controlled,
  GREETING,
  kept,
  makeSite,
  rebuild,
  rebuildWorker,
  update,
  upload,
  visit,
  workerOf
} from './site_copies.mjs';

// The caches of the site served at the server's root.
const PREFIX = 'addition-drill / ';

const tempFolder = () => mkdtempSync(join(tmpdir(), 'addition-drill-site-'));

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// A copy of the built site, served, and closed and removed however the test ends; setUp may change
// the copy and its server before the first visit. The page the test ends on (its own, unless it
// says another) reported no error and kept its policy.
function withSite(name, {inBrowsersOwn, setUp, ...options}, test) {
  it(name, options, orSkip(async () => {
       const folder = tempFolder();
       cpSync(SITE, folder, {recursive: true});
       cpSync(SITE_FILES, `${folder}-files`, {recursive: true});
       const site = await serveSite(folder);
       setUp?.({folder, site});
       let page;
       let last;
       try {
         page = await openDrill(browser, site.url, {}, {inBrowsersOwn});
         last = (await test({folder, page, site})) ?? page;
         await assertSound(last);
       } finally {
         if (last !== page) {
           await last?.closeAll();
         }
         await page?.closeAll();
         await site.close();
         rmSync(folder, {recursive: true, force: true});
         rmSync(`${folder}-files`, {recursive: true, force: true});
       }
     }));
}

async function assertSound(page) {
  assert.deepEqual(page.errors, [], 'the page reported errors');
  assert.deepEqual(await policyViolations(page), [], 'the page broke its policy');
}

// A visit with the network gone: the browser offline, and the server gone, which the service
// worker's own requests still reach while the browser is offline. Where the driver cannot take the
// browser offline (WebDriver classic), the server gone is the network gone for the site.
async function visitOffline(page, site) {
  await page.setOfflineMode(true).catch((error) => {
    if (!driverLacks(error)) {
      throw error;
    }
  });
  await site.close();
  await visit(page);
}

// The files a learner's page needs, in a folder of one build as built: all but the worker and
// the check page for IT, sorted.
const pageFiles = (folder) =>
    readdirSync(folder).filter((name) => name !== 'sw.js' && !name.startsWith('check.')).sort();

describe(`the site, installed (${BROWSER})`, () => {
  it('is made again byte for byte, sw.js too, from the same files', () => {
    const folder = tempFolder();
    try {
      makeSite(SITE_FILES, folder);
      assert.deepEqual(readdirSync(folder).sort(), readdirSync(SITE).sort());
      for (const name of readdirSync(SITE)) {
        assert.ok(readFileSync(join(folder, name)).equals(readFileSync(join(SITE, name))), name);
      }
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  });

  withSite(
      'installs: a web app with no installability error, whose worker keeps the site\'s files',
      {skip: chromiumOnly('installability needs the DevTools protocol'), inBrowsersOwn: true},
      async ({folder, page}) => {
        await controlled(page);
        const session = await page.createCDPSession();
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const {url, errors} = await session.send('Page.getAppManifest');
        assert.match(url, /\/manifest\.[0-9a-f]{16}\.webmanifest$/);
        assert.deepEqual(errors, []);
        // Every file of the site as built, but the worker itself and the check page for IT.
        assert.deepEqual(
            await kept(page),
            {[PREFIX + workerOf(folder).build]: pageFiles(folder).map((file) => `/${file}`)});
      });

  withSite(
      'is a web app in the console\'s black, with an icon for any system and one to be cut to shape',
      {}, async ({page}) => {
        const looks = await page.evaluate(async () => {
          const manifest =
              await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
          // Each colour as the page computes it, to compare with the console's.
          const computed = (value) => {
            const probe = document.createElement('i');
            probe.style.color = value;
            document.body.append(probe);
            const colour = getComputedStyle(probe).color;
            probe.remove();
            return colour;
          };
          return {
            theme: computed(manifest.theme_color),
            background: computed(manifest.background_color),
            console: getComputedStyle(document.getElementById('console')).backgroundColor,
            purposes: manifest.icons.map((icon) => (icon.purpose ?? 'any').split(' ')),
          };
        });
        assert.equal(looks.theme, looks.console, 'the theme colour');
        assert.equal(looks.background, looks.console, 'the background colour');
        assert.ok(
            looks.purposes.some((purpose) => purpose.includes('maskable')), 'a maskable icon');
        assert.ok(looks.purposes.some((purpose) => purpose.includes('any')), 'an icon for any');
      });

  // The page's own requests and the worker's together, as the server counts them: each file once,
  // but index.html, which the worker asks the server for again (a revalidation where the server
  // can answer one; this one sends it whole).
  withSite(
      'fetches each file once over a first visit, in all at most 1.15 times the site\'s size', {},
      async ({folder, page, site}) => {
        await controlled(page);
        await buildKept(page, workerOf(folder));
        // The manifest and its icons, which the browser may ask for on its own a while later.
        await sleep(500);
        // The site's size: all its files as built but the check page's.
        const files = [...pageFiles(folder), 'sw.js'];
        const size = files.reduce((sum, file) => sum + readFileSync(join(folder, file)).length, 0);
        const sent = site.sent.reduce((sum, {bytes}) => sum + bytes, 0);
        const twice =
            site.sent.map(({path}) => path).filter((path, at, paths) => paths.indexOf(path) !== at);
        assert.deepEqual(twice.filter((path) => !['/', '/index.html'].includes(path)), []);
        assert.ok(
            sent <= 1.15 * size,
            `${sent} bytes sent for a site of ${size}: ${JSON.stringify(site.sent)}`);
      });

  // A newer build's worker waits while a page of the build before is open, so that the open
  // page's requests are answered by the worker it came with: taking over at once lets WebKit stop
  // the older worker while it answers.
  withSite(
      'keeps a newer build\'s worker waiting while a page of the one before is open', {},
      async ({folder, page}) => {
        await controlled(page);
        rebuildWorker(folder);
        assert.equal(await update(page), 'kept');
        const workers = await page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return {
            waiting: registration.waiting !== null,
            controller: navigator.serviceWorker.controller === registration.active,
          };
        });
        assert.deepEqual(workers, {waiting: true, controller: true});
      });

  // A return visit opens from the build kept: what reaches the server is the browser's look for
  // a newer worker alone, however the page and its files are asked for (the page's preload of its
  // WebAssembly among them).
  withSite(
      'asks the server for nothing but sw.js on a return visit', {},
      async ({folder, page, site}) => {
        await controlled(page);
        await buildKept(page, workerOf(folder));
        await sleep(500);
        site.sent.length = 0;
        for (let visits = 0; visits < 2; ++visits) {
          await visit(page);
        }
        await sleep(500);
        const asked = site.sent.map(({path}) => path);
        assert.deepEqual(asked.filter((path) => path !== '/sw.js'), [], 'asked of the server');
      });

  withSite('plays with the network gone after one visit', {}, async ({page, site}) => {
    await controlled(page);
    await visitOffline(page, site);
    await startSet(page, 10);
    const {sum} = await waitForProblem(page);
    await type(page, `${sum}\n`);
    await waitForLog(page, (lines) => lines.at(-2) === said('RIGHT'));
  });

  // Wide of the mark: a visit that waited for the server took 1.5 s in firefox, 3 s in chromium.
  withSite(
      'opens at once from the kept build while the server never answers', {},
      async ({page, site}) => {
        await controlled(page);
        site.answer = 'never';
        const took = await visit(page);
        assert.ok(took < 1200, `the visit took ${Math.round(took)} ms`);
      });

  // A failed install, as from a server mid-deploy, leaves the build kept before to play offline,
  // whether the worker alone changed (the same files) or the files too.
  for (const {what, change} of
           [{what: 'the worker alone', change: rebuildWorker},
            {what: 'index.wasm', change: (folder) => rebuild(folder, ...Object.values(GREETING))},
  ]) {
    withSite(
        `plays the kept build offline when a new build with ${what} changed fails to install`, {},
        async ({folder, page, site}) => {
          await controlled(page);
          const old = built(folder, workerOf(folder).files);
          change(folder);
          site.answer = 'unavailable';
          assert.equal(await update(page), 'redundant');
          await visitOffline(page, site);
          assertServed(await asServed(page, Object.keys(old)), old, 'the build kept before');
        });
  }

  withSite(
      'takes a server rolled back to a build still kept without its files, and plays it offline',
      {}, async ({folder, page, site}) => {
        await controlled(page);
        await visit(page);
        const before = `${folder}-before`;
        cpSync(folder, before, {recursive: true});
        try {
          const old = built(folder, workerOf(folder).files);
          rebuild(folder, ...Object.values(GREETING));
          assert.equal(await update(page), 'kept');
          cpSync(before, folder, {recursive: true});
          site.answer = 'unavailable';
          assert.equal(await update(page), 'kept');
          await visitOffline(page, site);
          assertServed(await asServed(page, Object.keys(old)), old, 'the build rolled back to');
        } finally {
          rmSync(before, {recursive: true, force: true});
        }
      });

  withSite(
      'keeps an open page at its build beside a page of the new one, and the old build goes ' +
          'once its last page has closed',
      {}, async ({folder, page}) => {
        await controlled(page);
        // A second visit, so that the page came through the worker.
        await visit(page);
        const old = built(folder, workerOf(folder).files);
        rebuild(folder, ...Object.values(GREETING));
        assert.equal(await update(page), 'kept');
        const beside = await openDrill(browser, page.url(), {}, {beside: page});
        await waitForScreen(beside, (text) => text.includes(GREETING.to));
        // The open page's worker was stopped meanwhile, as the browser does when it is idle.
        if (BROWSER === 'chromium') {
          const session = await page.createCDPSession();
          await session.send('ServiceWorker.enable');
          await session.send('ServiceWorker.stopAllWorkers');
        }
        assertServed(await asServed(page, Object.keys(old)), old, 'the open page\'s build');
        assert.equal(Object.keys(await kept(page)).length, 2, 'both builds kept');
        await assertSound(page);
        await page.close();
        await visit(beside);
        assert.deepEqual(Object.keys(await kept(beside)), [PREFIX + workerOf(folder).build]);
        return beside;
      });

  // A page asks for its files at any moment, most at its opening, which the browser's own look for
  // a newer build starts alongside: each request is answered, from the page's build, however the
  // new build's install and its worker's taking over fall between them.
  withSite(
      'answers every request of an open page from its build while a new build is kept', {},
      async ({folder, page}) => {
        await controlled(page);
        const {files} = workerOf(folder);
        const old = built(folder, files);
        rebuild(folder, ...Object.values(GREETING));
        await page.evaluate((files, old) => {
          window.asking = (async () => {
            const answers = {asked: 0, wrong: [], unanswered: []};
            // Four at a time, so that requests reach the worker at every moment.
            const ask = async () => {
              while (!window.stopAsking) {
                for (const file of files) {
                  ++answers.asked;
                  // Wide of the mark: a request answered from the build kept takes milliseconds.
                  const bytes = await Promise.race([
                    fetch(file).then((response) => response.arrayBuffer()),
                    new Promise((resolve) => setTimeout(resolve, 10000)),
                  ]);
                  if (!bytes) {
                    answers.unanswered.push(file);
                  } else if (
                      Array.from(new Uint8Array(bytes), (byte) => String.fromCharCode(byte))
                          .join('') !== old[file]) {
                    answers.wrong.push(file);
                  }
                }
              }
            };
            await Promise.all([ask(), ask(), ask(), ask()]);
            return answers;
          })();
        }, files, old);
        assert.equal(await update(page), 'kept');
        await buildKept(page, workerOf(folder));
        // And on a while, through any taking over that follows the install at once.
        await sleep(300);
        const answers = await page.evaluate(() => {
          window.stopAsking = true;
          return window.asking;
        });
        assert.ok(answers.asked > files.length, `${answers.asked} requests`);
        assert.deepEqual(answers.unanswered, [], 'requests never answered');
        assert.deepEqual(answers.wrong, [], 'requests answered from another build');
      });

  // One byte of each kind of file: the page, its script, and its WebAssembly, whose greeting shows.
  // Each is a text of the project's own, which no version of the toolchain rewrites.
  const CHANGES = [
    {file: 'index.html', from: 'it needs JavaScript.', to: 'it needs JavaScript!'},
    {file: 'index.js', from: '(Inactive ', to: '(inactive '},
    GREETING,
  ];
  for (const {file, from, to} of CHANGES) {
    withSite(
        `rebuilt with one byte changed in ${file}, opens on the kept build and the visit after ` +
            'on the new one, every file from it',
        {}, async ({folder, page}) => {
          await controlled(page);
          const {files} = workerOf(folder);
          const old = built(folder, files);
          rebuild(folder, file, from, to);
          await visit(page);
          assertServed(await asServed(page, files), old, 'the build kept');
          await buildKept(page, workerOf(folder));
          await visit(page);
          assertServed(await asServed(page, files), built(folder, files), 'the new build');
          if (file === 'index.wasm') {
            await waitForScreen(page, (text) => text.includes(to));
          }
        });
  }

  // Files dated as an upload dates them, and no Cache-Control, as many servers send by default: the
  // browser keeps a copy of each fresh for a time of its own guess (a tenth of its age), the page
  // among them, so a page kept from the old build asks for its files by their old names. An upload
  // that deletes them (rsync --delete) must leave a learner coming back in the same tab a build
  // that plays, the one kept or the new one: so with the worker, and where the browser keeps no
  // worker (sw.js missing here), off the HTTP cache alone.
  const MONTH_AGO = Date.now() / 1000 - 30 * 24 * 3600;
  const COMINGS = [
    {how: 'by a link', come: (page, site) => page.goto(site.url)},
    {how: 'by a reload', come: (page) => page.reload()},
  ];
  for (const {how, come} of COMINGS) {
    for (const worker of [true, false]) {
      withSite(
          `plays a whole build coming back ${how}${worker ? '' : ' with no worker'} after an ` +
              'upload deleted the old build\'s files, on a server that only dates them',
          {
            setUp: ({folder, site}) => {
              site.dated = true;
              for (const name of readdirSync(folder)) {
                utimesSync(join(folder, name), MONTH_AGO, MONTH_AGO);
              }
              if (!worker) {
                site.status = (path) => path === '/sw.js' ? 404 : 200;
              }
            },
          },
          async ({folder, page, site}) => {
            if (worker) {
              await controlled(page);
              await buildKept(page, workerOf(folder));
            }
            const builds = [workerOf(folder).files];
            const bytes = [built(folder, builds[0])];
            rebuild(folder, ...Object.values(GREETING), {upload: false});
            upload(folder, {deleting: true}).finish();
            builds.push(workerOf(folder).files);
            bytes.push(built(folder, builds[1]));
            assert.ok(!builds[0].every((file) => builds[1].includes(file)), 'files deleted');
            for (let visits = 0; visits < 2; ++visits) {
              await come(page, site);
              await waitForPrompt(page);
              const styled = await page.evaluate(
                  () => [...document.styleSheets].some((sheet) => sheet.cssRules.length > 0));
              assert.ok(styled, `visit ${visits + 1} is unstyled`);
              const fresh = (await screen(page)).includes(GREETING.to) ? 1 : 0;
              // Without the worker the page's own requests are the HTTP cache's to answer.
              if (worker) {
                assertServed(
                    await asServed(page, builds[fresh]), bytes[fresh],
                    fresh ? 'the new build' : 'the build kept');
              }
            }
          });
    }
  }

  // A year's caching, immutable, of every file, sw.js among them, over https, which firefox alone
  // heeds: it takes its copy of sw.js as it is, and its own look for a newer build asks the server
  // nothing, but the worker's asks past it. WebKit is served plain http here: its driver cannot be
  // told to trust the tests' certificate.
  it('takes a new build within two visits with every file cached a year, immutable, over https',
     orSkip(async () => {
       const folder = tempFolder();
       const profile = tempFolder();
       const certificates = tempFolder();
       cpSync(SITE, folder, {recursive: true});
       cpSync(SITE_FILES, `${folder}-files`, {recursive: true});
       const tls = BROWSER === 'webkit' ? undefined : makeCertificates(certificates);
       const site = await serveSite(folder, {tls});
       site.headers['Cache-Control'] = 'public, max-age=31536000, immutable';
       let own;
       try {
         own = await launchBrowser({userDataDir: profile, trusted: tls});
         const page = await openDrill(own, site.url, {}, {inBrowsersOwn: true});
         await controlled(page);
         await buildKept(page, workerOf(folder));
         rebuild(folder, ...Object.values(GREETING));
         await visit(page);
         await buildKept(page, workerOf(folder));
         await visit(page);
         await waitForScreen(page, (text) => text.includes(GREETING.to));
         await assertSound(page);
       } finally {
         await own?.close();
         await site.close();
         for (const made of [folder, `${folder}-files`, profile, certificates]) {
           rmSync(made, {recursive: true, force: true});
         }
       }
     }));

  it('reaches a visit after the browser is started again with a new build within one visit',
     orSkip(async () => {
       const folder = tempFolder();
       const profile = tempFolder();
       cpSync(SITE, folder, {recursive: true});
       cpSync(SITE_FILES, `${folder}-files`, {recursive: true});
       const site = await serveSite(folder);
       let again;
       try {
         const first = await launchBrowser({userDataDir: profile});
         try {
           const page = await openDrill(first, site.url, {}, {inBrowsersOwn: true});
           await controlled(page);
         } finally {
           await first.close();
         }
         rebuild(folder, ...Object.values(GREETING));
         again = await launchBrowser({userDataDir: profile});
         const page = await openDrill(again, site.url, {}, {inBrowsersOwn: true});
         // The profile kept the worker: the visit that finds the new build opens on the kept one.
         assert.ok(
             await page.evaluate(() => navigator.serviceWorker.controller !== null),
             'the page opened under the worker the profile kept');
         assert.ok(!(await screen(page)).includes(GREETING.to), 'opened on the kept build');
         await buildKept(page, workerOf(folder));
         await visit(page);
         await waitForScreen(page, (text) => text.includes(GREETING.to));
         assert.deepEqual(page.errors, [], 'the page reported errors');
       } finally {
         await again?.close();
         await site.close();
         rmSync(folder, {recursive: true, force: true});
         rmSync(`${folder}-files`, {recursive: true, force: true});
         rmSync(profile, {recursive: true, force: true});
       }
     }));
});

// A copy of the page in one form, the site or the one file (as a school's server serves it, as
// its index.html), served, with a browser context of its own; close() ends and removes them all.
async function servedCopy(form) {
  const folder = tempFolder();
  if (form === 'site') {
    cpSync(SITE, folder, {recursive: true});
  } else {
    cpSync(ONE_FILE, join(folder, 'index.html'));
  }
  const site = await serveSite(folder);
  const context = await browser.createBrowserContext();
  return {
    site,
    context,
    close: async () => {
      await context.close();
      await site.close();
      rmSync(folder, {recursive: true, force: true});
    },
  };
}

// A page that cannot start, served by a server that refuses its WebAssembly or fails to send it,
// says so in its console, with what the server's keeper can change; one sent with wrong types
// plays, having fetched nothing twice. The one file is served as a school's server serves it too.
describe(`a page that cannot start says why (${BROWSER})`, () => {
  const spaced = (text) => text.replace(/\s+/g, ' ');
  const WASM = /^\/index\.[0-9a-f]{16}\.wasm$/;
  const REFUSED =
      /The drill cannot start: the browser refused to run its WebAssembly[^]*'wasm-unsafe-eval'/;
  const CASES = [
    {
      what: 'the site, with a policy header that refuses WebAssembly',
      setUp: (site) => site.headers['Content-Security-Policy'] = 'default-src \'self\'',
      shows: REFUSED,
    },
    {
      what: 'the one file, with a policy header that refuses WebAssembly',
      form: 'one-file',
      setUp: (site) => site.headers['Content-Security-Policy'] = 'script-src \'unsafe-inline\'',
      shows: REFUSED,
    },
    ...[404, 503].map(
        (status) => ({
          what: `the site, its WebAssembly answered ${status}`,
          setUp: (site) => site.status = (path) => WASM.test(path) ? status : 200,
          shows: new RegExp(
              `The drill cannot start: index\\.\\w+\\.wasm could not be loaded \\(the server answered ${
                  status}\\)[^]*check\\.html`),
        })),
    // A browser without a feature the page can do without, or one it cannot: each taken away
    // before the page's scripts run, in either form. Without what the oldest browsers it plays in
    // lack (Safari 12 on iPads kept on iOS 12, Chrome 70, Firefox 68) the drill plays: the
    // ResizeObserver and the MediaQueryList's addEventListener of Safari 13.1 and 14, the visual
    // viewport of Firefox 91, WebAssembly.instantiateStreaming of Safari 15, the full screen of
    // Safari 16.4, and queueMicrotask and Element.replaceChildren, which the page once used.
    // Without WebAssembly it says why.
    ...[...['ResizeObserver', 'MediaQueryList.prototype.addEventListener', 'visualViewport',
            'WebAssembly.instantiateStreaming', 'Document.prototype.fullscreenEnabled',
            'Element.prototype.requestFullscreen', 'queueMicrotask',
            'Element.prototype.replaceChildren']
            .map(
                (feature) =>
                    [feature, /How big is the biggest sum you want to compute \(4-99\)\?/]),
        [
          'WebAssembly',
          /The drill cannot run in this browser: it needs WebAssembly[^]*Try another browser, or a newer one\. At school, ask your teacher or the school's IT\./,
        ],
  ]
        .flatMap(
            ([feature, shows]) => ['site', 'one-file'].map(
                (form) => ({
                  what: `the ${form}, in a browser without ${feature}`,
                  form,
                  skip: BROWSER === 'webkit' &&
                      'the WebKit driver runs no script before the page\'s own',
                  before:
                      (page) =>
                          page.evaluateOnNewDocument(
                              (feature) => {
                                // Made undefined where it stands, as one inherited (the
                                // MediaQueryList's addEventListener is the EventTarget's) is
                                // there all the same once deleted.
                                const path = feature.split('.');
                                const name = path.pop();
                                Object.defineProperty(
                                    path.reduce((object, key) => object[key], window), name,
                                    {value: undefined, configurable: true, writable: true});
                              },
                              feature),
                  shows,
                }))),
    {
      // No script runs at all: the page's own word shows, after its while.
      what: 'the site, its script answered 404',
      setUp: (site) => site.status = (path) => /^\/index\.\w+\.js$/.test(path) ? 404 : 200,
      says:
          /If this stays, the drill did not start in this browser\. Try another browser, or ask your teacher or the school's IT\.[^]*check\.html/,
    },
    {
      what: 'the site, a file of the build\'s changed on its way',
      setUp: (site) => site.corrupt = WASM,
      shows: /The drill cannot start: index\.\w+\.wasm is not the build's WebAssembly/,
    },
    {
      what: 'the site, its WebAssembly cut off halfway',
      setUp: (site) => site.cut = WASM,
      shows:
          /The drill cannot start: the connection broke off before the whole of index\.\w+\.wasm came[^]*sends whole files/,
    },
    {
      what: 'the site, its WebAssembly redirected in a loop',
      setUp: (site) => site.loop = WASM,
      shows:
          /The drill cannot start: index\.\w+\.wasm could not be loaded \(the server redirects it in a loop\)/,
    },
  ];
  // With JavaScript off, the page's own words, in both forms, readable: at least the 4.5:1 of
  // WCAG AA against the page's grey.
  for (const form of ['site', 'one-file']) {
    it(`the ${form}, with JavaScript off`,
       {skip: BROWSER === 'webkit' && 'the WebKit driver cannot turn JavaScript off'},
       orSkip(async () => {
         const {site, context, close} = await servedCopy(form);
         try {
           const page = await context.newPage();
           await page.setJavaScriptEnabled(false);
           await page.goto(site.url);
           const words = await page.evaluate(() => {
             const shown = [...document.querySelectorAll('p')].find(
                 (p) => p.offsetParent !== null && /needs JavaScript/.test(p.textContent));
             if (!shown) {
               return null;
             }
             // Each colour's relative luminance, as WCAG counts it.
             const luminance = (colour) => {
               const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((value) => {
                 const c = value / 255;
                 return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
               });
               return 0.2126 * r + 0.7152 * g + 0.0722 * b;
             };
             const ink = luminance(getComputedStyle(shown).color);
             const paper = luminance(getComputedStyle(document.body).backgroundColor);
             return {
               text: shown.textContent.replace(/\s+/g, ' '),
               contrast: (Math.max(ink, paper) + 0.05) / (Math.min(ink, paper) + 0.05),
             };
           });
           assert.ok(words, 'no words with JavaScript off');
           assert.match(
               words.text,
               /it needs JavaScript\. JavaScript is turned off in this browser: turn it on [^]*ask your teacher or the school's IT\./);
           assert.ok(words.contrast >= 4.5, `contrast ${words.contrast.toFixed(2)}:1`);
         } finally {
           await close();
         }
       }));
  }

  for (const {what, form = 'site', setUp = () => {}, before, shows, says, skip} of CASES) {
    it(what, {skip}, async () => {
      const {site, context, close} = await servedCopy(form);
      try {
        setUp(site);
        const page = await context.newPage();
        await watchPolicy(page);
        await before?.(page);
        await page.goto(site.url);
        if (shows) {
          await waitForScreen(page, (text) => shows.test(spaced(text)));
        } else {
          await page.waitForFunction((source) => {
            const word = document.getElementById('not-started');
            return word && getComputedStyle(word).opacity === '1' &&
                new RegExp(source).test(word.textContent.replace(/\s+/g, ' '));
          }, {timeout: 10000, polling: 100}, says.source);
        }
      } finally {
        await close();
      }
    });
  }

  // The WebAssembly with no type, or as any binary file, and the manifest and icons as the
  // latter: the page compiles the WebAssembly from its bytes, having fetched it once.
  for (const wasmType of [null, 'application/octet-stream']) {
    it(`plays the site with its WebAssembly sent as ${
           wasmType ?? 'no type'}, fetching nothing twice`,
       async () => {
         const folder = tempFolder();
         cpSync(SITE, folder, {recursive: true});
         const site = await serveSite(folder);
         site.type = (path) => WASM.test(path) ? wasmType :
             /\.js$/.test(path)                ? 'text/javascript' :
             path.endsWith('.css')             ? 'text/css' :
             path === '/'                      ? 'text/html' :
                                                 'application/octet-stream';
         let page;
         try {
           page = await openDrill(browser, site.url);
           await controlled(page);
           await buildKept(page, workerOf(folder));
           const twice = site.sent.map(({path}) => path)
                             .filter((path, at, paths) => paths.indexOf(path) !== at);
           assert.deepEqual(twice.filter((path) => !['/', '/index.html'].includes(path)), []);
           // The page's own requests, the HTTP cache's answers among them: the server counts only
           // those the cache let through, and a server that lets nothing be cached would get them
           // all.
           if (page.requests) {
             const asked = page.requests.filter((url) => WASM.test(new URL(url).pathname));
             assert.equal(
                 asked.length, 1, `the page asked for its WebAssembly: ${asked.join(', ')}`);
           }
           await startSet(page, 10);
           await assertSound(page);
         } finally {
           await page?.closeAll();
           await site.close();
           rmSync(folder, {recursive: true, force: true});
         }
       });
  }

  // A school's site behind a sign-in: the page's own requests, its WebAssembly's and the worker's
  // among them, carry the learner's credentials, so that each file comes.
  it('plays and installs behind a sign-in',
     {skip: chromiumOnly('signing in needs the DevTools protocol')}, async () => {
       const folder = tempFolder();
       cpSync(SITE, folder, {recursive: true});
       const site = await serveSite(folder);
       site.signIn = {user: 'pupil', password: 'sums'};
       const context = await browser.createBrowserContext();
       const page = await context.newPage();
       try {
         await page.authenticate({username: 'pupil', password: 'sums'});
         await page.goto(site.url);
         await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
         await controlled(page);
         await buildKept(page, workerOf(folder));
         // The browser asks without them first, and again with them once refused.
         const served = new Set(site.sent.map(({path}) => path));
         assert.deepEqual(
             site.refused.filter((path) => !served.has(path)), [],
             'asked for without the learner\'s credentials, and not again with them');
         await startSet(page, 10);
       } finally {
         await context.close();
         await site.close();
         rmSync(folder, {recursive: true, force: true});
       }
     });
});

// What check.html tells IT of a server that sends the build's files wrong: each fault named, of the
// file it is in, a problem where the drill cannot play and a warning where it copes.
describe(`check.html names what its server sends wrong (${BROWSER})`, () => {
  const WASM = /^\/index\.[0-9a-f]{16}\.wasm$/;
  const CASES = [
    {
      what: 'a file changed on its way',
      setUp: (site) => site.corrupt = WASM,
      problems: [/^PROBLEM: index\.\w+\.wasm \(.*\): its bytes are not this build's/],
    },
    {
      what: 'a file missing',
      setUp: (site) => site.status = (path) => /^\/icon-192\.\w+\.png$/.test(path) ? 404 : 200,
      problems: [/^PROBLEM: icon-192\.\w+\.png: the server answered 404/],
    },
    {
      what: 'the WebAssembly sent with no type',
      setUp: (site) => site.type = (path) =>
          WASM.test(path) ? null : typeOfName(path === '/' ? 'index.html' : path),
      problems: [],
      warning:
          /^WARNING: index\.\w+\.wasm \(\d+ bytes, no type, .*\): sent as no type, not application\/wasm/,
    },
    {
      what: 'the drill\'s script mistyped under nosniff, which the browser refuses',
      setUp: (site) => {
        site.headers['X-Content-Type-Options'] = 'nosniff';
        site.type = (path) => /^\/index\.\w+\.js$/.test(path) ?
            'text/plain' :
            typeOfName(path === '/' ? 'index.html' : path);
      },
      problems: [
        /^PROBLEM: index\.\w+\.js \(.*\): sent as text\/plain with "X-Content-Type-Options: nosniff": the browser refuses to run it/
      ],
    },
  ];
  // The check's own page, served with every .js mistyped under nosniff: its script refused, its
  // words say what refuses it.
  it('says in its page why, where its own script is refused', async () => {
    const folder = tempFolder();
    cpSync(SITE, folder, {recursive: true});
    const site = await serveSite(folder);
    const context = await browser.createBrowserContext();
    try {
      site.headers['X-Content-Type-Options'] = 'nosniff';
      site.type = (path) =>
          path.endsWith('.js') ? 'text/plain' : typeOfName(path === '/' ? 'index.html' : path);
      const page = await context.newPage();
      await page.goto(`${site.url}check.html`);
      await sleep(1000);
      const shown =
          await page.evaluate(() => ({
                                words: document.getElementById('not-checked')?.innerText ?? null,
                                checked: document.getElementById('checked') !== null,
                              }));
      assert.equal(shown.checked, false, 'the check ran');
      assert.match(shown.words ?? '', /the check's script did not run: JavaScript is off/);
      assert.match(shown.words, /X-Content-Type-Options: nosniff/);
    } finally {
      await context.close();
      await site.close();
      rmSync(folder, {recursive: true, force: true});
    }
  });

  for (const {what, setUp, problems, warning} of CASES) {
    it(what, async () => {
      const folder = tempFolder();
      cpSync(SITE, folder, {recursive: true});
      const site = await serveSite(folder);
      const context = await browser.createBrowserContext();
      try {
        setUp(site);
        const page = await context.newPage();
        await watchPolicy(page);
        await page.goto(`${site.url}check.html`);
        await page.waitForFunction(
            () => document.getElementById('checked') !== null, {timeout: 10000, polling: 100});
        const lines =
            await page.$$eval('#report li', (items) => items.map((item) => item.textContent));
        const said = lines.filter((line) => line.startsWith('PROBLEM'));
        assert.equal(said.length, problems.length, lines.join('\n'));
        for (const pattern of [...problems, ...(warning ? [warning] : [])]) {
          assert.ok(
              lines.some((line) => pattern.test(line)), `${pattern} in:\n${lines.join('\n')}`);
        }
        assert.deepEqual(await policyViolations(page), [], 'the check broke its policy');
      } finally {
        await context.close();
        await site.close();
        rmSync(folder, {recursive: true, force: true});
      }
    });
  }
});
