// The page's start-up, in both forms: the console window opened, the drill's WebAssembly fetched
// (the site's file) or taken from the page's script (the one file), and the drill run once it is
// ready. Beside it, what the tests and the figures read of the page: window.drillStatus, the
// drill's exit status once it has ended, and the mark of the drill's first read, how long the page
// took to be ready.

import {openConsoleWindow} from './window.js';

// createDrill: the linked program, a function of the drill's module; wasm: its WebAssembly, as
// bytes or as the name of the site's file; started(): called once the drill runs.
export function startDrill({createDrill, wasm, started = () => {}}) {
  // A browser without WebAssembly (an old one, or one whose settings turn it off) cannot run the
  // drill at all: the learner and the grown-up beside them read why, and what to try.
  if (typeof WebAssembly !== 'object') {
    openConsoleWindow().cannotStart(
        'The drill cannot run in this browser: it needs WebAssembly, which this browser\n' +
        'lacks or has turned off.\n\n' +
        'Try another browser, or a newer one. At school, ask your teacher or the school\'s IT.\n');
    return;
  }
  const oneFile = typeof wasm !== 'string';
  // Asked for before anything else, so that it comes while the window opens. Fetched once:
  // compiled as it arrives when the server labels it as WebAssembly, and from its bytes otherwise
  // (a server that sends it with no type, or another), so that no label makes the page fetch it
  // twice.
  const fetched = oneFile ? null : fetch(wasm, {credentials: 'same-origin'});
  const consoleWindow = openConsoleWindow();

  // When the WebAssembly cannot be had or run, the console says why and what the server's keeper
  // can change, in place of a blank window.
  const name = oneFile ? 'its WebAssembly' : wasm.split('/').pop();
  const check = oneFile ? '' : ' The page check.html beside this one shows what the server sends.';

  // Each paragraph broken into lines of the console's at its blanks, as the console breaks none.
  const lines = (paragraph) => paragraph.split(' ').reduce((text, word) => {
    const last = text.slice(text.lastIndexOf('\n') + 1);
    return !text                           ? word :
        last.length + 1 + word.length < 80 ? `${text} ${word}` :
                                             `${text}\n${word}`;
  }, '');
  const cannotStart = (what, change) => {
    console.error(`addition-drill: ${what}`);
    consoleWindow.cannotStart(
        `${lines(`The drill cannot start: ${what}`)}\n\n` +
        `${lines(`What the keeper of the web server can change: ${change}${check}`)}\n`);
  };
  const notRun = (error) => {
    const message = String(error && error.message);
    if (/Content.Security.Policy|CSP|unsafe-eval/i.test(message)) {
      cannotStart(
          'the browser refused to run its WebAssembly, as a Content-Security-Policy sent with ' +
              'the page does not allow it.',
          'send no Content-Security-Policy header for the drill\'s folder, or one whose ' +
              'script-src allows \'wasm-unsafe-eval\' (the page carries its own policy).');
    } else if (
        error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError) {
      cannotStart(
          `${name} is not the build's WebAssembly (${message}).`,
          'put the build\'s files up again as they are, and send the .wasm file without a ' +
              'compression the browser is not told of.');
    } else {
      cut(message);
    }
  };

  // Its bytes stopped coming: the answer was cut before its end.
  const cut = (message) => cannotStart(
      `the connection broke off before the whole of ${name} came (${message}).`,
      'make sure the server, and any proxy before it, sends whole files.');

  // No answer, asked again to tell why: a redirect the browser gave up following (a loop), an
  // answer cut before its end (which a preload of it may have met first), or none at all.
  const noAnswer = (error) =>
      fetch(wasm, {credentials: 'same-origin', redirect: 'manual', cache: 'no-store'})
          .then(
              (response) => response.type === 'opaqueredirect' ?
                  'loop' :
                  response.arrayBuffer().then(() => 'none', () => 'cut'),
              () => 'none')
          .then(
              (how) => how === 'loop' ?
                  cannotStart(
                      `${name} could not be loaded (the server redirects it in a loop).`,
                      'take out the redirect that leads back to it.') :
                  how === 'cut' ?
                  cut(error.message) :
                  cannotStart(
                      `${name} could not be loaded (no answer from the server).`,
                      'make sure the server is up and sends every file of the drill\'s folder.'));

  function instantiateWasm(imports, receiveInstance) {
    const compiled = (compiling) =>
        compiling.then((result) => receiveInstance(result.instance, result.module), notRun);
    if (oneFile) {
      compiled(WebAssembly.instantiate(wasm, imports));
      return {};
    }
    fetched.then((response) => {
      if (!response.ok) {
        cannotStart(
            `${name} could not be loaded (the server answered ${response.status}).`,
            'put every file of the build in the drill\'s folder, and make sure the server ' +
                'sends them all.');
        return;
      }
      const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
      // Safari before 15 (iPads kept on iOS 12) compiles from the bytes alone.
      compiled(
          type === 'application/wasm' && WebAssembly.instantiateStreaming ?
              WebAssembly.instantiateStreaming(response, imports) :
              response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports)));
    }, noAnswer);
    return {};
  }

  const drill = {
    // What the drill's terminal (terminal.cpp) writes to and reads from.
    consoleWindow: {
      ...consoleWindow,
      readLine(room) {
        if (!performance.getEntriesByName('addition-drill: first read').length) {
          performance.mark('addition-drill: first read');
        }
        return consoleWindow.readLine(room);
      },
    },
    noInitialRun: true,
    instantiateWasm,
    onRuntimeInitialized() {
      // The drill's exit ends its run with the exit status, which the page reports as it ends.
      window.drillStatus =
          drill.ccall('main', 'number', [], [], {async: true})
              .catch(
                  (error) =>
                      error && error.name === 'ExitStatus' ? error.status : Promise.reject(error));
      started();
    },
  };
  createDrill(drill);
}
