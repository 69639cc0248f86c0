// The check page's verdicts, apart from the page: from what the server sent (each answer's status,
// headers and bytes' hash, as plain facts) to the report's lines, each OK, WARNING (something to
// change) or PROBLEM (the drill cannot play), and the summary's counts. It touches no document
// and asks no server, so it runs as it is under node too; check.js asks the server and shows
// what these say.

// The build on the server, from the first line of its sw.js as the site's maker writes it: its
// name and each file's name, SHA-256 and type; null for any other sw.js.
export function buildOf(code) {
  const line = /^self\.drillBuild = (.*);$/m.exec(code);
  if (!line) {
    return null;
  }
  try {
    const {build, files} = JSON.parse(line[1]);
    return typeof build === 'string' && Array.isArray(files) ? {build, files} : null;
  } catch {
    return null;
  }
}

// A long caching of index.html, whose name stays: a browser with no worker may show the old build
// that long. (sw.js is another matter: see trustedAsImmutable.)
export const keptLong = (caching) => /immutable/.test(caching) ||
    (/max-age=(\d+)/.test(caching) && Number(caching.match(/max-age=(\d+)/)[1]) > 3600 &&
     !/no-cache/.test(caching));

// A caching under which firefox, over https, takes its copy of sw.js as it is for its max-age, and
// so never asks the server for a newer build: immutable, without no-cache. Any other caching of
// sw.js, a year's max-age among them, every browser looks past for a newer build.
export const trustedAsImmutable = (caching) =>
    /immutable/i.test(caching) && !/no-cache/i.test(caching);

// Whether the policies a server sends (one header, or several joined by commas) let the page
// compile WebAssembly: each policy's script-src, or its default-src where it has none, must allow
// 'wasm-unsafe-eval' (or 'unsafe-eval'); a page is held to every policy it is sent.
export const refusesWebAssembly = (policies) => policies.split(',').some((policy) => {
  const directives = new Map(policy.split(';').map((directive) => {
    const [name, ...sources] = directive.trim().split(/\s+/);
    return [name.toLowerCase(), sources];
  }));
  const sources = directives.get('script-src') || directives.get('default-src');
  return Boolean(sources) && !sources.includes('\'wasm-unsafe-eval\'') &&
      !sources.includes('\'unsafe-eval\'');
});

const line = (kind, text) => ({kind, text});

// What the page's own answer says of the server: a policy that refuses the WebAssembly, and the
// security headers missing (over https, Strict-Transport-Security among them, which over plain
// http a browser ignores). header(name) is the header's value, or '' where there is none.
export function pageVerdicts(header, {secure = true} = {}) {
  const verdicts = [];
  const policy = header('Content-Security-Policy');
  if (policy && refusesWebAssembly(policy)) {
    verdicts.push(line(
        'problem',
        `the server sends the policy "${policy}", which refuses the drill's WebAssembly: send ` +
            'none for the drill\'s folder, or one whose script-src allows \'wasm-unsafe-eval\'.'));
  }
  const headers = [
    ['X-Content-Type-Options', (value) => value.toLowerCase() === 'nosniff', 'nosniff'],
    ['Referrer-Policy', (value) => value !== '', 'no-referrer'],
    [
      'Content-Security-Policy', (value) => /frame-ancestors/.test(value),
      'frame-ancestors \'none\''
    ],
    ['Permissions-Policy', (value) => value !== '', 'camera=(), microphone=(), geolocation=()'],
    ...(secure ? [[
      'Strict-Transport-Security', (value) => /max-age=[1-9]/.test(value), 'max-age=31536000'
    ]] :
                 []),
  ];
  const missing = headers.filter(([name, good]) => !good(header(name)));
  verdicts.push(
      missing.length ?
          line(
              'warning',
              'security headers to set on the drill\'s folder: ' +
                  missing.map(([name, , value]) => `${name}: ${value}`).join('; ') + '.') :
          line('ok', 'the security headers are set.'));
  return verdicts;
}

