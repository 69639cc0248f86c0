// The site's service worker, sw.js: the worker's choices (worker_rules.js, before this in sw.js)
// handed the browser's own cache storage, fetch and pages.
'use strict';

// Filled in by make_site.mjs: the build's name, and each file's name, SHA-256 and type.
const BUILD = '@BUILD@';
// The names are plain, so the list is a JSON string in single quotes.
const FILES = JSON.parse('@FILES@');

const rules = workerRules({
  caches,
  fetch: (request) => fetch(request),
  openPages: async ({controlledOnly = false} = {}) => new Set((await self.clients.matchAll({
                                                                includeUncontrolled: !controlledOnly
                                                              })).map((client) => client.id)),
  scope: self.registration.scope,
  build: BUILD,
  files: FILES,
});

self.addEventListener('install', (event) => event.waitUntil(rules.install()));

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await self.clients.claim();
    await rules.activate();
  })());
});

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (!rules.answers(request)) {
    return;
  }
  event.respondWith(
      (async () => (await rules.respond(
                       {
                         url: request.url,
                         mode: request.mode,
                         clientId: event.clientId,
                         resultingClientId: event.resultingClientId,
                       },
                       (promise) => event.waitUntil(promise))) ??
           fetch(request))());
});
