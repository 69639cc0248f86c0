// Seals a linked page with its content security policy, as the first thing in its head, so that
// it covers everything after it.
//
//   node seal_page.mjs one-file|site PAGE
//
// The one file may run only its own inline script and style, named by their hashes (which only
// the linked file has, as its script carries the WebAssembly), and fetch only the data: address
// of that WebAssembly. The site's page may run and fetch only the site's own files, and the site's
// manifest and service worker. Both may compile WebAssembly, and nothing else.

import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';

const [form, file] = process.argv.slice(2);
const html = readFileSync(file, 'utf8');

const hashes =
    (element) => [...html.matchAll(new RegExp(`<${element}>([^]*?)</${element}>`, 'g'))]
                     .map(
                         ([, text]) =>
                             `'sha256-${createHash('sha256').update(text).digest('base64')}'`)
                     .join(' ');

const POLICIES = {
  'one-file': () =>
      [`default-src 'none'`,
       `script-src ${hashes('script')} 'wasm-unsafe-eval'`,
       `style-src ${hashes('style')}`,
       `img-src data:`,
       `connect-src data:`,
       `base-uri 'none'`,
       `form-action 'none'`,
],
  'site': () =>
      [`default-src 'none'`,
       `script-src 'self' 'wasm-unsafe-eval'`,
       `style-src 'self'`,
       `img-src 'self' data:`,
       `connect-src 'self'`,
       `manifest-src 'self'`,
       `worker-src 'self'`,
       `base-uri 'none'`,
       `form-action 'none'`,
],
};

const head = '<meta charset="utf-8">\n';
if (!POLICIES[form] || !html.includes(head) ||
    html.includes('http-equiv="Content-Security-Policy"')) {
  console.error(`seal_page.mjs: cannot seal ${file} as ${form}`);
  process.exit(1);
}
const policy = POLICIES[form]().join('; ');
writeFileSync(
    file,
    html.replace(head, `${head}<meta http-equiv="Content-Security-Policy" content="${policy}">\n`));
