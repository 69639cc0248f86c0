// Writes the site's service worker, sw.js, from its template once every other file of the site is
// built: the files it keeps, and the build they make, named by a hash of their names and bytes.
//
//   node make_service_worker.mjs TEMPLATE SITE FILE...

import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [template, site, ...files] = process.argv.slice(2);
const hash = createHash('sha256');
for (const file of files) {
  const bytes = readFileSync(join(site, file));
  hash.update(`${file}\0${bytes.length}\0`).update(bytes);
}
const build = hash.digest('hex').slice(0, 16);
writeFileSync(
    join(site, 'sw.js'),
    readFileSync(template, 'utf8').replace('@BUILD@', build).replace('@FILES@', files.join(' ')));
