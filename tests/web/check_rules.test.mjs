// The check page's verdicts under node, from answers of the tests' own: each line OK, WARNING or
// PROBLEM as IT reads it, and the summary's counts.
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';

import * as rules from '../../platform/web/check/check_rules.js';

const SHA = 'a'.repeat(64);
const FILE = {
  name: 'index.0123456789abcdef.wasm',
  sha256: SHA,
  type: 'application/wasm'
};
// A file as a well-set server sends it.
const SENT = {
  status: 200,
  type: 'application/wasm',
  caching: 'public, max-age=31536000, immutable',
  size: 19643,
  redirected: false,
  url: 'https://school.example/drill/index.0123456789abcdef.wasm',
  sha256: SHA,
};
const shown = (verdict) => verdict && rules.shown(verdict);

describe('each file of the build', () => {
  const CASES = [
    [
      'sent as built', FILE, {},
      /^OK: index\.\w+\.wasm \(19643 bytes, application\/wasm, Cache-Control public, max-age=31536000, immutable\), the build's own bytes\.$/
    ],
    ['no hash where the browser cannot take one', FILE, {sha256: null}, /^OK: .*immutable\)\.$/],
    [
      'no answer', FILE, {error: 'Failed to fetch'},
      /^PROBLEM: index\.\w+\.wasm: no answer from the server \(Failed to fetch\)\.$/
    ],
    [
      'missing', FILE, {status: 404},
      /^PROBLEM: index\.\w+\.wasm: the server answered 404; upload every file/
    ],
    ['refused', FILE, {status: 403}, /^PROBLEM: .*answered 403/],
    ['other bytes', FILE, {sha256: 'b'.repeat(64)}, /^PROBLEM: .*: its bytes are not this build's/],
    [
      'other bytes and no type', FILE, {sha256: 'b'.repeat(64), type: ''},
      /^PROBLEM: .*this build's.*; sent as no type, not application\/wasm/
    ],
    [
      'no type', FILE, {type: ''},
      /^WARNING: index\.\w+\.wasm \(19643 bytes, no type, .*\): sent as no type, not application\/wasm/
    ],
    [
      'octet-stream', FILE, {type: 'application/octet-stream'},
      /^WARNING: .*sent as application\/octet-stream, not application\/wasm/
    ],
    [
      'redirected', FILE, {redirected: true, url: 'https://school.example/x.wasm'},
      /^WARNING: .*redirected to https:\/\/school\.example\/x\.wasm/
    ],
    [
      'a script as application/javascript', {...FILE, name: 'index.js', type: 'text/javascript'},
      {type: 'application/javascript'}, /^OK: /
    ],
    [
      'a script as application/x-javascript', {...FILE, name: 'index.js', type: 'text/javascript'},
      {type: 'application/x-javascript'}, /^OK: /
    ],
    [
      'a style sheet as application/javascript', {...FILE, name: 'style.css', type: 'text/css'},
      {type: 'application/javascript'}, /^WARNING: .*not text\/css/
    ],
  ];
  for (const [what, file, change, expected] of CASES) {
    it(what, () => assert.match(shown(rules.fileVerdict(file, {...SENT, ...change})), expected));
  }
});

