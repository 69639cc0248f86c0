// The site's service worker, sw.js: it keeps the site's files so that the drill plays with the
// network gone, a build at a time, so that a page never runs with the files of two builds. The
// build's files go into a cache named after the build, filled whole or not at all. A visit asks
// the server for a newer build first, and plays the newest build kept whole; every other file of
// that page then comes from the same build. It keeps nothing else: nothing the learner types, no
// score, nothing between visits but the program's files.
'use strict';

// Filled in after linking, from the site's files (make_service_worker.mjs).
const BUILD = '@BUILD@';
const FILES = '@FILES@'.split(' ');

const PREFIX = 'addition-drill-';
const CACHE = PREFIX + BUILD;
// How long a visit waits to hear of a newer build before it plays the newest it has.
const UPDATE_WAIT_MS = 3000;

// The build each open page came from, by the page's client. It lives as long as the worker runs;
// a page's files are all asked for as it opens. A page the worker does not know of (as after the
// worker was stopped) keeps the build of its first request.
const pageBuilds = new Map();

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // Made anew, so that the order of the caches is the order in which their builds came.
    await caches.delete(CACHE);
    const cache = await caches.open(CACHE);
    try {
      // From the server, never from the browser's HTTP cache, which may hold an older build.
      await cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

// Once no page of an older build is open, the older builds go. The pages open now are those that
// registered this worker, loaded from the server with this build.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
    for (const client of await self.clients.matchAll()) {
      pageBuilds.set(client.id, CACHE);
    }
  })());
});

// The site's file that a request asks for, or null for any other address.
function siteFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  const file = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.includes(file) ? file : null;
}

// The cache of the newest build kept whole. A cache is filled by one addAll, all its files or
// none, so its page tells whether it is whole.
async function newestBuild() {
  const names = (await caches.keys()).filter((name) => name.startsWith(PREFIX));
  for (const name of names.reverse()) {
    if (await caches.match('index.html', {cacheName: name})) {
      return name;
    }
  }
  return CACHE;
}

// Settles once the worker has installed, or failed to.
function installed(worker) {
  return new Promise((resolve) => {
    const settled = () => {
      // A worker just fetched is 'parsed' before it is 'installing'.
      if (worker.state !== 'parsed' && worker.state !== 'installing') {
        resolve();
      }
    };
    worker.addEventListener('statechange', settled);
    settled();
  });
}

// Asks the server for a newer build, and lets it install: its cache is then whole.
async function lookForNewBuild() {
  try {
    await self.registration.update();
    const newer = self.registration.installing;
    if (newer) {
      await installed(newer);
    }
  } catch {
    // Offline, or the server is away: the newest build kept here plays.
  }
}

const waitAtMost = (ms, promise) =>
    Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms))]);

async function respond(event, file) {
  let build;
  if (event.request.mode === 'navigate') {
    await waitAtMost(UPDATE_WAIT_MS, lookForNewBuild());
    build = await newestBuild();
    pageBuilds.set(event.resultingClientId, build);
  } else {
    build = pageBuilds.get(event.clientId) ?? (await newestBuild());
    pageBuilds.set(event.clientId, build);
  }
  return (await caches.match(file, {cacheName: build})) ?? fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const file = siteFile(event.request);
  if (file) {
    event.respondWith(respond(event, file));
  }
});