// The names of JavaScript's type: any will do.
const JAVASCRIPT = ['text/javascript', 'application/javascript', 'application/x-javascript'];

// What a browser does with a file sent with another type: under X-Content-Type-Options: nosniff
// it refuses a script or a style sheet whose type is not its own, so the drill never starts, or
// starts with a screen it cannot lay out (its console measures a character a line); anything
// else, and any file without nosniff, it takes as what the page asks.
const REFUSED_UNDER_NOSNIFF = {
  'text/javascript': 'the browser refuses to run it, so the drill never starts',
  'text/css':
      'the browser refuses to apply it, so the drill\'s screen is laid out without it and cannot ' +
      'be read',
};

// How no whole answer came: the connection went before the file's end, the server redirected in a
// loop (or past the browser's count), or nothing answered.
const NO_ANSWER = {
  cut: 'the connection broke off before the whole file came: make sure the server (and any ' +
      'proxy before it) sends whole files',
  loop: 'the server redirects it in a loop: take out the redirect that leads back to it',
  none: 'no answer from the server',
};

// A file of the build as the server sent it: {error, how} where no whole answer came (how one of
// 'cut', 'loop' or 'none'), else its status, type (the Content-Type without parameters, lower
// case, '' for none), whether it came with X-Content-Type-Options: nosniff, caching (its
// Cache-Control, '' for none), size, whether it was redirected and to where, and the SHA-256 of
// its bytes (null where the browser cannot say).
export function fileVerdict({name, sha256, type}, sent) {
  if (sent.error !== undefined) {
    return line('problem', `${name}: ${NO_ANSWER[sent.how] ?? NO_ANSWER.none} (${sent.error}).`);
  }
  if (sent.status < 200 || sent.status > 299) {
    return line(
        'problem', `${name}: the server answered ${sent.status}; upload every file of the build.`);
  }
  const caching = sent.caching || '(none)';
  const facts = `${sent.size} bytes, ${sent.type || 'no type'}, Cache-Control ${caching}`;
  const problems = [];
  const warnings = [];
  if (sent.redirected) {
    warnings.push(`redirected to ${sent.url} (the drill copes; no redirect is needed)`);
  }
  const otherBytes = sent.sha256 !== null && sent.sha256 !== sha256;
  const mistyped =
      sent.type !== type && !(type === 'text/javascript' && JAVASCRIPT.includes(sent.type));
  if (mistyped && (otherBytes || sent.sha256 === null) && sent.type === 'text/html' &&
      type !== 'text/html') {
    // A server that answers a file it lacks with a page of its own, as a single-page app's
    // fallback does, answers 200 all the same. Where the browser has no hash to tell the bytes
    // by (plain http), no server sends a file of the build as HTML but for that.
    problems.push(
        'the server answered with a page of its own (text/html) in its place: the file is not ' +
        'there; upload every file of the build');
  } else {
    if (otherBytes) {
      problems.push(
          'its bytes are not this build\'s: upload the build\'s files again, as they are');
    }
    if (mistyped && sent.nosniff && REFUSED_UNDER_NOSNIFF[type]) {
      problems.push(`sent as ${sent.type || 'no type'} with "X-Content-Type-Options: nosniff": ${
          REFUSED_UNDER_NOSNIFF[type]}; send it as ${type}`);
    } else if (mistyped) {
      warnings.push(
          `sent as ${sent.type || 'no type'}, not ${type} (the drill copes, other pages may not)`);
    }
  }
  if (name === 'index.html' && keptLong(sent.caching)) {
    warnings.push('kept long by browsers: send it with "Cache-Control: no-cache"');
  }
  if (problems.length) {
    return line('problem', `${name} (${facts}): ${problems.concat(warnings).join('; ')}.`);
  }
  if (warnings.length) {
    return line('warning', `${name} (${facts}): ${warnings.join('; ')}.`);
  }
  return line('ok', `${name} (${facts})${sent.sha256 !== null ? ', the build\'s own bytes' : ''}.`);
}

