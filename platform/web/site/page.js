// The site's page's script: the drill, its WebAssembly the site's file (named by its content by
// the site's maker, as this script's name for it is), and the service worker registered once the
// drill runs.
import createDrill from 'addition-drill-program';

import {startDrill} from '../console/start_up.js';

import {registerServiceWorker} from './register_service_worker.js';

startDrill({
  createDrill,
  wasm: 'index.wasm',
  started: registerServiceWorker,
});
