// The page's start-up: the drill runs once the WebAssembly is ready. Beside it, what the tests
// and the figures read of the page: window.drillStatus, the drill's exit status once it has
// ended, and the mark of the drill's first read, how long the page took to be ready.
'use strict';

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
