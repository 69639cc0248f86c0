// Makes the folder for a web server from the site's files as built: every file but the pages
// (index.html, check.html) named by its content (index.wasm becomes index.<hash>.wasm), the names
// in the files that refer to them changed to match, each page sealed by its policy, and the service
// worker, sw.js, written last with the build's name and the list of the files it keeps, each with
// its SHA-256 and type, before the worker's code. A name that changes with the
// content makes any caching a server does safe, and lets the worker take a file from the browser's
// HTTP cache; the build's name is a hash of the worker's code and of that list, so two different
// builds never share a name and the same files always make the same site, byte for byte.
//
//   node make_site.mjs FILES SITE [WORKER]
//
// FILES is the folder of the site's files as built (nothing else in it), its sw.js the worker's
// code as bundled; SITE is made anew. WORKER is another worker's code, in place of FILES/sw.js.

import {createHash} from 'node:crypto';
import {mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {extname, join} from 'node:path';

import {sealPage} from '../seal_page.mjs';

import {FILE_TYPES} from './file_types.js';

const [built, site, worker = join(built, 'sw.js')] = process.argv.slice(2);

const TEXT = new Set(['.html', '.js', '.webmanifest']);
// The pages, each sealed by its policy once the names in it are the site's.
const PAGES = {
  'index.html': 'site',
  'check.html': 'check'
};

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const fail = (why) => {
  console.error(`make_site.mjs: ${why}`);
  process.exit(1);
};

const plain = readdirSync(built).filter((name) => name !== 'sw.js').sort();
for (const name of plain) {
  if (!FILE_TYPES[extname(name)]) {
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
      // The manifest without its indentation, which only its readers need.
      if (extname(name) === '.webmanifest') {
        text = JSON.stringify(JSON.parse(text));
      }
      const others = plain.filter((other) => other !== name && refersTo(text, other));
      if (others.some((other) => !named.has(other))) {
        continue;
      }
      for (const other of others) {
        text = text.replace(pattern(other), (_, quote) => `${quote}${named.get(other)[0]}${quote}`);
      }
      if (PAGES[name]) {
        text = sealPage(text, PAGES[name]) ?? fail(`${name} cannot be sealed`);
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
    files.push([contentNamed, sha256(bytes), FILE_TYPES[extname(name)]]);
  }
}
const code = readFileSync(worker, 'utf8');
const list = JSON.stringify(files);
const build = sha256(`${code.length}\0${code}${list}`).slice(0, 16);
// The build's name and list on a line of their own, the first, which the check page reads too.
writeFileSync(join(site, 'sw.js'), `self.drillBuild = ${JSON.stringify({build, files})};\n${code}`);
