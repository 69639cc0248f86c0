// The check of the server the site is on, for its IT: check.html beside the site. It asks the
// server for each file of the build the site's sw.js lists, past the browser's caches and the
// site's worker (a request that keeps no copy is the server's to answer), and reports in plain
// words: secure context or not, each file's status, type, size and SHA-256 against the list,
// redirects, caching, a policy that would refuse the WebAssembly, the security headers, and the
// worker's state. It keeps to the site's own policy.
'use strict';

(() => {
  const report = document.getElementById('report');
  const status = document.getElementById('status');
  const tally = {ok: 0, warning: 0, problem: 0};

  // One line of the report: ok, warning (something to change) or problem (the drill cannot play).
  const say = (kind, text) => {
    ++tally[kind];
    const item = document.createElement('li');
    item.className = kind;
    item.textContent = `${kind === 'ok' ? 'OK' : kind.toUpperCase()}: ${text}`;
    report.append(item);
  };

  const ask = (name) => fetch(name, {cache: 'no-store', credentials: 'same-origin'});
  const hex = (digest) =>
      Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
  const TYPES = {
    css: 'text/css',
    html: 'text/html',
    js: 'text/javascript',
    png: 'image/png',
    wasm: 'application/wasm',
    webmanifest: 'application/manifest+json',
  };
  const typeOf = (response) =>
      (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
  // A year's caching of a file whose name stays: the browser may keep the old one that long.
  const keptLong = (caching) => /immutable/.test(caching) ||
      (/max-age=(\d+)/.test(caching) && Number(caching.match(/max-age=(\d+)/)[1]) > 3600 &&
       !/no-cache/.test(caching));

  // Whether a policy the server sends lets the page compile WebAssembly: its script-src, or its
  // default-src where it has none, must allow 'wasm-unsafe-eval' (or 'unsafe-eval').
  const refusesWebAssembly = (policies) => policies.split(',').some((policy) => {
    const directives = new Map(policy.split(';').map((directive) => {
      const [name, ...sources] = directive.trim().split(/\s+/);
      return [name.toLowerCase(), sources];
    }));
    const sources = directives.get('script-src') || directives.get('default-src');
    return Boolean(sources) && !sources.includes('\'wasm-unsafe-eval\'') &&
        !sources.includes('\'unsafe-eval\'');
  });

  async function checkPage(response) {
    const policy = response.headers.get('Content-Security-Policy') || '';
    if (policy && refusesWebAssembly(policy)) {
      say('problem',
          `the server sends the policy "${policy}", which refuses the drill's WebAssembly: send ` +
              'none for the drill\'s folder, or one whose script-src allows \'wasm-unsafe-eval\'.');
    }
    const headers = [
      ['X-Content-Type-Options', (value) => value.toLowerCase() === 'nosniff', 'nosniff'],
      ['Referrer-Policy', (value) => value !== '', 'no-referrer'],
      [
        'Content-Security-Policy', (value) => /frame-ancestors/.test(value),
        'frame-ancestors \'none\''
      ],
      ['Permissions-Policy', (value) => value !== '', 'camera=(), microphone=(), geolocation=()'],
    ];
    const missing = headers.filter(([name, good]) => !good(response.headers.get(name) || ''));
    if (missing.length) {
      say('warning',
          'security headers to set on the drill\'s folder: ' +
              missing.map(([name, , value]) => `${name}: ${value}`).join('; ') + '.');
    } else {
      say('ok', 'the security headers are set.');
    }
  }

  async function checkFile(name, sha256, type) {
    let response;
    try {
      response = await ask(name);
    } catch (error) {
      say('problem', `${name}: no answer from the server (${error.message}).`);
      return;
    }
    if (!response.ok) {
      say('problem',
          `${name}: the server answered ${response.status}; upload every file of the build.`);
      return;
    }
    const bytes = await response.arrayBuffer();
    const got = typeOf(response);
    const caching = response.headers.get('Cache-Control') || '(none)';
    const facts = `${bytes.byteLength} bytes, ${got || 'no type'}, Cache-Control ${caching}`;
    const problems = [];
    const warnings = [];
    if (response.redirected) {
      warnings.push(`redirected to ${response.url} (the drill copes; no redirect is needed)`);
    }
    // Any of the names of JavaScript's type will do.
    const javascript = ['application/javascript', 'application/x-javascript'];
    if (got !== type && !(type === 'text/javascript' && javascript.includes(got))) {
      warnings.push(
          `sent as ${got || 'no type'}, not ${type} (the drill copes, other pages may not)`);
    }
    if (crypto.subtle) {
      const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
      if (digest !== sha256) {
        problems.push(
            'its bytes are not this build\'s: upload the build\'s files again, as they are');
      }
    }
    if ((name === 'index.html' || name === 'sw.js') && keptLong(caching)) {
      warnings.push('kept long by browsers: send it with "Cache-Control: no-cache"');
    }
    if (problems.length) {
      say('problem', `${name} (${facts}): ${problems.concat(warnings).join('; ')}.`);
    } else if (warnings.length) {
      say('warning', `${name} (${facts}): ${warnings.join('; ')}.`);
    } else {
      say('ok', `${name} (${facts})${crypto.subtle ? ', the build\'s own bytes' : ''}.`);
    }
    return response;
  }

  async function check() {
    if (isSecureContext) {
      say('ok', 'a secure context: the drill installs and plays offline.');
    } else {
      say('warning',
          'not a secure context (plain http from a host name): the drill plays, but does not ' +
              'install or play offline, and this check cannot compare the files\' hashes. Serve ' +
              'the site over https.');
    }
    try {
      new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
      say('ok', 'this browser may run WebAssembly here.');
    } catch (error) {
      say('problem', `this browser refuses WebAssembly here (${error.message}).`);
    }
    const worker = await ask('sw.js');
    if (!worker.ok) {
      say('problem',
          `sw.js: the server answered ${worker.status}; upload every file of the build.`);
      return;
    }
    const code = await worker.text();
    const caching = worker.headers.get('Cache-Control') || '';
    if (keptLong(caching)) {
      say('warning', `sw.js is sent with "Cache-Control: ${caching}": send it with "no-cache".`);
    }
    const listed = code.match(/const FILES = JSON\.parse\('(.*)'\);/);
    const build = code.match(/const BUILD = '(\w+)';/);
    if (!listed || !build) {
      say('problem', 'sw.js is not the drill\'s worker: upload the build\'s files again.');
      return;
    }
    say('ok', `the build on the server is ${build[1]}.`);
    for (const [name, sha256, type] of JSON.parse(listed[1])) {
      const response = await checkFile(name, sha256, type);
      if (name === 'index.html' && response) {
        await checkPage(response);
      }
    }
    const folder = await ask('./');
    if (!folder.ok) {
      say('problem', `the folder itself answered ${folder.status}: make index.html its index.`);
    }
    await checkWorker(build[1]);
  }

  async function checkWorker(build) {
    if (!('serviceWorker' in navigator)) {
      say('warning', 'this browser keeps no service worker here: no offline play.');
      return;
    }
    const registration = await navigator.serviceWorker.getRegistration(new URL('./', location));
    if (!registration || !registration.active) {
      say('ok', 'no worker of the drill\'s in this browser yet: it installs at the first visit.');
      return;
    }
    const prefix = `addition-drill ${new URL(registration.scope).pathname} `;
    const kept =
        (await caches.keys()).filter((name) => name.startsWith(prefix) && !name.endsWith(' pages'));
    const builds = kept.map((name) => name.slice(prefix.length));
    say(builds.includes(build) ? 'ok' : 'warning',
        `this browser's worker, for ${registration.scope}, keeps the builds ${
            builds.join(', ') || '(none)'}` +
            (builds.includes(build) ? ', the server\'s among them.' :
                                      ': the server\'s arrives at the next visit.'));
  }

  check().catch((error) => say('problem', `the check itself failed: ${error.message}`)).then(() => {
    status.textContent = `Checked: ${tally.problem} problems, ${tally.warning} warnings, ` +
        `${tally.ok} fine.`;
    status.id = 'checked';
  });
})();
