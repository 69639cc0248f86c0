// Makes the folder for a web server from the site's files as built: every file but the pages
// (index.html, check.html) named by its content (index.js becomes index.<hash>.js), the names in
// the files that refer to them changed to match, and the service worker, sw.js, written last with
// the list of the files it keeps, each with its SHA-256 and type. A name that changes with the
// content makes any caching a server does safe, and lets the worker take a file from the browser's
// HTTP cache; the build's name is a hash of the worker's code and of that list, so two different
// builds never share a name and the same files always make the same site, byte for byte.
//
//   node make_site.mjs FILES SITE [WORKER]
//
// FILES is the folder of the site's files as built (nothing else in it); SITE is made anew.
// WORKER is the worker's code after its rules, service_worker.js unless named.

import {createHash} from 'node:crypto';
import {mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, extname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [built, site, worker = join(here, 'service_worker.js')] = process.argv.slice(2);

// The type the worker keeps each file with, whatever a server labels it.
const TYPES = {
  '.css': 'text/css',
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
};
const TEXT = new Set(['.css', '.html', '.js', '.webmanifest']);

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const fail = (why) => {
  console.error(`make_site.mjs: ${why}`);
  process.exit(1);
};

const plain = readdirSync(built).sort();
for (const name of plain) {
  if (!TYPES[extname(name)] || name === 'sw.js') {
    fail(`${name} is not a file of the site`);
  }
}
if (!plain.includes('index.html')) {
  fail(`no index.html in ${built}`);
}

// Each file's bytes with the names it refers to (a name in quotes) changed to the named ones; a
// file is named once every file it refers to is.
const pattern = (name) => new RegExp(`(["'])${name.replace(/[.]/g, '\\.')}\\1`, 'g');
const refersTo = (text, name) => pattern(name).test(text);
const named = new Map();  // plain name -> [name, bytes]
while (named.size < plain.length) {
  const before = named.size;
  for (const name of plain.filter((name) => !named.has(name))) {
    let bytes = readFileSync(join(built, name));
    if (TEXT.has(extname(name))) {
      let text = bytes.toString('utf8');
      // A style sheet without its comments, which only its readers need, as the script is
      // minified by its linking.
      if (extname(name) === '.css') {
        text = text.replace(/\/\*[^]*?\*\//g, '').replace(/^\s*\n/gm, '');
      }
      const others = plain.filter((other) => other !== name && refersTo(text, other));
      if (others.some((other) => !named.has(other))) {
        continue;
      }
      for (const other of others) {
        text = text.replace(pattern(other), (_, quote) => `${quote}${named.get(other)[0]}${quote}`);
      }
      bytes = Buffer.from(text, 'utf8');
    }
    const extension = extname(name);
    const contentNamed = extension === '.html' ?
        name :
        `${name.slice(0, -extension.length)}.${sha256(bytes).slice(0, 16)}${extension}`;
    named.set(name, [contentNamed, bytes]);
  }
  if (named.size === before) {
    fail('the files refer to each other in a ring');
  }
}

rmSync(site, {recursive: true, force: true});
mkdirSync(site, {recursive: true});
const files = [];
// The check of the server (check.html and its script) is not the drill's: the worker leaves it
// to the server.
for (const name of plain) {
  const [contentNamed, bytes] = named.get(name);
  writeFileSync(join(site, contentNamed), bytes);
  if (!name.startsWith('check.')) {
    files.push([contentNamed, sha256(bytes), TYPES[extname(name)]]);
  }
}
// The worker's code without its comments' lines, its indentation and its blank lines, which only
// its readers need (it has no text spanning lines).
const code = [join(here, 'worker_rules.js'), worker]
                 .map(
                     (file) => readFileSync(file, 'utf8')
                                   .replace(/^ *\/\/.*\n/gm, '')
                                   .replace(/^ +/gm, '')
                                   .replace(/^\n/gm, ''))
                 .join('');
const list = JSON.stringify(files);
const build = sha256(`${code.length}\0${code}${list}`).slice(0, 16);
writeFileSync(
    join(site, 'sw.js'), code.replace('@BUILD@', () => build).replace('@FILES@', () => list));
