// The check of the server the site is on, for its IT: check.html beside the site. It asks the
// server for each file of the build the site's sw.js lists, past the browser's caches and the
// site's worker (a request that keeps no copy is the server's to answer), hands what came to the
// check's rules (check_rules.js), and shows their lines as they come, then their summary. It
// keeps to the site's own policy.

import * as rules from './check_rules.js';

const report = document.getElementById('report');
const status = document.getElementById('status');
const verdicts = [];

function say(...said) {
  for (const verdict of said.filter(Boolean)) {
    verdicts.push(verdict);
    const item = document.createElement('li');
    item.className = verdict.kind;
    item.textContent = rules.shown(verdict);
    report.append(item);
  }
}

// Each asked for with a query, which the server leaves aside and the worker's own routes do not
// take, and past every cache.
const ask = (name) => fetch(`${name}?check`, {cache: 'no-store', credentials: 'same-origin'});
const hex = (digest) =>
    Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
const typeOf = (response) =>
    (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();

// Why a request got no answer, asked again: a redirect the browser gave up following (a loop), an
// answer cut before its end, or none at all.
async function noAnswer(name, error) {
  let how = 'none';
  try {
    const again = await fetch(`${name}?check`, {cache: 'no-store', redirect: 'manual'});
    how = again.type === 'opaqueredirect' ?
        'loop' :
        await again.arrayBuffer().then(() => 'none', () => 'cut');
  } catch {
    // nothing came this time either
  }
  return {error: error.message, how};
}

// What the server sent for a file, as the rules take it.
async function sentFor(name) {
  let response;
  try {
    response = await ask(name);
  } catch (error) {
    return {sent: await noAnswer(name, error), response: null};
  }
  if (!response.ok) {
    return {sent: {status: response.status}, response};
  }
  let bytes;
  try {
    bytes = await response.arrayBuffer();
  } catch (error) {
    return {sent: {error: error.message, how: 'cut'}, response: null};
  }
  return {
    sent: {
      status: response.status,
      type: typeOf(response),
      nosniff:
          (response.headers.get('X-Content-Type-Options') || '').trim().toLowerCase() === 'nosniff',
      caching: response.headers.get('Cache-Control') || '',
      size: bytes.byteLength,
      redirected: response.redirected,
      url: response.url,
      sha256: crypto.subtle ? hex(await crypto.subtle.digest('SHA-256', bytes)) : null,
    },
    response,
  };
}

// A file asked for again as a browser revalidates it, with the validator the server sent.
async function revalidation(name, response) {
  const etag = response.headers.get('ETag') || '';
  const modified = response.headers.get('Last-Modified') || '';
  const validator = etag || modified;
  if (!validator) {
    return rules.revalidationVerdict(name, {validator, status: 0});
  }
  const again = await fetch(`${name}?check`, {
    cache: 'no-store',
    headers: etag ? {'If-None-Match': etag} : {'If-Modified-Since': modified},
  });
  return rules.revalidationVerdict(name, {validator, status: again.status});
}

function webAssemblyAllowed() {
  try {
    new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    return true;
  } catch (error) {
    return error.message;
  }
}

async function workerHere() {
  if (!('serviceWorker' in navigator)) {
    return {supported: false};
  }
  const registration = await navigator.serviceWorker.getRegistration(new URL('./', location));
  if (!registration || !registration.active) {
    return {supported: true, builds: null};
  }
  const prefix = `addition-drill ${new URL(registration.scope).pathname} `;
  const kept =
      (await caches.keys()).filter((name) => name.startsWith(prefix) && !name.endsWith(' pages'));
  return {
    supported: true,
    scope: registration.scope,
    builds: kept.map((name) => name.slice(prefix.length)),
  };
}

async function check() {
  // The page's word for a check that never started, which this is.
  document.getElementById('not-checked').remove();
  say(...rules.contextVerdicts({secure: isSecureContext, webAssembly: webAssemblyAllowed()}));
  const worker = await ask('sw.js');
  const {verdicts: workerFile, build} = rules.workerFileVerdicts({
    status: worker.status,
    type: typeOf(worker),
    caching: worker.headers.get('Cache-Control') || '',
    code: worker.ok ? await worker.text() : '',
  });
  say(...workerFile);
  if (!build) {
    return;
  }
  for (const [name, sha256, type] of build.files) {
    const {sent, response} = await sentFor(name);
    say(rules.fileVerdict({name, sha256, type}, sent));
    if (name === 'index.html' && response && response.ok) {
      say(...rules.pageVerdicts(
          (header) => response.headers.get(header) || '', {secure: isSecureContext}));
      say(await revalidation(name, response));
    }
  }
  say(await revalidation('sw.js', worker));
  say(rules.folderVerdict((await ask('./')).status));
  say(rules.workerVerdict(await workerHere(), build.build));
}

check()
    .catch((error) => say({kind: 'problem', text: `the check itself failed: ${error.message}`}))
    .then(() => {
      status.textContent = rules.summary(verdicts);
      status.id = 'checked';
    });
