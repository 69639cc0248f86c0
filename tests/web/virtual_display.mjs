// A virtual display of the tests' own: Xvfb on a number no other display has, for a browser or a
// screen reader that needs one. A number taken meanwhile by another server makes this one end:
// then the next is tried.

import {spawn} from 'node:child_process';
import {existsSync} from 'node:fs';
import {setTimeout as sleep} from 'node:timers/promises';

const XVFB = process.env.ADDITION_DRILL_XVFB ?? 'Xvfb';

// The display started: its name (":123"), its server, and gone(), what the server said as it
// ended should it go after it was chosen (null while it runs), the reason later failures give.
// start(command, args, options) starts the server, as the caller starts its programs; size is
// the screen's, as Xvfb takes it.
export async function startVirtualDisplay({start = spawn, size = '1280x1024x24'} = {}) {
  let why = 'every number tried was taken';
  for (let number = 100 + (process.pid * 7 + Date.now()) % 800, tries = 0; tries < 20;
       ++number, ++tries) {
    if (existsSync(`/tmp/.X11-unix/X${number}`) || existsSync(`/tmp/.X${number}-lock`)) {
      continue;
    }
    const server = start(
        XVFB, [`:${number}`, '-screen', '0', size, '-nolisten', 'tcp', '-noreset'],
        {stdio: ['ignore', 'ignore', 'pipe']});
    let said = '';
    server.stderr.on('data', (text) => said += text);
    let ended = false;
    let chosen = false;
    let gone = null;
    server.on('exit', (code, signal) => {
      ended = true;
      why = `Xvfb :${number} ended (${signal ?? code}): ${said.trim()}`;
      if (chosen) {
        gone = why;
      }
    });
    for (const deadline = Date.now() + 10000; !ended && Date.now() < deadline; await sleep(20)) {
      if (existsSync(`/tmp/.X11-unix/X${number}`)) {
        // Still there a moment later: the display is this server's.
        await sleep(100);
        if (!ended) {
          chosen = true;
          return {name: `:${number}`, server, gone: () => gone};
        }
      }
    }
    server.kill('SIGKILL');
  }
  throw new Error(`no virtual display could be started: ${why}`);
}
