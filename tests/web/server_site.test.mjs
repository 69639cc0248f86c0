// The site on a real web server as a school puts it up (servers.mjs): Debian's nginx, Apache,
// lighttpd or Caddy (ADDITION_DRILL_SERVER), started once for all the checks, over https from a
// host name with a certificate of the tests' own certificate authority, the site in folders beside
// a school's home page at /. In chromium and firefox-esr, each told to trust the authority and to
// find school.test on 127.0.0.1 (launchBrowser's trusted and loopback), which WebKit's driver
// cannot be told. Firefox, trusting it, takes the drill's Strict-Transport-Security and from then
// on every address of the host over https, as a learner's browser does, so the visits over plain
// http are made in a browser of their own that has never met the https site.

import assert from 'node:assert/strict';
import {chmodSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {request} from 'node:https';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';

import {typeOfName} from '../../platform/web/site/file_types.js';

import {
  BROWSER,
  launchBrowser,
  openDrill,
  policyViolations,
  screenLines,
  SITE_FILES,
  sleep,
  waitForLoggedPrompt,
  waitForScreen,
  watchPolicy
} from './drill_page.mjs';
import {FOLDERS, HOST, makeCertificates, MISTYPED, SCHOOL_POLICY, startServer} from './servers.mjs';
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
  update,
  upload,
  visit,
  workerOf
} from './site_copies.mjs';

const SERVER = process.env.ADDITION_DRILL_SERVER;
const DIR = process.env.ADDITION_DRILL_SERVER_DIR;
// The site's root, where the server's own user may read it: run as root, nginx's and Apache's
// workers are nobody, who may not reach into a checkout kept in a private folder (as root's home).
const ROOT = mkdtempSync(join(tmpdir(), 'addition-drill-root-'));
chmodSync(ROOT, 0o755);
const NOTES = 'A teacher\'s notes, beside the site.\n';
const HOME = `<!doctype html><title>The school</title><p>The school's home page.</p>
<script>document.title += ' (its own inline script ran)';</script>\n`;
// A cache of another app of the school's on the same origin.
const OTHER_APP = 'school-timetable-v2';

let server;
// The browser that visits over https, and the one for plain http, which never meets it.
let browser;
let plain;
let tls;
before(async () => {
  rmSync(DIR, {recursive: true, force: true});
  writeFileSync(join(ROOT, 'index.html'), HOME);
  for (const folder of FOLDERS) {
    cpSync(SITE_FILES, join(ROOT, `${folder}-files`), {recursive: true});
    makeSite(join(ROOT, `${folder}-files`), join(ROOT, folder));
  }
  writeFileSync(join(ROOT, 'drill', 'notes.txt'), NOTES);
  // An upload that left out the WebAssembly, which the fallback answers with the page.
  rmSync(join(
      ROOT, 'fallback',
      workerOf(join(ROOT, 'fallback')).files.find((name) => name.endsWith('.wasm'))));
  tls = makeCertificates(join(DIR, 'tls'));
  server = await startServer(SERVER, {dir: join(DIR, SERVER), root: ROOT, tls});
  browser =
      await launchBrowser({userDataDir: join(DIR, 'profile'), trusted: tls, loopback: [HOST]});
  plain = await launchBrowser({userDataDir: join(DIR, 'plain-profile'), loopback: [HOST]});
});
after(async () => {
  await browser?.close();
  await plain?.close();
  await server?.stop();
  rmSync(ROOT, {recursive: true, force: true});
});

// The browser for https or plain http, and the folder's address in it.
const over = (http) => http ? {browser: plain, base: server.httpUrl} : {browser, base: server.url};

// A page of the folder, opened in a context of its own, the drill at its prompt.
const open = (folder, {http = false} = {}) => {
  const {browser, base} = over(http);
  return openDrill(browser, `${base}${folder}/`);
};

// The page reported no error and kept its policy; it closes.
async function closeSound(page) {
  try {
    assert.deepEqual(page.errors, [], 'the page reported errors');
    assert.deepEqual(await policyViolations(page), [], 'the page broke its policy');
  } finally {
    await page.closeAll();
  }
}

