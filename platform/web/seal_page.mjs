// Seals a page with its content security policy, as the first thing in its head, so that it
// covers everything after it. The one file may run only its own inline script and style, named by
// their hashes, and fetches nothing; the site's page may run and fetch only the site's own files,
// and the site's manifest and service worker. Both may compile WebAssembly, and nothing else.
// The site's check page runs its own script file, and compiles a WebAssembly of a few bytes to
// see whether the drill's may run.

import {createHash} from 'node:crypto';

const hashes =
    (html, element) => [...html.matchAll(new RegExp(`<${element}>([^]*?)</${element}>`, 'g'))]
                           .map(
                               ([, text]) =>
                                   `'sha256-${createHash('sha256').update(text).digest('base64')}'`)
                           .join(' ');

const POLICIES = {
  'one-file': (html) =>
      [`default-src 'none'`,
       `script-src ${hashes(html, 'script')} 'wasm-unsafe-eval'`,
       `style-src ${hashes(html, 'style')}`,
       `img-src data:`,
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
  'check': () =>
      [`default-src 'none'`,
       `script-src 'self' 'wasm-unsafe-eval'`,
       `img-src data:`,
       `connect-src 'self'`,
       `base-uri 'none'`,
       `form-action 'none'`,
],
};

const HEAD = '<meta charset="utf-8">\n';

// The page's HTML with its policy; null where it cannot be sealed (no charset to put the policy
// after, a policy already there, or a form not known).
export function sealPage(html, form) {
  if (!POLICIES[form] || !html.includes(HEAD) ||
      html.includes('http-equiv="Content-Security-Policy"')) {
    return null;
  }
  const policy = POLICIES[form](html).join('; ');
  return html.replace(
      HEAD, () => `${HEAD}<meta http-equiv="Content-Security-Policy" content="${policy}">\n`);
}
