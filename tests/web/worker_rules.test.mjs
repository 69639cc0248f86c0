// The service worker's choices under node, over a cache storage and a server of the tests' own:
// which build a page gets, what is kept and what goes, and what an install keeps from a server
// that redirects, mislabels, answers errors or has another build's files.

import assert from 'node:assert/strict';
import {createHash, webcrypto} from 'node:crypto';
import {describe, it} from 'node:test';

// The worker checks a file's bytes with the browser's crypto, which node 18 (Debian 12's) has
// only by import.
globalThis.crypto ??= webcrypto;

import {workerRules} from '../../platform/web/site/worker_rules.js';

const SCOPE = 'https://school.example/drill/';
const sha256 = (text) => createHash('sha256').update(text).digest('hex');

// A build: its name and its files' bytes, and the list its sw.js carries.
function makeBuild(name, texts) {
  const files = Object.entries(texts).map(([file, text]) => [file, sha256(text), `type/${file}`]);
  return {name, texts, files};
}
const A = makeBuild('a', {'index.html': 'page a', 'index.aaaa.js': 'script a'});
const B = makeBuild('b', {'index.html': 'page b', 'index.bbbb.js': 'script b'});

// The browser's cache storage as the worker sees it: a response kept as it was put, its redirect
// flag with it, as a browser keeps it. refuse(url) says which puts fail, as a full storage's do;
// hold(url) which never end, as a browser's that quits midway.
function fakeCaches() {
  const store = new Map();
  const open = (name) => {
    if (!store.has(name)) {
      store.set(name, new Map());
    }
    const cache = store.get(name);
    const key = (request) => String(request?.url ?? request);
    return {
      async put(request, response) {
        if (storage.refuse(key(request))) {
          throw new DOMException('the storage is full', 'QuotaExceededError');
        }
        if (storage.hold(key(request))) {
          await new Promise(() => {});
        }
        cache.set(key(request), {
          bytes: Buffer.from(await response.arrayBuffer()),
          headers: [...response.headers],
          redirected: response.redirected,
        });
      },
      async match(request) {
        const kept = cache.get(key(request));
        if (!kept) {
          return undefined;
        }
        const response = new Response(kept.bytes, {headers: kept.headers});
        Object.defineProperty(response, 'redirected', {value: kept.redirected});
        return response;
      },
      keys: async () => [...cache.keys()].map((url) => new Request(url)),
      delete: async (request) => cache.delete(key(request)),
    };
  };
  const storage = {
    store,
    refuse: () => false,
    hold: () => false,
    match: async (request, {cacheName}) =>
        store.has(cacheName) ? open(cacheName).match(request) : undefined,
    has: async (name) => store.has(name),
    open: async (name) => open(name),
    keys: async () => [...store.keys()],
    delete: async (name) => store.delete(name),
    // What a build's cache holds: each file's name and bytes, the marks left out.
    files(name) {
      const files = {};
      for (const [url, {bytes}] of store.get(name) ?? []) {
        const file = url.slice(SCOPE.length);
        if (!file.startsWith('.')) {
          files[file] = bytes.toString();
        }
      }
      return files;
    },
  };
  return storage;
}

// A server of the site's files, with the browser's HTTP cache before it: answer(file) may give
// {status}, {text} of other bytes, or {redirected: true}. Each request reaching the server is
// counted, with its cache mode. The HTTP cache keeps each file's text, or an error's {status} as
// a server's max-age keeps it, and the caching (Cache-Control) the server sent it with; a request
// only-if-cached is answered from it alone, or fails as a browser's does.
function fakeServer(texts) {
  const server = {
    texts: {...texts},
    answer: () => ({}),
    caching: '',
    httpCache: new Map(),
    cachedWith: new Map(),
    requests: [],
    fetch: async (request) => {
      const file = request.url.slice(SCOPE.length);
      if (['default', 'only-if-cached'].includes(request.cache) && server.httpCache.has(file)) {
        const kept = server.httpCache.get(file);
        const headers = {'Cache-Control': server.cachedWith.get(file) ?? ''};
        return typeof kept === 'string' ? new Response(kept, {headers}) :
                                          new Response('', {status: kept.status});
      }
      if (request.cache === 'only-if-cached') {
        throw new TypeError('not in the HTTP cache');
      }
      server.requests.push(`${file} ${request.cache}`);
      const {status = 200, text = server.texts[file], redirected = false} = server.answer(file);
      if (status !== 200 || text === undefined) {
        return new Response('', {status: text === undefined ? 404 : status});
      }
      const response = new Response(text, {
        headers: {'Content-Type': 'application/octet-stream', 'Cache-Control': server.caching},
      });
      Object.defineProperty(response, 'redirected', {value: redirected});
      server.httpCache.set(file, text);
      server.cachedWith.set(file, server.caching);
      return response;
    },
  };
  return server;
}

