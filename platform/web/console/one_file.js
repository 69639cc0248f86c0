// The one file's script: the drill with its WebAssembly inside it, so that the page needs nothing
// beside it, from disk or from any server. The build names the linked program and its WebAssembly.
import createDrill from 'addition-drill-program';
import wasm from 'addition-drill-wasm';

import {startDrill} from './start_up.js';

startDrill({createDrill, wasm});
