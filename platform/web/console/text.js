// The console's text, apart from the page: the store and its view's rows, the line being typed
// and the keys that wait for the drill's read. It touches no document, so it runs as it is under
// node too. The console window (window.js) draws it and brings it its keys.

export const COLUMNS = 80;
export const ROWS = 25;
export const STORE_LINES = 400;
const LINE_ROOM = 512;
const QUEUE_ROOM = 64;

// What a read reports besides the line's length; terminal.cpp knows the same value.
export const INPUT_ENDS = 0x10000;

export const LINE_FEED = 10;
const BLANK = 32;

// Whether a character may enter a typed line: a single byte that a cell draws as one character.
// DEL and the C1 controls draw as a box or as nothing, and the soft hyphen as nothing, which would
// put their row out of its columns.
const SOFT_HYPHEN = 0xad;
const drawable = (code) =>
    code >= BLANK && code <= 255 && !(code >= 127 && code <= 0x9f) && code !== SOFT_HYPHEN;

// finishLine(typed, ending) takes the line typed so far when a key ends the read: ending is 0 for
// Enter (the line break is not in typed) or INPUT_ENDS at the end of the input.
export function consoleText(finishLine) {
  // The store: 400 lines of 80 character codes, the oldest first.
  const blankLine = () => new Uint8Array(COLUMNS).fill(BLANK);
  const store = Array.from({length: STORE_LINES}, blankLine);
  let cursorRow = 0;
  let cursorColumn = 0;

  // The view: as many columns and rows as fit the screen, at most 80 by 25. On a narrower screen a
  // stored line continues on the next row of the view, as in a terminal of that width; the store
  // stays as it is, so a new width only wraps the view anew. viewTop is the view's first row
  // among the rows of the whole store.
  let viewColumns = COLUMNS;
  let viewRows = ROWS;
  let viewTop = 0;

  // The stored line the drill's latest writing began on: where the last read ended, so that a
  // verdict, or a set's report and the question after it, are read as one stretch.
  let writingStart = 0;

  // Keys typed while the drill is not reading wait here, in order.
  const queue = [];
  // Whether the drill waits for a line, and the line typed so far.
  let reading = false;
  let line = [];

  // ---- The store and the view

  const text = (codes) => String.fromCharCode.apply(null, codes);

  function startNewLine() {
    cursorColumn = 0;
    if (cursorRow < STORE_LINES - 1) {
      ++cursorRow;
    } else {
      store.shift();
      store.push(blankLine());
      writingStart = Math.max(0, writingStart - 1);
    }
  }

  // Writes one character at the cursor; a line that reaches column 80 continues on the next.
  function put(code) {
    if (code === LINE_FEED) {
      startNewLine();
      return;
    }
    store[cursorRow][cursorColumn] = code;
    if (++cursorColumn === COLUMNS) {
      startNewLine();
    }
  }

  // The columns a stored line uses: its text without the trailing blanks, and the cursor's.
  function usedColumns(row) {
    let used = COLUMNS;
    while (used > 0 && store[row][used - 1] === BLANK) {
      --used;
    }
    return row === cursorRow ? Math.max(used, cursorColumn + 1) : used;
  }

  // Where the view's row that starts at a stored line's column start ends: after the last blank
  // that fits, so that words stay whole, or at the view's width where a word is wider than it.
  function rowEnd(row, start, used) {
    const end = start + viewColumns;
    const codes = store[row];
    if (end >= used || codes[end] === BLANK) {
      return end;
    }
    for (let next = end; next > start; --next) {
      if (codes[next - 1] === BLANK) {
        return next;
      }
    }
    return end;
  }

  // A problem waiting for its answer or answered: its addends, "+" and "=", set apart by blanks.
  const PROBLEM_LINE = /^ +\d+ +\+ +\d+ += /;

  // A problem line as one row of a view narrower than it, so that the problem and its answer are
  // read as one: its indentation left out and each run of blanks inside it narrowed to keep
  // blanks (one, or where that is still too wide, none). The caret's cell counts as written.
  // Only the view changes: the store keeps the drill's bytes. null where it still does not fit.
  function narrowedRow(row, used, keep) {
    const codes = store[row];
    let shown = '';
    const places = [];  // for each stored column, its place in the row shown, or -1
    let blanks = 0;
    for (let column = 0; column < used; ++column) {
      const written = codes[column] !== BLANK || (row === cursorRow && column === cursorColumn);
      if (written || (shown !== '' && blanks < keep)) {
        places.push(shown.length);
        shown += String.fromCharCode(codes[column]);
      } else {
        places.push(-1);
      }
      blanks = written ? 0 : blanks + 1;
    }
    return shown.length <= viewColumns ? {row, start: 0, end: used, shown, places} : null;
  }

  function problemRow(row, used) {
    if (used <= viewColumns || !PROBLEM_LINE.test(text(store[row].subarray(0, used)))) {
      return null;
    }
    return narrowedRow(row, used, 1) ?? narrowedRow(row, used, 0);
  }

  // A view of fewer rows than a late verdict, its blank rows and the next problem need at the
  // narrowest width shows no blank rows, so that the verdict's first words are still in sight when
  // the next problem comes.
  const FOLDING_ROWS = 12;

  // The view's rows over the whole store: each the stored line and its columns from start to end
  // (and a narrowed problem line the text it shows, with the places of its columns).
  function wrappedRows() {
    const rows = [];
    const folding = viewRows < FOLDING_ROWS;
    for (let row = 0; row < STORE_LINES; ++row) {
      const used = viewColumns < COLUMNS || folding ? usedColumns(row) : 1;
      if (folding && used === 0) {
        continue;  // never the cursor's line, which uses its cell
      }
      const problem = viewColumns < COLUMNS ? problemRow(row, used) : null;
      if (problem !== null) {
        rows.push(problem);
        continue;
      }
      let start = 0;
      do {
        const end = rowEnd(row, start, used);
        rows.push({row, start, end});
        start = end;
        // The blank a row breaks at starts no row of its own, as in a text that wraps, unless the
        // caret stands on it.
        if (start < used && store[row][start] === BLANK &&
            !(row === cursorRow && cursorColumn === start)) {
          ++start;
        }
      } while (start < used);
    }
    return rows;
  }

  const cursorRowIn = (rows) => rows.findIndex(
      ({row, start, end}) => row === cursorRow && cursorColumn >= start && cursorColumn < end);

  function scrollTo(top, rows = wrappedRows()) {
    viewTop = Math.max(0, Math.min(rows.length - viewRows, top));
  }

  function scrollToCursor() {
    const rows = wrappedRows();
    const cursor = cursorRowIn(rows);
    if (cursor < viewTop) {
      scrollTo(cursor, rows);
    } else if (cursor >= viewTop + viewRows) {
      scrollTo(cursor - viewRows + 1, rows);
    } else {
      scrollTo(viewTop, rows);
    }
  }

  // As a terminal does when its size changes, or at End: the cursor on the last row, or the text
  // from its start where it is shorter than the view.
  function scrollToEnd() {
    const rows = wrappedRows();
    scrollTo(cursorRowIn(rows) - viewRows + 1, rows);
  }

  // Where the latest writing reaches past the view: its first row above it, or the cursor below.
  function writingOutOfSight(rows) {
    const first = rows.findIndex(({row}) => row >= writingStart);
    return {
      first,
      above: first >= 0 && first < viewTop,
      below: cursorRowIn(rows) >= viewTop + viewRows,
    };
  }

  // A learner who cannot swipe sees the rest of what the drill wrote last: the next view's worth
  // below, where the cursor is out of sight, or else that writing from its first row.
  function showMoreWriting() {
    const rows = wrappedRows();
    const {first, below} = writingOutOfSight(rows);
    scrollTo(below ? viewTop + viewRows - 1 : first, rows);
  }

  // The view's rows as text, trailing blanks left out: those before the caret's, the caret's
  // character, and those after it. The caret stands at the typing position while the drill reads;
  // without it (caret null) all the rows are before. above and below tell where the latest
  // writing goes on out of the view.
  function shownRows() {
    const rows = wrappedRows();
    const {above, below} = writingOutOfSight(rows);
    const shown = rows.slice(viewTop, viewTop + viewRows);
    const cursor = reading ? cursorRowIn(rows) - viewTop : -1;
    const before = [];
    const after = [];
    let caret = null;
    shown.forEach(({row, start, end, shown: narrowed, places}, index) => {
      const rowText = narrowed ?? text(store[row].subarray(start, end));
      if (index === cursor) {
        const at = places ? places[cursorColumn] : cursorColumn - start;
        before.push(rowText.slice(0, at));
        caret = rowText[at];
        after.push(rowText.slice(at + 1).trimEnd());
      } else if (caret === null) {
        before.push(rowText.trimEnd());
      } else {
        after.push(rowText.trimEnd());
      }
    });
    return {before: before.join('\n'), caret, after: after.join('\n'), above, below};
  }

  // ---- The stored text, to copy and print

  // The stored lines from first to last as the drill wrote them, trailing blanks left out.
  function storedLines(first, last) {
    const lines = [];
    for (let row = first; row <= last; ++row) {
      lines.push(text(store[row]).trimEnd());
    }
    return lines.join('\n');
  }

  // The whole store: its lines up to the cursor's, the last the drill has written to.
  const storedText = () => storedLines(0, cursorRow);

  // The stored lines that the view's rows from first to last (counted from the view's top) show,
  // each whole, with the blank ones between.
  function shownStoredLines(first, last) {
    const rows = wrappedRows();
    const row = (index) => rows[Math.max(0, Math.min(rows.length - 1, viewTop + index))].row;
    return storedLines(row(first), row(last));
  }

  // ---- Typing a line

  function finishRead(ending) {
    const typed = line;
    reading = false;
    writingStart = cursorRow;
    line = [];
    finishLine(typed, ending);
  }

  function eraseLastTyped() {
    if (line.length === 0) {
      return;  // the prompt cannot be erased
    }
    line.pop();
    // Back over the line's wrap too, so the screen always shows what the line holds.
    if (cursorColumn > 0) {
      --cursorColumn;
    } else if (cursorRow > 0) {
      --cursorRow;
      cursorColumn = COLUMNS - 1;
    }
    store[cursorRow][cursorColumn] = BLANK;
  }

  // One key, taken by the waiting read.
  function edit(key) {
    if (key === 'Enter') {
      startNewLine();
      finishRead(0);
    } else if (key === 'Backspace') {
      eraseLastTyped();
    } else if (key === 'Ctrl+Z' || (key === 'Ctrl+D' && line.length === 0)) {
      finishRead(INPUT_ENDS);
    } else if (typeof key === 'number' && line.length < LINE_ROOM) {
      line.push(key);
      put(key);
    }
    // Ctrl+D within a line, and characters beyond the line's room, do nothing.
  }

  // Takes the waiting keys while the drill reads; tells whether it took any.
  function takeQueuedKeys() {
    let taken = false;
    while (reading && queue.length > 0) {
      edit(queue.shift());
      taken = true;
    }
    return taken;
  }

  // A key into the queue, taken at once if the drill is reading; tells whether a key was taken.
  function enqueue(key) {
    if (queue.length < QUEUE_ROOM) {
      queue.push(key);
    }
    return takeQueuedKeys();
  }

  // Text typed at once, as a paste or an on-screen keyboard sends it. It goes no further than the
  // line and the queue can hold, so a paste of any length costs no more than one of a line's.
  function typeText(typed) {
    let taken = false;
    for (let at = 0; at < typed.length && (reading || queue.length < QUEUE_ROOM);) {
      if (reading && line.length >= LINE_ROOM) {
        at = typed.indexOf('\n', at);  // the line is full: only its end can still be taken
        if (at < 0) {
          break;
        }
      }
      const code = typed.codePointAt(at);
      at += code > 0xffff ? 2 : 1;
      // The console's characters are single bytes; others cannot be typed into it.
      if (code === LINE_FEED) {
        taken = enqueue('Enter') || taken;
      } else if (drawable(code)) {
        taken = enqueue(code) || taken;
      }
    }
    return taken;
  }

  return {
    put,
    scrollToCursor,
    scrollToEnd,
    scrollBy(lines) {
      scrollTo(viewTop + lines);
    },
    showMoreWriting,
    // A new size of the view, in columns and rows, shows the cursor on its last row.
    resize(columns, rows) {
      viewColumns = columns;
      viewRows = rows;
      scrollToEnd();
    },
    viewRows: () => viewRows,
    shownRows,
    storedText,
    shownStoredLines,
    typedText: () => text(line),
    // The drill's read begins: it takes the keys that wait.
    startReading() {
      reading = true;
      return takeQueuedKeys();
    },
    // The read ends without a line, as the window closes.
    stopReading() {
      reading = false;
      line = [];
    },
    reading: () => reading,
    enqueue,
    typeText,
    dropQueuedKeys() {
      queue.length = 0;
    },
  };
}
