// The page's start-up: the drill runs once the WebAssembly is ready. Beside it, what the tests
// and the figures read of the page: window.drillStatus, the drill's exit status once it has
// ended, and the mark of the drill's first read, how long the page took to be ready.
'use strict';

// The WebAssembly, fetched once: compiled as it arrives when the server labels it as
// WebAssembly, and from its bytes otherwise (a server that sends it with no type, or another), so
// that no label makes the page fetch it twice. When it cannot be had or run, the console says why
// and what the server's keeper can change, in place of a blank window. Written without the
// newest syntax (?., ??, await, destructuring), which the build's minifier does not take.
Module.instantiateWasm = (imports, receiveInstance) => {
  // The linked script's own name of the WebAssembly: the site's file, or the one file's data:
  // address. Newer toolchains name it only after asking this hook, through findWasmBinary.
  const file = typeof wasmBinaryFile === 'string' ? wasmBinaryFile : findWasmBinary();
  const oneFile = file.startsWith('data:');
  const name = oneFile ? 'its WebAssembly' : file.split('/').pop();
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
    Module.consoleWindow.cannotStart(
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
    } else {
      cannotStart(
          `${name} is not the build's WebAssembly (${message}).`,
          'put the build\'s files up again as they are, and send the .wasm file without a ' +
              'compression the browser is not told of.');
    }
  };
  fetch(file, {credentials: 'same-origin'})
      .then(
          (response) => {
            if (!response.ok) {
              cannotStart(
                  `${name} could not be loaded (the server answered ${response.status}).`,
                  'put every file of the build in the drill\'s folder, and make sure the server ' +
                      'sends them all.');
              return;
            }
            const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
            const compiled = type === 'application/wasm' ?
                WebAssembly.instantiateStreaming(response, imports) :
                response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
            compiled.then((result) => receiveInstance(result.instance, result.module), notRun);
          },
          () => cannotStart(
              `${name} could not be loaded (no answer from the server).`,
              'make sure the server is up and sends every file of the drill\'s folder.'));
  return {};
};

(() => {
  const consoleWindow = Module.consoleWindow;
  const readLine = consoleWindow.readLine;
  consoleWindow.readLine = (buffer, room) => {
    if (!performance.getEntriesByName('addition-drill: first read').length) {
      performance.mark('addition-drill: first read');
    }
    return readLine(buffer, room);
  };
})();

Module.noInitialRun = true;
Module.onRuntimeInitialized = () => {
  window.drillStatus =
      Module.ccall('main', 'number', [], [], {async: true})
          .catch((error) => error instanceof ExitStatus ? error.status : Promise.reject(error));
};
