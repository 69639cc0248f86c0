// The service worker's choices, over the few calls of the browser's it needs, passed in: its cache
// storage (match in a named cache, has, open, keys, delete; and a cache's put, match, keys,
// delete), fetch, the ids of the
// pages open, the worker's scope and its registration's update. sw.js is service_worker.js, which
// hands it the browser's own, bundled with this; the unit tests hand it a cache and a server of
// their own.
//
// It keeps the site's files so that the drill plays with the network gone, a build at a time, so
// that a page never runs with the files of two builds. A build's files go into a cache named
// after the build, each file kept only if its bytes are the build's own (the SHA-256 its list
// gives), and the cache counts as whole only once every file is in. A visit opens at once from
// the newest build kept whole and never waits for the network; a newer build, once kept whole,
// takes over from the next visit on. It keeps nothing else: nothing the learner types, no score,
// nothing between visits but the program's files and which build each open page came from.

export function workerRules({caches, fetch, openPages, scope, build, files, update}) {
  // The scope is in the caches' names, so that two copies of the site on one origin (as a school's
  // /drill/ and a trial of the next build beside it) keep out of each other's way.
  const scopeUrl = new URL(scope);
  const PREFIX = `addition-drill ${scopeUrl.pathname} `;
  const CACHE = PREFIX + build;
  // Which build each open page came from, and which build was kept whole last, kept beside the
  // builds so that they outlive this worker, which the browser stops whenever it is idle.
  const PAGES = `${PREFIX}pages`;
  const address = (path) => new URL(path, scopeUrl).href;
  const pageAddress = (clientId) => address(`.pages/${encodeURIComponent(clientId)}`);
  const NEWEST = address('.newest');
  // A copy of the newest build's page beside it, with the build's name in a header of its own, so
  // that a visit's opening takes one lookup.
  const NEWEST_PAGE = address('.newest-page');
  const BUILD_HEADER = 'X-Addition-Drill-Build';
  // Put last into a build's cache: the build is whole only once this is in.
  const WHOLE = address('.whole');
  const listed = new Map(files.map(([name, sha256, type]) => [name, {sha256, type}]));

  // A file kept in a build, looked up in one call, which makes no empty cache of a build not kept.
  const keptFile = (name, url) => caches.match(url, {cacheName: name});
  const whole = async (name) => Boolean(await keptFile(name, WHOLE));

  const hex = (digest) =>
      Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');

  // A file of the build from the server, its bytes checked against the list. The names but
  // index.html's carry their content's hash, so the browser's HTTP cache may answer for them; a
  // copy there with other bytes (index.html of an older build, kept for its max-age) is asked for
  // again from the server, past the HTTP cache. What is kept is a plain copy of the body, with the
  // build's own type: a response that came through a redirect, kept as it is, is refused by the
  // browser when it answers a page's opening.
  async function fetchFile(name) {
    const {sha256, type} = listed.get(name);
    const modes = name === 'index.html' ? ['no-cache', 'reload'] : ['default', 'reload'];
    let why = '';
    for (const cache of modes) {
      const response = await fetch(new Request(address(name), {cache, credentials: 'same-origin'}));
      if (!response.ok) {
        why = `the server answered ${response.status}`;
        continue;
      }
      const bytes = await response.arrayBuffer();
      if (hex(await crypto.subtle.digest('SHA-256', bytes)) === sha256) {
        return new Response(bytes, {headers: {'Content-Type': type}});
      }
      why = 'its bytes are not this build\'s';
    }
    throw new Error(`${name}: ${why}`);
  }

  // Every file of the build, or none: a file missing or of another build (an upload under way, a
  // server answering errors) fails the install, which the browser tries again at the next visit,
  // and the build kept before plays on.
  async function install() {
    if (!(await whole(CACHE))) {
      const responses = await Promise.all(files.map(([name]) => fetchFile(name)));
      const cache = await caches.open(CACHE);
      try {
        for (const [index, [name]] of files.entries()) {
          await cache.put(address(name), responses[index]);
        }
        await cache.put(WHOLE, new Response(build));
      } catch (error) {
        await caches.delete(CACHE);
        throw error;
      }
    }
    // The newest build, kept whole, opens the next visit, whichever worker answers it: an older one
    // answers until its last page closes, and only then does this one take over. Taking over
    // sooner (skipWaiting) lets WebKit stop the older worker while it answers an open page, whose
    // request then gets the new build's file from the server, or no answer at all.
    const pages = await caches.open(PAGES);
    const page = await (await caches.open(CACHE)).match(address('index.html'));
    await pages.put(NEWEST, new Response(build));
    await pages.put(
        NEWEST_PAGE, new Response(await page.arrayBuffer(), {
          headers: {'Content-Type': page.headers.get('Content-Type'), [BUILD_HEADER]: build},
        }));
  }

  // The newest build kept whole, the one kept last or else this worker's, and its file at url:
  // whether the build is whole is looked up beside the file, not before it.
  async function newestFile(url) {
    const newest = await keptFile(PAGES, NEWEST);
    const name = newest ? PREFIX + (await newest.text()) : CACHE;
    const [isWhole, response] = await Promise.all([whole(name), keptFile(name, url)]);
    return isWhole || name === CACHE ? {from: name, response} :
                                       {from: CACHE, response: await keptFile(CACHE, url)};
  }

  async function newestBuild() {
    return (await newestFile(WHOLE)).from;
  }

  // The build of each page this worker opened, as it writes it in the page's record: the page's
  // first requests come before the record is in, and the worker may be stopped at any time, so
  // the record is what counts and this only spares a lookup.
  const openedHere = new Map();

  async function pinnedBuild(clientId) {
    if (openedHere.has(clientId)) {
      return openedHere.get(clientId);
    }
    const pinned = clientId && (await keptFile(PAGES, pageAddress(clientId)));
    return pinned ? pinned.text() : null;
  }

  async function pin(clientId, name) {
    await (await caches.open(PAGES)).put(pageAddress(clientId), new Response(name));
  }

  // The records of pages closed go, and so do the builds of this scope that no open page came
  // from, but the newest; other caches on the origin are another site's. Run as the worker takes
  // over and at each visit, as the browser tells of no page closing; the page opening then is not
  // yet listed as open.
  async function tidy(opening = '') {
    const open = await openPages();
    const inUse = new Set([await newestBuild()]);
    const pages = await caches.open(PAGES);
    for (const request of await pages.keys()) {
      const url = typeof request === 'string' ? request : request.url;
      if (url === NEWEST || url === NEWEST_PAGE) {
        continue;
      }
      const clientId = decodeURIComponent(new URL(url).pathname.split('/').at(-1));
      if (open.has(clientId) || clientId === opening) {
        inUse.add(await (await pages.match(url)).text());
      } else {
        await pages.delete(url);
        openedHere.delete(clientId);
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
  async function activate() {
    for (const clientId of await openPages({controlledOnly: true})) {
      if (!(await pinnedBuild(clientId))) {
        await pin(clientId, CACHE);
      }
    }
    await tidy();
  }

  // The file of the site a request asks for, by its name in the worker's scope: the scope itself
  // is the page. An address elsewhere is not the worker's; one in the scope is answered from the
  // build kept, if the build has it, or else by the server (a file beside the site's).
  function siteFile(url) {
    const {origin, pathname} = new URL(url);
    if (origin !== scopeUrl.origin || !pathname.startsWith(scopeUrl.pathname)) {
      return null;
    }
    return pathname.slice(scopeUrl.pathname.length) || 'index.html';
  }

  // Whether the worker answers a request: a GET of an address in its scope, but one that asks for
  // no stored copy (as check.html asks for each file, to see what the server sends).
  const answers = ({url, method = 'GET', cache = 'default'}) =>
      method === 'GET' && cache !== 'no-store' && siteFile(url) !== null;

  // Pages opened now play the newest build kept whole, answered before the page's record is
  // written; every other request is served from the build its page came from, or, for a page with
  // no record yet (its record still being written, or two pages opening at once that each tidied
  // away the other's), from the newest, which it opened with. A file that build lacks is the
  // server's to answer, and so null. Only for a request the worker answers; waitUntil keeps the
  // worker running for the record and the tidying after the answer.
  async function respond({url, mode, clientId, resultingClientId}, waitUntil) {
    const name = siteFile(url);
    if (!name || name.startsWith('.')) {
      return null;
    }
    if (mode === 'navigate') {
      const copy = name === 'index.html' ? await keptFile(PAGES, NEWEST_PAGE) : undefined;
      const {from, response} = copy ?
          {from: PREFIX + copy.headers.get(BUILD_HEADER), response: copy} :
          await newestFile(address(name));
      if (response && resultingClientId) {
        openedHere.set(resultingClientId, from);
      }
      waitUntil((async () => {
        if (response && resultingClientId) {
          await pin(resultingClientId, from);
        }
        await tidy(resultingClientId);
      })());
      return response ?? null;
    }
    const from = (await pinnedBuild(clientId)) ?? (await newestBuild());
    return (await keptFile(from, address(name))) ?? null;
  }

  // Where the engine has static routes (the worker's own rules, which the engine follows without
  // starting the worker's code), the page's files of this build but the page itself are answered
  // from its cache straight away: each by its name, which no other build's file of other bytes
  // has, asked for with no query, so that the check page's own requests (which carry one) still
  // reach the server.
  const staticRoutes = () =>
      files.filter(([name]) => name !== 'index.html')
          .map(([name]) => ({
                 condition: {urlPattern: {pathname: `${scopeUrl.pathname}${name}`, search: ''}},
                 source: {cacheName: CACHE},
               }));

  // The browser's own look for a newer build at each visit asks for sw.js past the HTTP cache, but
  // firefox, over https, takes a copy there marked immutable (and not no-cache) as it is for as
  // long as it is fresh, a year on some servers, and asks the server nothing. So a visit under such
  // caching fetches sw.js itself with cache 'reload' ('no-cache' is not enough for firefox), which
  // puts what came in the HTTP cache in place of the old copy, and asks for the update only where
  // it differs, which then reads it there. Under any other caching the browser's own look reaches
  // the server, and this asks nothing of it: the copy is looked at in the HTTP cache alone (WebKit,
  // where it has none, asks the server instead). Whether it asked for the update.
  async function lookForNewer() {
    const worker = address('sw.js');
    const kept = await fetch(new Request(worker, {cache: 'only-if-cached', mode: 'same-origin'}))
                     .catch(() => null);
    const caching = kept?.ok ? kept.headers.get('Cache-Control') ?? '' : '';
    if (!/immutable/i.test(caching) || /no-cache/i.test(caching)) {
      return false;
    }
    // Read whole, so that the HTTP cache keeps it.
    const [before, now] = await Promise.all([
      kept.text(),
      fetch(new Request(worker, {cache: 'reload'}))
          .then((response) => response.ok ? response.text() : null),
    ]);
    if (now === null || now === before) {
      return false;
    }
    await update();
    return true;
  }

  return {
    CACHE,
    PAGES,
    PREFIX,
    install,
    activate,
    answers,
    siteFile,
    respond,
    tidy,
    staticRoutes,
    lookForNewer
  };
}
