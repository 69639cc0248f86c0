// The locked node modules, which tools/install-prerequisites --tests web puts outside the source
// tree, in a folder named after the lockfile's hash: require(name) of them, for the browser tests,
// the web benchmark and the linter.

import {createHash} from 'node:crypto';
import {existsSync, readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {homedir} from 'node:os';
import {join} from 'node:path';

export const nodeModules = (() => {
  const lock = new URL('package-lock.json', import.meta.url);
  const hash = createHash('sha256').update(readFileSync(lock)).digest('hex').slice(0, 16);
  const cache = process.env.XDG_CACHE_HOME || join(homedir(), '.cache');
  const folder = join(cache, 'addition-drill', 'node-modules', hash);
  if (!existsSync(join(folder, 'node_modules'))) {
    throw new Error(`no node modules in ${folder}: run tools/install-prerequisites --tests web`);
  }
  return createRequire(join(folder, 'package.json'));
})();