// A file as the server sends it: its status and headers, and its body.
const askFor = (path, headers = {}) => new Promise((resolve, reject) => {
  const asking = request(
      {
        host: '127.0.0.1',
        port: server.port,
        servername: HOST,
        path,
        ca: readFileSync(tls.ca),
        headers: {'Host': `${HOST}:${server.port}`, ...headers},
      },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({
                             headers: {status: response.statusCode, ...response.headers},
                             body: Buffer.concat(chunks),
                           }));
      });
  asking.on('error', reject);
  asking.end();
});

// A file's headers as the server sends them, asked for as a browser asks, compression accepted.
const headersOf = async (path) =>
    (await askFor(path, {'Accept-Encoding': 'gzip, deflate, br'})).headers;

// A file's body as the server sends it now.
const bodyOf = async (path) => (await askFor(path)).body;

// The visit after the new build is up fetches it whole beside the page; the one after plays it,
// every file from it.
async function takesNewBuild(page, served) {
  await visit(page);
  await buildKept(page, workerOf(served));
  await visit(page);
  await waitForScreen(page, (text) => text.includes(GREETING.to));
  const {files} = workerOf(served);
  assertServed(await asServed(page, files), built(served, files), 'the new build');
}

// Until the server sends the folder's sw.js as uploaded: lighttpd takes a file's change for up to
// a second after it, as it keeps what it read of a file for that long.
async function uploaded(folder) {
  const bytes = readFileSync(join(ROOT, folder, 'sw.js'));
  const deadline = Date.now() + 5000;
  while (!(await bodyOf(`/${folder}/sw.js`)).equals(bytes)) {
    assert.ok(Date.now() < deadline, `${SERVER} never sent the new sw.js`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe(
    `the site on ${SERVER} (${BROWSER})`,
    {skip: BROWSER === 'webkit' && 'WebKit\'s driver cannot be told to trust the tests\' server'},
    () => {
      it('is set up as doc/web.md tells IT, word for word', () => {
        const doc = readFileSync(new URL('../../doc/web.md', import.meta.url), 'utf8');
        const conf = readFileSync(
            new URL(`../../platform/web/site/servers/${SERVER}.conf`, import.meta.url), 'utf8');
        const quoted = conf.trimEnd().split('\n').map((line) => line && `    ${line}`).join('\n');
        assert.ok(
            doc.includes(quoted), `doc/web.md quotes platform/web/site/servers/${SERVER}.conf`);
      });

      it('plays, installs within its folder, plays offline, and serves what is beside it',
         async () => {
           const home = await browser.newPage();
           await home.goto(server.url);
           assert.match(await home.title(), /its own inline script ran/);
           await home.evaluate((name) => caches.open(name), OTHER_APP);
           // Beside the home page, where the worker could reach its page and its caches.
           const page = await openDrill(browser, `${server.url}drill/`, {}, {beside: home});
           try {
             await controlled(page);
             const where = await page.evaluate(
                 async () => ({
                   secure: isSecureContext,
                   scope: (await navigator.serviceWorker.getRegistration()).scope,
                   notes: await (await fetch('notes.txt')).text(),
                 }));
             assert.deepEqual(where, {secure: true, scope: `${server.url}drill/`, notes: NOTES});
             // The home page beside it is not the worker's.
             await home.reload();
             assert.equal(await home.evaluate(() => navigator.serviceWorker.controller), null);
             // Visits, and then one with the network gone.
             for (let again = 0; again < 4; ++again) {
               await visit(page);
             }
             await page.setOfflineMode(true);
             await visit(page);
             await page.setOfflineMode(false);
             const {build, files} = workerOf(join(ROOT, 'drill'));
             assert.deepEqual(await kept(page), {
               [`addition-drill /drill/ ${build}`]: files.map((file) => `/drill/${file}`).sort()
             });
             const records = await page.evaluate(
                 async () =>
                     (await (await caches.open('addition-drill /drill/ pages')).keys()).length);
             // The page open and the one before it, at most, and the newest build's mark and page.
             assert.ok(records <= 4, `${records} records of pages`);
             assert.ok(
                 (await home.evaluate(() => caches.keys())).includes(OTHER_APP),
                 'the other app\'s cache');
           } finally {
             await home.close();
             await closeSound(page);
           }
         });

      it('sends the types and headers IT is told to set, on the site\'s folder only', async () => {
        const {files} = workerOf(join(ROOT, 'drill'));
        const wrong = [];
        for (const file of ['', 'sw.js', ...files]) {
          const headers = await headersOf(`/drill/${file}`);
          const type = typeOfName(file || 'index.html');
          const caching = ['', 'index.html', 'sw.js'].includes(file) ?
              'no-cache' :
              'public, max-age=31536000, immutable';
          const expected = {
            'status': 200,
            'type': type,
            'cache-control': caching,
            'x-content-type-options': 'nosniff',
            'referrer-policy': 'no-referrer',
            'content-security-policy': 'frame-ancestors \'none\'',
            'strict-transport-security': 'max-age=31536000',
          };
          const got = {
            'status': headers.status,
            'type': (headers['content-type'] ?? '').split(';')[0],
            'cache-control': headers['cache-control'],
            'x-content-type-options': headers['x-content-type-options'],
            'referrer-policy': headers['referrer-policy'],
            'content-security-policy': headers['content-security-policy'],
            'strict-transport-security': headers['strict-transport-security'],
          };
          if (JSON.stringify(got) !== JSON.stringify(expected) || !headers['permissions-policy']) {
            wrong.push({file, got});
          }
        }
        assert.deepEqual(wrong, []);
        const home = await headersOf('/');
        assert.equal(home['x-content-type-options'], undefined, 'on the home page');
        assert.equal(home['content-security-policy'], undefined, 'on the home page');
        assert.equal(home['strict-transport-security'], undefined, 'on the home page');
      });

      // The two files asked for again at each visit cost a 304 while they are unchanged, as a
      // browser asks, compression accepted, with the ETag alone (as check.html asks) or with
      // Last-Modified beside it: the server's validator of the file as sent matches. Without the
      // snippet, Apache's compression sends an ETag that no revalidation matches, which
      // check.html warns of.
      it('answers a visit\'s revalidation of the page and sw.js with 304', async () => {
        const answered = {};
        const expected = {};
        for (const [folder, ways] of [['drill', ['ETag', 'both']], ['cached', ['ETag']]]) {
          for (const file of ['', 'index.html', 'sw.js']) {
            const path = `/${folder}/${file}`;
            const first = await headersOf(path);
            for (const way of ways) {
              const conditions = {
                'If-None-Match': first.etag,
                ...(way === 'both' && {'If-Modified-Since': first['last-modified']}),
              };
              const again =
                  await askFor(path, {'Accept-Encoding': 'gzip, deflate, br', ...conditions});
              answered[`${path} by ${way}`] = again.headers.status;
              expected[`${path} by ${way}`] =
                  folder === 'cached' && SERVER === 'apache' ? 200 : 304;
            }
          }
        }
        assert.deepEqual(answered, expected);
      });

      for (const folder of ['drill', 'moved', 'cached']) {
        const what = {
          drill: 'as IT is told to serve it',
          moved: 'with index.html redirected to the folder (301)',
          cached: 'with every file, index.html and sw.js too, cached for a year',
        }[folder];
        it(`takes a new build within two visits of its upload, ${what}`, async () => {
          const served = join(ROOT, folder);
          if (folder === 'moved') {
            const moved = await headersOf('/moved/index.html');
            assert.equal(moved.status, 301);
          }
          const page = await open(folder);
          try {
            await controlled(page);
            // Visits through the worker, which a kept redirect would break.
            await visit(page);
            await visit(page);
            rebuild(served, GREETING.file, GREETING.from, GREETING.to);
            await uploaded(folder);
            await takesNewBuild(page, served);
          } finally {
            await closeSound(page);
          }
        });
      }

      // Without a worker, the browser's HTTP cache alone keeps the files: with each kept a year, a
      // reload asks the server again for the page only, whose new build must name files of its own.
      it('plays a new build whole at a reload over plain http, every file cached for a year',
         async () => {
           const served = join(ROOT, 'cached');
           const page = await open('cached', {http: true});
           try {
             await visit(page);
             // The servers tell a file's change by its time to the second: an upload within the
             // visit's second could pass for the page the browser has.
             await sleep(1100);
             rebuild(served, 'index.js', '(Inactive ', '(inactive ');
             await uploaded('cached');
             await visit(page);
             const {files} = workerOf(served);
             assertServed(await asServed(page, files), built(served, files), 'the new build');
           } finally {
             await closeSound(page);
           }
         });

      it('plays a whole build through an upload with sw.js first and index.html last, then the new one',
         async () => {
           const served = join(ROOT, 'upload');
           const page = await open('upload');
           try {
             await controlled(page);
             const old = workerOf(served);
             const oldFiles = built(served, old.files);
             rebuild(served, GREETING.file, GREETING.from, GREETING.to, {upload: false});
             const uploading = upload(served, {order: 'sw.js first'});
             await uploaded('upload');
             assert.equal(await update(page), 'redundant', 'the new build half there');
             await visit(page);
             assertServed(await asServed(page, old.files), oldFiles, 'the build kept');
             uploading.finish();
             await takesNewBuild(page, served);
           } finally {
             await closeSound(page);
           }
         });

      // What IT reads in check.html on each folder: none but the one it is told to set up is
      // without fault, and each fault is named. Apache's own defaults compress the page and sw.js
      // with an ETag that no revalidation matches, which the snippet mends.
      const WHOLE_AT_EACH_VISIT = SERVER !== 'apache' ? [] : [
        /^WARNING: index\.html: a revalidation .* is answered 200, not 304/,
        /^WARNING: sw\.js: a revalidation .* is answered 200, not 304/,
      ];
      // The security headers the check asks for on a folder without the snippet, by name, in its
      // order: Strict-Transport-Security only over https, where a browser takes it.
      const toSet = (...names) =>
          new RegExp(`^WARNING: security headers to set on the drill's folder: ${
              names.map((name) => `${name}: [^;]+`).join('; ')}\\.$`);
      const SECURITY = ['Referrer-Policy', 'Content-Security-Policy', 'Permissions-Policy'];
      // The fallback's page in place of the WebAssembly it lacks.
      const FALLBACK = new RegExp(
          '^PROBLEM: index\\.\\w+\\.wasm \\(\\d+ bytes, text/html, .*\\): the server answered ' +
          'with a page of its own \\(text/html\\) in its place: the file is not there; ' +
          'upload every file');
      // A file sent as text/plain under nosniff, as the check names it, and what the browser does.
      const refused = (file, does) => new RegExp(
          `^PROBLEM: ${file} \\(\\d+ bytes, text/plain, .*\\): sent as text/plain with ` +
          `"X-Content-Type-Options: nosniff": the browser refuses to ${does}`);
      // What plain http from a host name costs, in every folder.
      const OVER_HTTP = [
        /^WARNING: not a secure context \(plain http from a host name\)/,
        /^WARNING: this browser keeps no service worker here/,
      ];
      const CHECKS = [
        {
          folder: 'drill',
          problems: [],
          warnings: [],
          oks: [/^OK: the security headers are set\.$/]
        },
        {folder: 'moved', problems: [], warnings: [/^WARNING: index\.html .*redirected to/]},
        {
          folder: 'cached',
          problems: [],
          warnings: [
            /^WARNING: sw\.js is sent with "Cache-Control: public, max-age=31536000, immutable"/,
            /^WARNING: index\.html .*kept long by browsers/,
            toSet('X-Content-Type-Options', ...SECURITY, 'Strict-Transport-Security'),
            ...WHOLE_AT_EACH_VISIT,
          ],
        },
        {
          folder: 'policy',
          problems: [
            /^PROBLEM: this browser refuses WebAssembly here/,
            /^PROBLEM: the server sends the policy "default-src 'self'", which refuses/,
          ],
          warnings: [
            toSet('X-Content-Type-Options', ...SECURITY, 'Strict-Transport-Security'),
            ...WHOLE_AT_EACH_VISIT,
          ],
        },
        {
          folder: 'nosniff',
          problems: [
            refused(
                MISTYPED.nosniff,
                'run it, so the drill never starts; send it as text/javascript\\.$'),
          ],
          warnings: [toSet(...SECURITY, 'Strict-Transport-Security'), ...WHOLE_AT_EACH_VISIT],
        },
        {
          folder: 'unstyled',
          problems: [
            refused(
                MISTYPED.unstyled,
                'apply it, so the drill\'s screen is laid out without it and cannot be read; ' +
                    'send it as text/css\\.$'),
          ],
          warnings: [toSet(...SECURITY, 'Strict-Transport-Security'), ...WHOLE_AT_EACH_VISIT],
        },
        {
          folder: 'fallback',
          problems: [FALLBACK],
          warnings: [
            toSet('X-Content-Type-Options', ...SECURITY, 'Strict-Transport-Security'),
            ...WHOLE_AT_EACH_VISIT,
          ],
        },
        {
          folder: 'drill',
          http: true,
          problems: [],
          warnings: [
            ...OVER_HTTP,
          ],
          oks: [/^OK: the security headers are set\.$/],
        },
        {
          folder: 'fallback',
          http: true,
          problems: [FALLBACK],
          warnings: [
            ...OVER_HTTP,
            toSet('X-Content-Type-Options', ...SECURITY),
            ...WHOLE_AT_EACH_VISIT,
          ],
        },
        {
          folder: 'cached',
          http: true,
          problems: [],
          warnings: [
            ...OVER_HTTP,
            /^WARNING: sw\.js is sent with "Cache-Control: public, max-age=31536000, immutable"/,
            /^WARNING: index\.html .*kept long by browsers/,
            toSet('X-Content-Type-Options', ...SECURITY),
            ...WHOLE_AT_EACH_VISIT,
          ],
        },
      ];
      for (const {folder, http = false, problems, warnings, oks = []} of CHECKS) {
        const how = http ? 'over plain http' : 'as it is served';
        it(`check.html reports ${folder}/ ${how}`, async () => {
          const {browser, base} = over(http);
          const context = await browser.createBrowserContext();
          try {
            const page = await context.newPage();
            await watchPolicy(page);
            await page.goto(`${base}${folder}/check.html`);
            await page.waitForSelector('#checked', {timeout: 10000});
            const lines =
                await page.$$eval('#report li', (items) => items.map((item) => item.textContent));
            // Beside the faults made here, a server's own defaults may send a type other than
            // the build's (nginx's and Apache's the manifest as another), which the check names
            // too, as a file the drill copes with.
            const matching = (kind, patterns) => {
              const said = lines.filter(
                  (line) => line.startsWith(kind) &&
                      !/^WARNING: [^:]+: sent as [^,]+, not [^ ]+ \(the drill copes/.test(line));
              assert.equal(said.length, patterns.length, `${kind} in:\n${lines.join('\n')}`);
              for (const pattern of patterns) {
                assert.ok(
                    said.some((line) => pattern.test(line)), `${pattern} in:\n${lines.join('\n')}`);
              }
            };
            matching('PROBLEM', problems);
            matching('WARNING', warnings);
            for (const pattern of oks) {
              assert.ok(
                  lines.some((line) => pattern.test(line)), `${pattern} in:\n${lines.join('\n')}`);
            }
            const {files} = workerOf(join(ROOT, folder));
            // Over plain http the browser has no digest to compare the files' bytes with.
            assert.ok(
                http ||
                    lines.filter(
                             (line) =>
                                 line.startsWith('OK: ') && line.includes('the build\'s own bytes'))
                            .length >= files.length - (problems.length + warnings.length),
                lines.join('\n'));
            if (folder !== 'policy') {
              assert.deepEqual(await policyViolations(page), [], 'the check broke its policy');
            }
          } finally {
            await context.close();
          }
        });
      }

      it('says why it cannot start under a school-wide policy header', async () => {
        assert.equal((await headersOf('/policy/'))['content-security-policy'], SCHOOL_POLICY);
        const context = await browser.createBrowserContext();
        try {
          const page = await context.newPage();
          await page.goto(`${server.url}policy/`);
          await waitForScreen(
              page,
              (text) => /refused to run its WebAssembly[^]*'wasm-unsafe-eval'/.test(
                  text.replace(/\s+/g, ' ')));
        } finally {
          await context.close();
        }
      });

      // What check.html calls a problem on the folders with a file mistyped under nosniff, in the
      // browser itself: its script refused, the drill never starts and its page says so; its style
      // sheet refused, it starts, its console measured a character wide, the prompt unreadable.
      // The browser's refusal, in its own words: chromium's is a message of its console, firefox's
      // an error of the page, the same for a script as for a style sheet.
      const FIREFOX_REFUSAL = new RegExp(
          '^The resource from “.*” was blocked due to MIME type \\(“text/plain”\\) mismatch ' +
          '\\(X-Content-Type-Options: nosniff\\)');
      const REFUSED = [
        {
          folder: 'nosniff',
          what: 'never starts, and says so, with its script',
          refusal: {
            chromium: /^Refused to execute script .*\('text\/plain'\) is not executable/,
            firefox: FIREFOX_REFUSAL,
          },
          shows: (page) => page.waitForFunction(
              () => {
                const word = document.getElementById('not-started');
                return word && getComputedStyle(word).opacity === '1' &&
                    /If this stays, the drill did not start in this browser\.[^]*check\.html/.test(
                        word.textContent.replace(/\s+/g, ' '));
              },
              {timeout: 10000, polling: 100}),
        },
        {
          folder: 'unstyled',
          what: 'starts with a screen that cannot be read, with its style sheet',
          refusal: {
            chromium: /^Refused to apply style .*\('text\/plain'\) is not a supported stylesheet/,
            firefox: FIREFOX_REFUSAL,
          },
          shows: async (page) => {
            await waitForLoggedPrompt(page);
            const lines = await screenLines(page);
            assert.ok(Math.max(...lines.map((line) => line.length)) <= 1, lines.join('\n'));
          },
        },
      ];
      for (const {folder, what, refusal, shows} of REFUSED) {
        it(`${what} sent as text/plain under nosniff`, async () => {
          const file = new RegExp(`^${MISTYPED[folder]}$`);
          const name = workerOf(join(ROOT, folder)).files.find((name) => file.test(name));
          const sent = await headersOf(`/${folder}/${name}`);
          assert.deepEqual(
              [sent['content-type'], sent['x-content-type-options']], ['text/plain', 'nosniff']);
          const context = await browser.createBrowserContext();
          try {
            const page = await context.newPage();
            const said = [];
            page.on('console', (message) => said.push(message.text()));
            page.on('pageerror', (error) => said.push(error.message));
            await page.goto(`${server.url}${folder}/`);
            await shows(page);
            assert.ok(
                said.some((text) => refusal[BROWSER].test(text) && text.includes(name)),
                said.join('\n'));
          } finally {
            await context.close();
          }
        });
      }

      it('plays over plain http from a host name, with no worker: not a secure context',
         async () => {
           const page = await open('drill', {http: true});
           try {
             assert.deepEqual(
                 await page.evaluate(() => ({
                                       secure: isSecureContext,
                                       worker: 'serviceWorker' in navigator,
                                     })),
                 {secure: false, worker: false});
           } finally {
             await closeSound(page);
           }
         });
    });
