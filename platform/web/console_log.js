// The log of the console window that assistive tools read: every line the drill writes, once, as
// it is written; a line still open when the drill waits for a key (a prompt, a problem) goes as it
// stands. The log keeps no more lines than the store, keptLines.
'use strict';

Module.consoleLog = (log, keptLines) => {
  const LINE_FEED = 10;
  let logLine = '';

  function finishLogLine() {
    const written = logLine.trim();
    logLine = '';
    if (written === '') {
      return;
    }
    const entry = document.createElement('p');
    entry.textContent = written;
    log.append(entry);
    while (log.childElementCount > keptLines) {
      log.firstElementChild.remove();
    }
  }

  return {
    written(code) {
      if (code === LINE_FEED) {
        finishLogLine();
      } else {
        logLine += String.fromCharCode(code);
      }
    },
    finish: finishLogLine,
  };
};
