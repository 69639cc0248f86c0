// The site's service worker, sw.js: the worker's choices (worker_rules.js) handed the browser's
// own cache storage, fetch and pages.
import {workerRules} from './worker_rules.js';

// The build's name, and each file's name, SHA-256 and type: the site's maker writes them into
// sw.js before this code.
const {build, files} = self.drillBuild;

const rules = workerRules({
  caches,
  fetch: (request) => fetch(request),
  openPages: async ({controlledOnly = false} = {}) => new Set((await self.clients.matchAll({
                                                                includeUncontrolled: !controlledOnly
                                                              })).map((client) => client.id)),
  scope: self.registration.scope,
  build,
  files,
  update: () => self.registration.update(),
});

self.addEventListener('install', (event) => {
  event.waitUntil(rules.install());
  // An engine without static routes, or without these conditions, has the worker answer all.
  if (event.addRoutes) {
    event.waitUntil(event.addRoutes(rules.staticRoutes()).catch(() => {}));
  }
});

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
  if (request.mode === 'navigate') {
    event.waitUntil(rules.lookForNewer().catch(() => {}));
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