// A worker of a build on a shared cache storage and server, with the pages open; updates counts
// its asks for the registration's update.
function worker(build, {caches, server, open = new Set(), updates = []}) {
  return workerRules({
    caches,
    fetch: server.fetch,
    openPages: async () => open,
    scope: SCOPE,
    build: build.name,
    files: build.files,
    update: async () => updates.push('update'),
  });
}

// A request of a page, answered: the file's bytes as text, or null when left to the server.
// Build A installed and active, then build B's files uploaded beside A's, before B's install.
async function uploadedOverA() {
  const caches = fakeCaches();
  const server = fakeServer(A.texts);
  const before = worker(A, {caches, server});
  await before.install();
  await before.activate();
  server.texts = {...A.texts, ...B.texts};
  return {caches, server, before};
}

async function ask(rules, file, {navigate = false, clientId = '', resultingClientId = ''} = {}) {
  const after = [];
  const response = await rules.respond(
      {url: SCOPE + file, mode: navigate ? 'navigate' : 'cors', clientId, resultingClientId},
      (promise) => after.push(promise));
  await Promise.all(after);
  return response && response.text();
}

describe('the service worker\'s install', () => {
  it('keeps each file as a plain copy with the build\'s type, whatever the server sent',
     async () => {
       const caches = fakeCaches();
       const server = fakeServer(A.texts);
       server.answer = () => ({redirected: true});
       const rules = worker(A, {caches, server});
       await rules.install();
       assert.deepEqual(caches.files(rules.CACHE), A.texts);
       for (const [file, , type] of A.files) {
         const kept = await (await caches.open(rules.CACHE)).match(SCOPE + file);
         assert.equal(kept.redirected, false, `${file} kept as redirected`);
         assert.equal(kept.headers.get('Content-Type'), type);
       }
     });

  it('takes the files named by their content from the HTTP cache, and index.html from the server',
     async () => {
       const caches = fakeCaches();
       const server = fakeServer(A.texts);
       // The page's own visit fetched them first.
       for (const [file, text] of Object.entries(A.texts)) {
         server.httpCache.set(file, text);
       }
       await worker(A, {caches, server}).install();
       assert.deepEqual(server.requests, ['index.html no-cache']);
     });

  it('asks past the HTTP cache for a file whose copy there is not the build\'s', async () => {
    const caches = fakeCaches();
    const server = fakeServer(A.texts);
    server.httpCache.set('index.aaaa.js', 'script of a proxy\'s own');
    const rules = worker(A, {caches, server});
    await rules.install();
    assert.deepEqual(caches.files(rules.CACHE), A.texts);
    assert.ok(server.requests.includes('index.aaaa.js reload'), server.requests.join());
  });

  // Each a server that cannot give the build whole, or a storage that cannot keep it: the install
  // fails, saying which file and why, keeps nothing of the new build, and the build kept before is
  // the newest still, whole; the next try, once the server has the build, keeps it.
  const FAILURES = [
    {
      why: 'a file missing (404)',
      answer: (file) => file === 'index.bbbb.js' ? {status: 404} : {},
      said: /^index\.bbbb\.js: the server answered 404$/,
    },
    {
      why: 'a file unavailable (503)',
      answer: (file) => file !== 'index.html' ? {status: 503} : {},
      said: /: the server answered 503$/,
    },
    {
      why: 'index.html of the build before (sw.js uploaded first)',
      answer: (file) => file === 'index.html' ? {text: A.texts['index.html']} : {},
      said: /^index\.html: its bytes are not this build's$/,
    },
    {
      why: 'a file of another build',
      answer: (file) => file === 'index.bbbb.js' ? {text: 'script c'} : {},
      said: /^index\.bbbb\.js: its bytes are not this build's$/,
    },
    {
      // Past the first file put: what was put goes with the failed build, and only it.
      why: 'the storage full midway',
      refuse: (url) => url.endsWith('/index.bbbb.js'),
      said: /^the storage is full$/,
    },
  ];
  for (const {why, answer = () => ({}), refuse = () => false, said} of FAILURES) {
    it(`fails, keeping the build before, with ${why}; the next try keeps the build`, async () => {
      const {caches, server, before} = await uploadedOverA();
      server.answer = answer;
      server.httpCache.clear();
      caches.refuse = refuse;
      const rules = worker(B, {caches, server});
      await assert.rejects(rules.install(), ({message}) => said.test(message));
      assert.deepEqual(await caches.keys(), [before.CACHE, before.PAGES]);
      assert.deepEqual(caches.files(before.CACHE), A.texts);
      assert.equal(await ask(rules, '', {navigate: true, resultingClientId: 'p1'}), 'page a');

      server.answer = () => ({});
      caches.refuse = () => false;
      await worker(B, {caches, server}).install();
      assert.deepEqual(caches.files(rules.CACHE), B.texts);
      assert.equal(await ask(rules, '', {navigate: true, resultingClientId: 'p2'}), 'page b');
    });
  }

  // A 404 met during an upload, kept by the browser for the server's max-age, must not keep the
  // build out for as long.
  it('asks past the HTTP cache after an error answer kept there', async () => {
    const caches = fakeCaches();
    const server = fakeServer(A.texts);
    server.httpCache.set('index.aaaa.js', {status: 404});
    const rules = worker(A, {caches, server});
    await rules.install();
    assert.deepEqual(caches.files(rules.CACHE), A.texts);
    assert.ok(server.requests.includes('index.aaaa.js reload'), server.requests.join());
  });

  // A browser that quits during the install leaves what it put: the build is not whole, so the
  // install tried again as the browser starts again puts every file, and no page opens on the
  // part put.
  it('takes a build for whole only once every file is in', async () => {
    const {caches, server} = await uploadedOverA();
    caches.hold = (url) => url.endsWith('/index.bbbb.js');
    worker(B, {caches, server}).install();
    await new Promise((resolve) => setTimeout(resolve, 50));
    caches.hold = () => false;
    const retried = worker(B, {caches, server});
    await retried.install();
    assert.equal(await ask(retried, '', {navigate: true, resultingClientId: 'p2'}), 'page b');
    assert.equal(await ask(retried, 'index.bbbb.js', {clientId: 'p2'}), 'script b');
  });

  it('fails when the server never answers, keeping the build before', async () => {
    const caches = fakeCaches();
    const server = fakeServer(A.texts);
    const before = worker(A, {caches, server});
    await before.install();
    const rules = worker(B, {caches, server: {fetch: () => Promise.reject(new TypeError('gone'))}});
    await assert.rejects(rules.install());
    assert.deepEqual(await caches.keys(), [before.CACHE, before.PAGES]);
  });

  it('keeps a build kept whole before as it is, asking the server for nothing', async () => {
    const caches = fakeCaches();
    const server = fakeServer(A.texts);
    await worker(A, {caches, server}).install();
    server.requests = [];
    await worker(B, {caches, server: fakeServer(B.texts)}).install();
    await worker(A, {caches, server}).install();
    assert.deepEqual(server.requests, []);
    assert.equal(await ask(worker(A, {caches, server}), '', {navigate: true}), 'page a');
  });
});

