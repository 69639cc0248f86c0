// The site's service worker, sw.js: it keeps the site's files so that the drill plays with the
// network gone, a build at a time, so that a page never runs with the files of two builds. The
// build's files go into a cache named after the build, filled whole or not at all. A visit opens
// at once from the newest build kept whole, and never waits for the network: the browser looks
// for a newer build beside it, and a newer build, once kept whole, takes over from the next visit
// on. It keeps nothing else: nothing the learner types, no score, nothing between visits but the
// program's files and which build each open page came from.
'use strict';

// Filled in after linking, from the site's files (make_service_worker.mjs).
const BUILD = '@BUILD@';
// The file names are plain, so their list is a JSON string in single quotes.
const FILES = JSON.parse('@FILES@');

const PREFIX = 'addition-drill-';
const CACHE = PREFIX + BUILD;
// Which build each open page came from, and which build was kept whole last, kept beside the
// builds so that they outlive this worker, which the browser stops whenever it is idle.
const PAGES = PREFIX + 'pages';
const pageAddress = (clientId) => new URL(`.pages/${clientId}`, self.registration.scope).href;
const NEWEST = new URL('.newest', self.registration.scope).href;

// A cache is filled by one addAll, all its files or none, so any file in it tells it is whole.
const whole = async (name) =>
    (await caches.has(name)) && (await (await caches.open(name)).keys()).length > 0;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // A build already kept whole (the same build again, or one rolled back to) stays as it is.
    if (!(await whole(CACHE))) {
      const cache = await caches.open(CACHE);
      try {
        // From the server, never from the browser's HTTP cache, which may hold an older build.
        await cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})));
      } catch (error) {
        // Nothing went in: the empty cache goes, and the build kept before plays on.
        await caches.delete(CACHE);
        throw error;
      }
    }
    // The newest build, kept whole, opens the next visit, whichever worker answers it: an older one
    // answers until its last page closes, and only then does this one take over. Taking over
    // sooner (skipWaiting) lets WebKit stop the older worker while it answers an open page, whose
    // request then gets the new build's file from the server, or no answer at all.
    await (await caches.open(PAGES)).put(NEWEST, new Response(BUILD));
  })());
});

// The newest build kept whole: the one kept last, or this worker's.
async function newestBuild() {
  const newest = await caches.match(NEWEST, {cacheName: PAGES});
  const build = newest && PREFIX + (await newest.text());
  return build && (await whole(build)) ? build : CACHE;
}

async function pinnedBuild(clientId) {
  const pinned = await caches.match(pageAddress(clientId), {cacheName: PAGES});
  return pinned ? pinned.text() : null;
}

async function pin(clientId, build) {
  const pages = await caches.open(PAGES);
  await pages.put(pageAddress(clientId), new Response(build));
}

// The records of pages closed go, and so do the builds that no open page came from, but the newest.
// Run as the worker takes over and at each visit, as the browser tells of no page closing; the
// page opening then is not yet listed as open.
async function tidy(opening = '') {
  const open = new Set((await self.clients.matchAll({includeUncontrolled: true})).map((c) => c.id));
  const inUse = new Set([await newestBuild()]);
  const pages = await caches.open(PAGES);
  for (const request of await pages.keys()) {
    if (request.url === NEWEST) {
      continue;
    }
    const clientId = new URL(request.url).pathname.split('/').at(-1);
    const build = await (await pages.match(request)).text();
    if (open.has(clientId) || clientId === opening) {
      inUse.add(build);
    } else {
      await pages.delete(request);
    }
  }
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== PAGES && !inUse.has(name)) {
      await caches.delete(name);
    }
  }
}

// The pages open now that came from no build of this worker's (as the first visit, loaded from
// the server with this build) are this build's.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await self.clients.claim();
    for (const client of await self.clients.matchAll()) {
      if (!(await pinnedBuild(client.id))) {
        await pin(client.id, CACHE);
      }
    }
    await tidy();
  })());
});

// A request for a file of the site: an address in the worker's scope, the scope itself the page.
function siteFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  return url.pathname.slice(scope.pathname.length) || 'index.html';
}

// Pages opened now play the newest build kept whole; every other request is served from the build
// its page came from, or, for a page with no record (two pages opening at once may each tidy away
// the other's), from the newest, which it opened with. A file that build lacks is the server's.
async function respond(event, file) {
  let build;
  if (event.request.mode === 'navigate') {
    build = await newestBuild();
    if (event.resultingClientId) {
      await pin(event.resultingClientId, build);
    }
    event.waitUntil(tidy(event.resultingClientId));
  } else {
    build = (await pinnedBuild(event.clientId)) ?? (await newestBuild());
  }
  return (await caches.match(file, {cacheName: build})) ?? fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const file = siteFile(event.request);
  if (file && event.request.method === 'GET') {
    event.respondWith(respond(event, file));
  }
});