// A revalidation of a file asked for again at each visit (index.html, sw.js), as a browser makes
// it with the validator the server sent: {validator} (the ETag or Last-Modified sent, '' for none)
// and the status of the conditional request. A 304 costs a few hundred bytes; anything else sends
// the file whole at every visit.
export function revalidationVerdict(name, {validator, status}) {
  if (!validator) {
    return line(
        'warning',
        `${name} comes with no ETag and no Last-Modified: a browser cannot revalidate it, and ` +
            'fetches it whole at every visit.');
  }
  if (status === 304) {
    return null;
  }
  return line(
      'warning',
      `${name}: a revalidation with its own validator (${validator}) is answered ${status}, not ` +
          '304, so it comes whole at every visit: a compression that changes the ETag (Apache\'s ' +
          'mod_deflate) is the likely cause; the snippet for Apache sends these two uncompressed.');
}

// What the browser itself allows here: a secure context, and WebAssembly.
export const contextVerdicts = ({secure, webAssembly}) =>
    [secure ? line('ok', 'a secure context: the drill installs and plays offline.') :
              line(
                  'warning',
                  'not a secure context (plain http from a host name): the drill plays, but does ' +
                      'not install or play offline, and this check cannot compare the files\' ' +
                      'hashes. Serve the site over https.'),
     webAssembly === true ?
         line('ok', 'this browser may run WebAssembly here.') :
         line('problem', `this browser refuses WebAssembly here (${webAssembly}).`),
];

// sw.js as the server sent it: {status, type, caching, code}; with the build it names, or a
// problem.
export function workerFileVerdicts({status, type = 'text/javascript', caching, code}) {
  if (status < 200 || status > 299) {
    return {
      verdicts: [line(
          'problem', `sw.js: the server answered ${status}; upload every file of the build.`)],
      build: null,
    };
  }
  const verdicts = [];
  if (!JAVASCRIPT.includes(type)) {
    verdicts.push(line(
        'warning',
        `sw.js is sent as ${type || 'no type'}: a browser registers a service worker only from ` +
            'a script sent as text/javascript, so the drill neither installs nor plays offline.'));
  }
  if (trustedAsImmutable(caching)) {
    verdicts.push(line(
        'warning',
        `sw.js is sent with "Cache-Control: ${caching}": firefox, over https, keeps its copy ` +
            'as it is for that long and does not ask for a newer build itself; the drill\'s ' +
            'worker asks in its place, fetching sw.js whole at every visit (chromium and WebKit ' +
            'look past the copy themselves). Send it with "no-cache".'));
  }
  const build = buildOf(code);
  verdicts.push(
      build ?
          line('ok', `the build on the server is ${build.build}.`) :
          line('problem', 'sw.js is not the drill\'s worker: upload the build\'s files again.'));
  return {verdicts, build};
}

// The folder's own address, which a learner is given.
export const folderVerdict = (status) => status >= 200 && status <= 299 ?
    null :
    line('problem', `the folder itself answered ${status}: make index.html its index.`);

// This browser's worker for the site: none where the browser keeps none, else the builds it keeps
// (null for no worker yet) against the server's.
export function workerVerdict({supported, scope, builds}, build) {
  if (!supported) {
    return line('warning', 'this browser keeps no service worker here: no offline play.');
  }
  if (builds === null) {
    return line(
        'ok', 'no worker of the drill\'s in this browser yet: it installs at the first visit.');
  }
  const has = builds.includes(build);
  return line(
      has ? 'ok' : 'warning',
      `this browser's worker, for ${scope}, keeps the builds ${builds.join(', ') || '(none)'}` +
          (has ? ', the server\'s among them.' : ': the server\'s arrives at the next visit.'));
}

// The report's summary, from its lines.
export function summary(verdicts) {
  const count = (kind) => verdicts.filter((verdict) => verdict.kind === kind).length;
  return `Checked: ${count('problem')} problems, ${count('warning')} warnings, ${
      count('ok')} fine.`;
}

// A line as the report shows it.
export const shown = ({kind, text}) => `${kind === 'ok' ? 'OK' : kind.toUpperCase()}: ${text}`;