describe('the service worker\'s answers', () => {
  // A site with build A kept and a page p1 open on it, then build B kept.
  async function twoBuilds(caches = fakeCaches()) {
    const open = new Set(['p1']);
    const server = fakeServer(A.texts);
    const a = worker(A, {caches, server, open});
    await a.install();
    await a.activate();
    assert.equal(await ask(a, '', {navigate: true, resultingClientId: 'p1'}), 'page a');
    server.texts = {...A.texts, ...B.texts};
    const b = worker(B, {caches, server, open});
    await b.install();
    return {caches, open, a, b};
  }

  it('opens a page on the newest build, and answers an open page from its own', async () => {
    const {open, a} = await twoBuilds();
    // The older worker still answers, until its last page closes.
    assert.equal(await ask(a, '', {navigate: true, resultingClientId: 'p2'}), 'page b');
    open.add('p2');
    assert.equal(await ask(a, 'index.bbbb.js', {clientId: 'p2'}), 'script b');
    assert.equal(await ask(a, 'index.aaaa.js', {clientId: 'p1'}), 'script a');
    // A page with no record is served from the newest, which it opened with.
    assert.equal(await ask(a, 'index.bbbb.js', {clientId: 'unknown'}), 'script b');
  });

  it('deletes a build once its last page has closed, never the newest', async () => {
    const {caches, open, b} = await twoBuilds();
    await b.activate();
    assert.ok(await caches.has(worker(A, {caches, server: {}}).CACHE), 'build a, page p1 open');
    open.delete('p1');
    await b.tidy();
    assert.deepEqual((await caches.keys()).sort(), [b.CACHE, b.PAGES].sort());
  });

  it('keeps other sites\' caches on the origin, another copy of the drill\'s among them',
     async () => {
       const caches = fakeCaches();
       const next = fakeServer(A.texts);
       const other = workerRules({
         caches,
         fetch: (request) => next.fetch(new Request(request.url.replace('-next/', '/'), request)),
         openPages: async () => new Set(),
         scope: 'https://school.example/drill-next/',
         build: 'next',
         files: A.files,
       });
       await other.install();
       await caches.open('another-app-v3');
       const {b} = await twoBuilds(caches);
       await b.tidy();
       const names = await caches.keys();
       assert.ok(names.includes('another-app-v3'), names.join());
       assert.ok(names.includes(other.CACHE), names.join());
     });

  it('keeps records of open pages only, however many pages have come and gone', async () => {
    const caches = fakeCaches();
    const open = new Set();
    const rules = worker(A, {caches, server: fakeServer(A.texts), open});
    await rules.install();
    for (let page = 0; page < 200; ++page) {
      await ask(rules, '', {navigate: true, resultingClientId: `p${page}`});
      open.add(`p${page}`);
      open.delete(`p${page - 2}`);
    }
    // The two open as the last opened, that one, and the newest build's mark and its page.
    assert.equal((await (await caches.open(rules.PAGES)).keys()).length, 5);
  });

  it('leaves to the server what the build lacks (a file beside it), and other folders alone',
     async () => {
       const caches = fakeCaches();
       const rules = worker(A, {caches, server: fakeServer(A.texts)});
       await rules.install();
       assert.equal(await ask(rules, 'notes.txt', {navigate: true, resultingClientId: 'p1'}), null);
       assert.equal(await ask(rules, 'notes.txt', {clientId: 'p1'}), null);
       assert.equal(await ask(rules, '.whole'), null);
       for (const url
                of ['https://school.example/', 'https://school.example/drill-next/index.html',
                    'https://elsewhere.example/drill/']) {
         assert.equal(rules.siteFile(url), null, url);
       }
       assert.equal(rules.siteFile(SCOPE), 'index.html');
       // A request that asks for no stored copy is the server's, as check.html's are.
       assert.ok(rules.answers({url: `${SCOPE}index.html`}));
       assert.ok(!rules.answers({url: `${SCOPE}index.html`, cache: 'no-store'}));
       assert.ok(!rules.answers({url: `${SCOPE}index.html`, method: 'POST'}));
       assert.equal(rules.siteFile(`${SCOPE}index.html?from=home`), 'index.html');
       assert.equal(await ask(rules, 'index.html?from=home', {clientId: 'p1'}), 'page a');
     });

  it('leaves a page\'s opening to the server before any build is kept', async () => {
    const caches = fakeCaches();
    const rules = worker(A, {caches, server: fakeServer(A.texts)});
    assert.equal(await ask(rules, '', {navigate: true, resultingClientId: 'p1'}), null);
    assert.ok(!(await caches.has(rules.CACHE)), 'an empty cache made');
  });
});

