// Writes the site's service worker, sw.js, from its template once every other file of the site is
// built: the files it keeps, in the build's order, and the build they make, named by a hash of
// the template, of the list, and of each file's name and bytes, so that two different builds
// never share a name and the same files always make the same sw.js.
//
//   node make_service_worker.mjs TEMPLATE SITE FILE...

import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [template, site, ...files] = process.argv.slice(2);
const code = readFileSync(template, 'utf8');
const list = JSON.stringify(files);
const hash = createHash('sha256');
hash.update(`${code.length}\0`).update(code).update(`${list.length}\0`).update(list);
for (const file of files) {
  const bytes = readFileSync(join(site, file));
  hash.update(`${file}\0${bytes.length}\0`).update(bytes);
}
const build = hash.digest('hex').slice(0, 16);
writeFileSync(
    join(site, 'sw.js'), code.replace('@BUILD@', () => build).replace('@FILES@', () => list));
