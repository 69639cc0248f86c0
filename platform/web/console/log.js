// The log of the console window that assistive tools read: what the drill writes, once, one entry
// for each stretch it writes without waiting. The drill waits to read a line and in the pause
// after a wrong answer; the greeting and its prompt are one entry, a verdict and the next problem
// another, so that a screen reader speaks each whole and in the drill's order, which separate
// entries added at once do not get in every engine. A line still open when the drill waits (a
// prompt, a problem) ends its entry as it stands. The log keeps no more lines than the store,
// keptLines. It reaches the page through the log element alone.
import {LINE_FEED} from './text.js';

export function consoleLog(log, keptLines) {
  const page = log.ownerDocument;
  const view = page.defaultView;
  // What the drill writes as the page opens is held until a second after it has loaded, then
  // logged as one entry: firefox and its screen reader take an entry added sooner for the page's
  // own content, and never speak it.
  const OPENING_HELD = 1000;

  let stretch = [''];  // its lines, the last still open
  let finishing = false;
  // The lines held as the page opens; null once they have gone into the log.
  let held = [];
  // How many lines each entry holds, oldest first.
  const entryLines = [];
  let loggedLines = 0;

  // A screen reader takes an entry word for word the same as the one before for the same event
  // again, and drops it: a problem that comes again right after a right answer would go unheard
  // while its time runs. Such an entry keeps one of the drill's own blanks after its last line,
  // which no voice speaks.
  let lastText = '';

  // A screen reader gives no news of a live region in a window that is not the active one, and
  // may not yet have taken an entry added just before the window went: the last entry added a
  // moment before the window went away, and those added until it is back, are given again then.
  const JUST_BEFORE = 1000;
  let recent = [];  // each {text, at}, at the page's Date.now()
  let awaySince = null;

  function addEntry(written) {
    const entry = page.createElement('p');
    const text = written.join('\n');
    lastText = text === lastText ? `${text} ` : text;
    entry.textContent = lastText;
    const at = view.Date.now();
    recent = recent.filter((added) => awaySince !== null || at - added.at <= JUST_BEFORE);
    recent.push({text, at});
    log.append(entry);
    entryLines.push(written.length);
    loggedLines += written.length;
    while (loggedLines > keptLines) {
      loggedLines -= entryLines.shift();
      log.firstElementChild.remove();
    }
  }

  function finishEntry() {
    finishing = false;
    const written =
        stretch.map((line) => line.trim()).filter((line) => line !== '').slice(-keptLines);
    stretch = [''];
    if (written.length === 0) {
      return;
    }
    if (held !== null) {
      held.push(...written);
    } else {
      addEntry(written);
    }
  }

  function releaseHeld() {
    view.setTimeout(() => {
      const written = held.slice(-keptLines);
      held = null;
      if (written.length > 0) {
        addEntry(written);
      }
    }, OPENING_HELD);
  }
  if (page.readyState === 'complete') {
    releaseHeld();
  } else {
    view.addEventListener('load', releaseHeld, {once: true});
  }

  return {
    written(code) {
      if (code === LINE_FEED) {
        stretch.push('');
      } else {
        stretch[stretch.length - 1] += String.fromCharCode(code);
      }
      // The drill writes a stretch in one go, and gives the page back only when it waits: the
      // entry ends then.
      if (!finishing) {
        finishing = true;
        Promise.resolve().then(finishEntry);
      }
    },
    finish: finishEntry,
    // The window has gone: another took the focus.
    away() {
      if (awaySince === null) {
        awaySince = view.Date.now();
        recent = recent.slice(-1).filter((added) => awaySince - added.at <= JUST_BEFORE);
      }
    },
    // The window is back: the texts of the entries added from just before it went, oldest first.
    back() {
      const missed = awaySince === null ? [] : recent.map((added) => added.text);
      awaySince = null;
      recent = [];
      return missed;
    },
  };
}