// The worker's own look at a visit, beside the browser's: sw.js fetched past the HTTP cache only
// where the copy there is marked immutable, which firefox then trusts over the server, and the
// update asked for only where what came differs, from the HTTP cache then holding it.
describe('the service worker\'s look for a newer build', () => {
  const YEAR = 'public, max-age=31536000, immutable';
  const CASES = [
    {what: 'kept immutable, a new build up', caching: YEAR, asked: ['sw.js reload'], updated: true},
    {what: 'kept immutable, the same build up', caching: YEAR, same: true, asked: ['sw.js reload']},
    {
      what: 'kept immutable, the server mid-deploy',
      caching: YEAR,
      answer: {status: 503},
      asked: ['sw.js reload'],
    },
    {what: 'kept with no-cache', caching: 'no-cache', asked: []},
    {what: 'kept immutable beside no-cache', caching: `${YEAR}, no-cache`, asked: []},
    {what: 'kept a year, not immutable', caching: 'public, max-age=31536000', asked: []},
    {what: 'kept with no caching sent', caching: '', asked: []},
    {what: 'not in the HTTP cache', caching: YEAR, evicted: true, asked: []},
  ];
  for (const {what, caching, same, answer = {}, evicted, asked, updated = false} of CASES) {
    it(`${what}: ${updated ? 'updates' : 'leaves it'}, asking the server ${asked.length}`,
       async () => {
         const server = fakeServer({...A.texts, 'sw.js': 'worker a'});
         server.caching = caching;
         await server.fetch(new Request(`${SCOPE}sw.js`));
         if (evicted) {
           server.httpCache.clear();
         }
         server.texts['sw.js'] = same ? 'worker a' : 'worker b';
         server.answer = (file) => file === 'sw.js' ? answer : {};
         server.requests = [];
         const updates = [];
         const rules = worker(A, {caches: fakeCaches(), server, updates});
         assert.equal(await rules.lookForNewer(), updated);
         assert.deepEqual(server.requests, asked);
         assert.equal(updates.length, updated ? 1 : 0);
         if (updated) {
           assert.equal(server.httpCache.get('sw.js'), 'worker b', 'the update reads the new one');
         }
       });
  }
});