describe('a file the drill cannot use as sent', () => {
  const SCRIPT = {name: 'index.0123456789abcdef.js', sha256: SHA, type: 'text/javascript'};
  const STYLE = {name: 'style.0123456789abcdef.css', sha256: SHA, type: 'text/css'};
  const ICON = {name: 'icon-192.0123456789abcdef.png', sha256: SHA, type: 'image/png'};
  const CASES = [
    // nosniff makes a browser refuse a script or a style sheet of another type.
    [
      'the script as text/plain under nosniff', SCRIPT, {type: 'text/plain', nosniff: true},
      /^PROBLEM: index\.\w+\.js .*sent as text\/plain with "X-Content-Type-Options: nosniff": the browser refuses to run it, so the drill never starts; send it as text\/javascript\.$/
    ],
    [
      'the script with no type under nosniff', SCRIPT, {type: '', nosniff: true},
      /^PROBLEM: .*sent as no type with "X-Content-Type-Options: nosniff"/
    ],
    [
      'the script as text/plain without nosniff', SCRIPT, {type: 'text/plain', nosniff: false},
      /^WARNING: .*sent as text\/plain, not text\/javascript \(the drill copes/
    ],
    [
      'the script as application/javascript under nosniff', SCRIPT,
      {type: 'application/javascript', nosniff: true}, /^OK: /
    ],
    [
      'the style sheet as text/plain under nosniff', STYLE, {type: 'text/plain', nosniff: true},
      /^PROBLEM: .*the browser refuses to apply it, so the drill's screen is laid out without it and cannot be read; send it as text\/css\.$/
    ],
    [
      'the WebAssembly as octet-stream under nosniff', FILE,
      {type: 'application/octet-stream', nosniff: true},
      /^WARNING: .*not application\/wasm \(the drill copes/
    ],
    [
      'an icon as octet-stream under nosniff', ICON,
      {type: 'application/octet-stream', nosniff: true}, /^WARNING: /
    ],
    // A server's own page for a file it lacks, as a single-page app's fallback answers.
    [
      'a page of the server\'s in its place', FILE, {type: 'text/html', sha256: 'b'.repeat(64)},
      /^PROBLEM: .*: the server answered with a page of its own \(text\/html\) in its place: the file is not there; upload every file of the build\.$/
    ],
    // Over plain http there is no hash to tell its bytes by: its type alone tells.
    [
      'a page of the server\'s in its place, no hash', FILE, {type: 'text/html', sha256: null},
      /^PROBLEM: .*: the server answered with a page of its own \(text\/html\) in its place/
    ],
    [
      'the build\'s bytes sent as text/html', FILE, {type: 'text/html'},
      /^WARNING: .*sent as text\/html, not application\/wasm \(the drill copes/
    ],
    [
      'the connection cut mid-file', FILE, {error: 'network error', how: 'cut'},
      /^PROBLEM: index\.\w+\.wasm: the connection broke off before the whole file came/
    ],
    [
      'a redirect loop', FILE, {error: 'Failed to fetch', how: 'loop'},
      /^PROBLEM: index\.\w+\.wasm: the server redirects it in a loop/
    ],
  ];
  for (const [what, file, change, expected] of CASES) {
    it(what, () => assert.match(shown(rules.fileVerdict(file, {...SENT, ...change})), expected));
  }

  it('sw.js of another type: no install, no offline play', () => {
    const code = `self.drillBuild = ${JSON.stringify({build: 'b', files: []})};\n`;
    for (const [type, warned] of [
             ['text/plain', true], ['', true], ['text/javascript', false],
             ['application/javascript', false]]) {
      const {verdicts} = rules.workerFileVerdicts({status: 200, type, caching: 'no-cache', code});
      assert.equal(
          verdicts.some(
              (verdict) => verdict.kind === 'warning' &&
                  /registers a service worker only from a script sent as text\/javascript/.test(
                      verdict.text)),
          warned, type);
    }
  });
});

describe('a revalidation of the files asked for again', () => {
  const CASES = [
    ['answered 304', {validator: '"abc"', status: 304}, null],
    [
      'answered whole', {validator: '"abc-gzip"', status: 200},
      /^WARNING: sw\.js: a revalidation with its own validator \("abc-gzip"\) is answered 200, not 304, so it comes whole at every visit/
    ],
    [
      'no validator', {validator: '', status: 0},
      /^WARNING: sw\.js comes with no ETag and no Last-Modified/
    ],
  ];
  for (const [what, asked, expected] of CASES) {
    it(what, () => {
      const verdict = shown(rules.revalidationVerdict('sw.js', asked));
      if (expected === null) {
        assert.equal(verdict, null);
      } else {
        assert.match(verdict, expected);
      }
    });
  }
});

// index.html kept long is the old build for a browser with no worker; sw.js only where firefox
// trusts it, immutable, over its look for a newer build.
describe('the caching of the files whose names stay', () => {
  const CASES = [
    ['no-cache', 'no-cache', false, false],
    ['none', '', false, false],
    ['an hour', 'max-age=3600', false, false],
    ['no-cache beside a day', 'no-cache, max-age=86400', false, false],
    ['a day', 'public, max-age=86400', true, false],
    ['a year', 'public, max-age=31536000', true, false],
    ['a year, immutable', 'public, max-age=31536000, immutable', true, true],
    ['a year, immutable, beside no-cache', 'max-age=31536000, immutable, no-cache', true, false],
  ];
  const said = (warned) => (warned ? 'warned' : 'fine');
  for (const [what, caching, long, trusted] of CASES) {
    it(`${what}: index.html ${said(long)}, sw.js ${said(trusted)}`, () => {
      const verdict = shown(
          rules.fileVerdict({...FILE, name: 'index.html', type: SENT.type}, {...SENT, caching}));
      assert.equal(/kept long by browsers/.test(verdict), long, verdict);
      // A file named by its content may be kept for ever.
      assert.match(shown(rules.fileVerdict(FILE, {...SENT, caching})), /^OK: /);
      const worker = rules.workerFileVerdicts({status: 200, caching, code: ''}).verdicts;
      const warned = worker.filter((verdict) => verdict.kind === 'warning').map(shown);
      assert.deepEqual(warned.length, trusted ? 1 : 0, warned.join('\n'));
      if (trusted) {
        assert.match(
            warned[0],
            /^WARNING: sw\.js is sent with "Cache-Control: .*immutable": firefox, over https, keeps its copy as it is .* the drill's worker asks in its place, fetching sw\.js whole at every visit .* Send it with "no-cache"\.$/);
      }
    });
  }
});

describe('the page\'s headers', () => {
  const headers = (set) => (name) => set[name] ?? '';
  const ALL = {
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
    'Content-Security-Policy': 'frame-ancestors \'none\'',
    'Permissions-Policy': 'camera=()',
    'Strict-Transport-Security': 'max-age=31536000',
  };
  it('all the security headers set', () => {
    assert.deepEqual(
        rules.pageVerdicts(headers(ALL)).map(shown), ['OK: the security headers are set.']);
  });
  it('names each security header missing, and only nosniff as nosniff', () => {
    const verdicts = rules.pageVerdicts(headers({...ALL, 'X-Content-Type-Options': 'sniff'}));
    assert.deepEqual(verdicts.map(shown), [
      'WARNING: security headers to set on the drill\'s folder: X-Content-Type-Options: nosniff.',
    ]);
    // https from the first address: over https only, where a browser takes the header.
    const {'Strict-Transport-Security': hsts, ...withoutHsts} = ALL;
    assert.equal(hsts, 'max-age=31536000');
    assert.deepEqual(rules.pageVerdicts(headers(withoutHsts)).map(shown), [
      'WARNING: security headers to set on the drill\'s folder: Strict-Transport-Security: max-age=31536000.',
    ]);
    assert.deepEqual(
        rules.pageVerdicts(headers({...ALL, 'Strict-Transport-Security': 'max-age=0'})).map(shown),
        rules.pageVerdicts(headers(withoutHsts)).map(shown), 'max-age=0 takes it back');
    assert.deepEqual(
        rules.pageVerdicts(headers(withoutHsts), {secure: false}).map(shown),
        ['OK: the security headers are set.']);
    assert.match(
        shown(rules.pageVerdicts(headers({}))[0]),
        /X-Content-Type-Options: nosniff; Referrer-Policy: no-referrer; Content-Security-Policy: frame-ancestors 'none'; Permissions-Policy: camera/);
  });
  const POLICIES = [
    ['a school-wide policy of its own files', 'default-src \'self\'', true],
    ['a script-src without WebAssembly', 'default-src \'none\'; script-src \'self\'', true],
    ['wasm-unsafe-eval', 'script-src \'self\' \'wasm-unsafe-eval\'', false],
    ['unsafe-eval', 'script-src \'self\' \'unsafe-eval\'', false],
    [
      'script-src allowing it over a default-src that does not',
      'default-src \'self\'; script-src \'wasm-unsafe-eval\'', false
    ],
    ['a policy of frames alone', 'frame-ancestors \'none\'', false],
    [
      'two policies, the school\'s refusing', 'frame-ancestors \'none\', default-src \'self\'', true
    ],
    [
      'two policies, the folder\'s refusing',
      'script-src \'self\', script-src \'self\' \'wasm-unsafe-eval\'', true
    ],
    [
      'two policies, both allowing', 'script-src \'wasm-unsafe-eval\', default-src \'unsafe-eval\'',
      false
    ],
  ];
  for (const [what, policy, refuses] of POLICIES) {
    it(`${what}: ${refuses ? 'a problem' : 'no problem'}`, () => {
      assert.equal(rules.refusesWebAssembly(policy), refuses);
      const said = rules.pageVerdicts(headers({'Content-Security-Policy': policy})).map(shown);
      assert.equal(
          said.some((line) => line.startsWith('PROBLEM: the server sends the policy')), refuses,
          said.join('\n'));
    });
  }
});

describe('the browser, sw.js, the folder and the worker', () => {
  it('a secure context where WebAssembly runs, and one where neither holds', () => {
    assert.deepEqual(
        rules.contextVerdicts({secure: true, webAssembly: true}).map((verdict) => verdict.kind),
        ['ok', 'ok']);
    const said = rules.contextVerdicts({secure: false, webAssembly: 'refused by CSP'}).map(shown);
    assert.match(said[0], /^WARNING: not a secure context \(plain http from a host name\)/);
    assert.equal(said[1], 'PROBLEM: this browser refuses WebAssembly here (refused by CSP).');
  });

  it('reads the build from sw.js as the site\'s maker writes it, and nothing else', () => {
    const files = [['index.html', SHA, 'text/html']];
    const code =
        `self.drillBuild = ${JSON.stringify({build: '0123456789abcdef', files})};\n(()=>{})();\n`;
    const {verdicts, build} = rules.workerFileVerdicts({status: 200, caching: 'no-cache', code});
    assert.deepEqual(build, {build: '0123456789abcdef', files});
    assert.deepEqual(verdicts.map(shown), ['OK: the build on the server is 0123456789abcdef.']);
    for (const other of ['', '<!doctype html><p>Not found', 'self.drillBuild = {broken;\n']) {
      const read = rules.workerFileVerdicts({status: 200, caching: '', code: other});
      assert.equal(read.build, null);
      assert.deepEqual(
          read.verdicts.map(shown),
          ['PROBLEM: sw.js is not the drill\'s worker: upload the build\'s files again.']);
    }
    const missing = rules.workerFileVerdicts({status: 404, caching: '', code: ''});
    assert.deepEqual(
        missing.verdicts.map(shown),
        ['PROBLEM: sw.js: the server answered 404; upload every file of the build.']);
  });

  it('the folder\'s own address', () => {
    assert.equal(rules.folderVerdict(200), null);
    for (const status of [403, 404, 500]) {
      assert.equal(
          shown(rules.folderVerdict(status)),
          `PROBLEM: the folder itself answered ${status}: make index.html its index.`);
    }
  });

  it('the worker here, with the server\'s build, without it, and not yet or never', () => {
    const scope = 'https://school.example/drill/';
    assert.match(
        shown(rules.workerVerdict({supported: true, scope, builds: ['old', 'new']}, 'new')),
        /^OK: .*keeps the builds old, new, the server's among them\.$/);
    assert.match(
        shown(rules.workerVerdict({supported: true, scope, builds: ['old']}, 'new')),
        /^WARNING: .*keeps the builds old: the server's arrives at the next visit\.$/);
    assert.match(
        shown(rules.workerVerdict({supported: true, scope, builds: []}, 'new')),
        /^WARNING: .*keeps the builds \(none\)/);
    assert.match(
        shown(rules.workerVerdict({supported: true, builds: null}, 'new')),
        /^OK: no worker of the drill's in this browser yet/);
    assert.match(
        shown(rules.workerVerdict({supported: false}, 'new')),
        /^WARNING: this browser keeps no service worker here/);
  });

  it('counts each kind of line in the summary', () => {
    const verdicts = [
      {kind: 'ok', text: ''},
      {kind: 'problem', text: ''},
      {kind: 'warning', text: ''},
      {kind: 'warning', text: ''},
      {kind: 'ok', text: ''},
      {kind: 'ok', text: ''},
    ];
    assert.equal(rules.summary(verdicts), 'Checked: 1 problems, 2 warnings, 3 fine.');
    assert.equal(rules.summary([]), 'Checked: 0 problems, 0 warnings, 0 fine.');
  });
});
