// Makes the page in its two forms from the linked program and the page's modules: each script
// bundled by esbuild from its entry, with what it imports, minified and lowered to the syntax of
// the oldest browsers the page serves, with a source map beside it for developers; the style
// minified. Then the one file, with its script, style and WebAssembly inside it, sealed by its
// policy; and the site's files as built, with plain names, for make_site.mjs: index.html with its
// script, style and WebAssembly beside it, as files of the site's own, which a school's policy of
// its own files allows, and the worker, the check page and its script.
//
//   node make_page.mjs ESBUILD PROGRAM WASM OUT
//
// PROGRAM and WASM are the linked program's script and WebAssembly; OUT gets addition-drill.html,
// site-files/ (the manifest and the icons are put there by the build) and maps/.

import {spawnSync} from 'node:child_process';
import {copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {sealPage} from './seal_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [esbuild, program, wasm, out] = process.argv.slice(2);
const fail = (why) => {
  console.error(`make_page.mjs: ${why}`);
  process.exit(1);
};

// The oldest browsers the page plays in: an iPad kept on iOS 12, and the Chrome and Firefox of
// the same years.
const TARGET = 'safari12,chrome70,firefox68';

const maps = join(out, 'maps');
const files = join(out, 'site-files');
for (const folder of [maps, files]) {
  rmSync(folder, {recursive: true, force: true});
  mkdirSync(folder, {recursive: true});
}

// esbuild run on args, what it writes back returned; where it fails, or warns, its own words and
// the build stopped.
function run(args) {
  const ran = spawnSync(esbuild, args, {encoding: 'utf8'});
  if (ran.status !== 0 || ran.stderr !== '') {
    process.stderr.write(ran.stderr ?? String(ran.error));
    fail(`esbuild failed on ${args[0]}`);
  }
  return ran.stdout;
}

// One script: the entry and all it imports, as one function run at once. The linked program and
// its WebAssembly are imported by the names the entries give them. Any warning fails the build,
// as a module that imports what is not there does.
function bundle(entry, name) {
  const outfile = join(maps, name);
  run([
    join(here, entry),
    '--bundle',
    '--minify',
    '--format=iife',
    `--target=${TARGET}`,
    '--log-level=warning',
    '--sourcemap=external',
    '--legal-comments=none',
    '--charset=ascii',
    `--alias:addition-drill-program=${program}`,
    `--alias:addition-drill-wasm=${wasm}`,
    '--loader:.wasm=binary',
    `--outfile=${outfile}`,
  ]);
  const code = readFileSync(outfile, 'utf8').trimEnd();
  if (/<\/script/i.test(code)) {
    fail(`${entry} holds "</script", which would end the page's script`);
  }
  return code;
}

function minifiedStyle() {
  return run([
           join(here, 'console/style.css'), '--minify', `--target=${TARGET}`, '--log-level=warning',
           '--loader:.css=css'
         ])
      .trimEnd();
}

// The page without its comments, which only its readers need.
const template =
    readFileSync(join(here, 'console/page.html'), 'utf8').replace(/<!--[^]*?-->\n?/g, '');
const style = minifiedStyle();
const page = (head, script) =>
    template.replace('@PAGE_HEAD@', () => head).replace('@PAGE_SCRIPT@', () => script);

const oneFile = sealPage(
    page(
        `<style>${style}</style>`,
        `<script>${bundle('console/one_file.js', 'one_file.js')}</script>`),
    'one-file');
if (oneFile === null) {
  fail('the one file cannot be sealed');
}
writeFileSync(join(out, 'addition-drill.html'), oneFile);

// The site's page asks for its WebAssembly as it opens, beside its script, rather than once the
// script has come and run.
writeFileSync(
    join(files, 'index.html'),
    page(
        '<link rel="stylesheet" href="style.css">\n' +
            '<link rel="manifest" href="manifest.webmanifest">\n' +
            '<link rel="preload" href="index.wasm" as="fetch" crossorigin>',
        '<script src="index.js"></script>'));
writeFileSync(join(files, 'style.css'), `${style}\n`);
writeFileSync(join(files, 'index.js'), `${bundle('site/page.js', 'index.js')}\n`);
copyFileSync(wasm, join(files, 'index.wasm'));
writeFileSync(join(files, 'sw.js'), `${bundle('site/service_worker.js', 'sw.js')}\n`);
writeFileSync(join(files, 'check.js'), `${bundle('check/check.js', 'check.js')}\n`);
copyFileSync(join(here, 'check/check.html'), join(files, 'check.html'));
