// A copy of the built site as a school's server holds it: made from the site's files as built,
// uploaded over the folder served in the order given, and visited, with what the service worker
// has kept read back from the page. Each copy's files as built are in the folder beside it,
// named after it with -files.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {waitForPrompt} from './drill_page.mjs';

const MAKE_SITE = fileURLToPath(new URL('../../platform/web/site/make_site.mjs', import.meta.url));
// The files the worker of a site keeps, in the build's order, and the build's name, as its sw.js
// names them on its first line.
export const workerOf = (folder) => {
  const code = readFileSync(join(folder, 'sw.js'), 'utf8');
  const {build, files} = JSON.parse(code.match(/^self\.drillBuild = (.*);$/m)[1]);
  return {build, files: files.map(([name]) => name)};
};

// Until the service worker has installed the site and controls the page.
export const controlled = (page) =>
    page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 10000});

// What the service worker has kept of each build: each cache's name and the files in it, the
// caches of other sites of the origin left out.
export const kept = (page) => page.evaluate(async () => {
  // The caches of the page's site name its folder.
  const scope = (await navigator.serviceWorker.getRegistration()).scope;
  const prefix = `addition-drill ${new URL(scope).pathname} `;
  const builds = {};
  for (const name of await caches.keys()) {
    if (name.startsWith(prefix) && name !== `${prefix}pages`) {
      const cache = await caches.open(name);
      builds[name] = (await cache.keys())
                         .map((request) => new URL(request.url).pathname)
                         .filter((path) => !path.endsWith('/.whole'))
                         .sort();
    }
  }
  return builds;
});

// Until the build is kept whole and installed, so that the next visit plays it.
export const buildKept = (page, {build}) => page.waitForFunction(async (build) => {
  const registration = await navigator.serviceWorker.getRegistration();
  const name = `addition-drill ${new URL(registration.scope).pathname} ${build}`;
  return (await caches.has(name)) && (await (await caches.open(name)).match('.whole')) &&
      !registration.installing;
}, {timeout: 20000, polling: 100}, build);

// Asks for a newer build and waits until it is kept or its worker failed: 'kept' or 'redundant'.
export const update = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const found = new Promise((resolve) => {
    registration.addEventListener('updatefound', () => resolve(registration.installing));
  });
  await registration.update();
  const worker = registration.installing ?? registration.waiting ??
      (await Promise.race([found, new Promise((resolve) => setTimeout(resolve, 5000))]));
  while (worker && ['parsed', 'installing'].includes(worker.state)) {
    await new Promise((resolve) => worker.addEventListener('statechange', resolve, {once: true}));
  }
  return !worker ? 'no newer build' : worker.state === 'redundant' ? 'redundant' : 'kept';
});

// The site made as the build makes it, from the files as built, into a folder of its own.
export const makeSite = (files, site) => execFileSync(process.execPath, [MAKE_SITE, files, site]);

// The site made anew from its files as built (the folder's, beside it), and uploaded over the
// folder served: all at once (its files, then its index.html and sw.js: the names of the files
// are new, so the old ones stay till then), or in the worst order, sw.js and the files first and
// index.html last, as a copy may go. finish() copies what is left, and with deleting, then deletes
// the files the new build has not (the old build's, by their names), as rsync --delete does.
export function upload(folder, {order = 'files first', deleting = false} = {}) {
  const made = `${folder}-made`;
  makeSite(`${folder}-files`, made);
  const names = readdirSync(made);
  const last = order === 'sw.js first' ? ['index.html'] : ['index.html', 'sw.js'];
  const steps = [names.filter((name) => !last.includes(name)), last];
  const copy = (step) => step.forEach((name) => cpSync(join(made, name), join(folder, name)));
  copy(steps[0]);
  return {
    finish: () => {
      copy(steps[1]);
      rmSync(made, {recursive: true, force: true});
      for (const name of deleting ? readdirSync(folder) : []) {
        if (!names.includes(name)) {
          rmSync(join(folder, name));
        }
      }
    },
  };
}

// The site rebuilt with one of its files as built (by its plain name) changed in place, and
// uploaded, unless the test uploads it itself.
export function rebuild(folder, file, from, to, {upload: uploaded = true} = {}) {
  const path = join(`${folder}-files`, file);
  const bytes = readFileSync(path);
  const at = bytes.indexOf(from);
  assert.ok(at >= 0 && from.length === to.length, `"${from}" in ${file}`);
  bytes.write(to, at, 'latin1');
  writeFileSync(path, bytes);
  if (uploaded) {
    upload(folder).finish();
  }
}

// The site rebuilt with only its worker's code changed, as a change to the worker alone.
export function rebuildWorker(folder) {
  const worker = join(`${folder}-files`, 'sw.js');
  writeFileSync(worker, `${readFileSync(worker, 'utf8')}'changed';\n`);
  upload(folder).finish();
}

// The bytes of each of the site's files, as the page's own requests get them.
export const asServed = (page, files) => page.evaluate(async (files) => {
  const served = {};
  for (const file of files) {
    const bytes = new Uint8Array(await (await fetch(file)).arrayBuffer());
    served[file] = Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
  }
  return served;
}, files);

export const built = (folder, files) =>
    Object.fromEntries(files.map((file) => [file, readFileSync(join(folder, file), 'latin1')]));

export function assertServed(served, expected, which) {
  for (const [name, bytes] of Object.entries(expected)) {
    assert.ok(served[name] === bytes, `${name} of ${which}`);
  }
}

// A visit: the page opened again, and the time until its prompt.
export async function visit(page) {
  const start = performance.now();
  await page.reload();
  await waitForPrompt(page);
  return performance.now() - start;
}

export const GREETING = {
  file: 'index.wasm',
  from: 'problems in each set',
  to: 'problems in each Set'
};
