// The console window's rules, apart from the page: what each key and each input of an on-screen
// keyboard does, when the Answer field takes the focus, how far a wheel or a finger scrolls, and
// the text's size and the view's columns and rows for the room the screen leaves. They touch no
// document, so they run as they are under node too; the console window (window.js) measures the
// page, asks these, and does what they say.
// The text's size in rem, so that it follows the browser's font size as well as its zoom: never
// under the smallest that reads well, and no bigger than 80 columns and 25 lines need on a
// laptop. A touch screen held in the hand gives the text what room its 25 lines leave.
const SMALLEST_TEXT = 1;
const LARGEST_TEXT = 1.125;
const LARGEST_TOUCH_TEXT = 2;
// The line height the page's style asks for, against which a reader's own is measured.
const LINE_HEIGHT = 1.2;

// A control key's letter. Where the layout's letters are not Latin (Cyrillic, Greek), the key
// is known by its place on the keyboard.
function controlLetter(key, code) {
  if (/^[a-z]$/i.test(key)) {
    return key.toLowerCase();
  }
  const place = /^Key([A-Z])$/.exec(code);
  return place ? place[1].toLowerCase() : '';
}

// What a key pressed does, from its event's key, code and modifiers: null where the console
// leaves it to the page (the page's own keys, a button's, Tab), else one of
//   {scroll: lines} or {scrollToEnd: true}: the view moves, the drill running or not;
//   {selectAll: true}: the console's text selected, not the field's;
//   {close: true}: the drill ends at once (Ctrl+C with nothing selected, Ctrl+Break);
//   {type: name} or {text}: a key for the drill's read, the focus brought back to the console;
//   {ignore: true}: a control key the console swallows.
// running: the drill takes keys; textSelected: text of the page is selected; viewRows: the
// view's rows, which a page key scrolls; allRows: more rows than the store can hold.
export function keyAction(event, {running, textSelected, viewRows, allRows}) {
  if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') {
    return null;  // the on-screen keyboard or an input method: its text comes as input events
  }
  if (event.onButton) {
    return null;
  }
  const key = event.key;
  const control = event.ctrlKey && !event.altKey;  // AltGr reports Ctrl and Alt together
  if (!control && !event.altKey && !event.metaKey) {
    const scroll = {
      ArrowUp: -1,
      ArrowDown: 1,
      PageUp: -viewRows,
      PageDown: viewRows,
      Home: -allRows,
    }[key];
    if (scroll !== undefined) {
      return {scroll};
    }
    if (key === 'End') {
      return {scrollToEnd: true};
    }
  }
  const letter = control ? controlLetter(key, event.code) : '';
  if (control && letter === 'a' && !event.shiftKey) {
    return {selectAll: true};
  }
  if (!running || event.metaKey) {
    return null;  // the page's own keys, such as copying, work as always
  }
  if ((control && letter === 'c' && !textSelected) || key === 'Cancel' ||
      (event.ctrlKey && event.code === 'Pause')) {
    return {close: true};
  }
  if (control && (letter === 'z' || letter === 'd')) {
    return {type: letter === 'z' ? 'Ctrl+Z' : 'Ctrl+D'};
  }
  if (key === 'Enter' || key === 'Backspace') {
    return {type: key};
  }
  if ([...key].length === 1 && !control) {
    return {text: key};
  }
  if (key === 'Escape') {
    return {ignore: true};
  }
  return null;  // Tab and Shift+Tab move the focus, as on any page
}

// What an input of the on-screen keyboard of a tablet or phone does, through the hidden field:
// null where the field keeps it (a composition under way, or the drill not taking keys).
export function inputAction(inputType, data, running) {
  if (inputType === 'insertCompositionText' || !running) {
    return null;
  }
  if (inputType === 'deleteContentBackward') {
    return {type: 'Backspace'};
  }
  if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') {
    return {type: 'Enter'};
  }
  return data ? {text: data} : {ignore: true};
}

// ---- The focus

// A press outside the console (and its buttons) does not take the focus away at all, so the
// on-screen keyboard stays up.
export const pressKeepsFocus = ({inView, onButton}) => !inView && !onButton;

// A click or tap anywhere but the buttons gives the console the keyboard back (and brings up
// the on-screen one), unless it selected text to copy.
export const clickFocuses = ({textSelected, onButton}) => !textSelected && !onButton;

// A window given the focus back (by the window manager, or a click on it) gives the field its
// focus anew while the drill takes keys, with a focus event of its own: a screen reader that
// left focus mode as the window lost the focus goes back to it on the Answer field, rather than
// taking the answer's digits for its own moves. Only where the field had the focus as the
// window lost it: Tab out of the page is left alone.
export const windowFocusRefocuses = ({running, fieldHadFocus, textSelected}) =>
    running && fieldHadFocus && !textSelected;

// ---- Scrolling by mouse and touch

// The wheel's turns in whole lines, the fraction kept for the next: its delta is in lines,
// pages or pixels (deltaMode 1, 2 or 0).
export function wheelLines(kept, deltaY, deltaMode, viewRows, lineHeight) {
  const lines = kept +
      (deltaMode === 1     ? deltaY :
           deltaMode === 2 ? deltaY * viewRows :
                             deltaY / lineHeight);
  const whole = Math.trunc(lines);
  return {whole, kept: lines - whole};
}

// A finger's drag in whole lines, from where the last whole line was counted: a drag up scrolls
// down. from is what to count the next from.
export function dragLines(from, y, lineHeight) {
  const lines = Math.trunc((from - y) / lineHeight);
  return {lines, from: from - lines * lineHeight};
}

// ---- Fitting the view

// The text's size, in CSS pixels, for the room the window leaves the console (width and
// height), the cell drawn now (its width and height without the reader's spacing, at size
// pixels), the root's font size rem, and whether a touch screen is held in the hand: the
// largest at which all 80 columns and 25 lines fit, within the limits; held in the hand, the
// 25 lines alone set it, as larger text matters more there than all the columns. fitted is the
// size before the smallest is applied, largest the limit, which together say whether the whole
// window fits. In full screen (a teacher's projector), fullScreen is how far the browser has been
// zoomed since it began: the text is as large as shows the whole 80 by 25 there, with no limit,
// times that, so that the zoom still enlarges it (fewer columns then).
export function textSize({room, drawn, rem, inHand, columns, rows, fullScreen = null}) {
  const columnWidth = drawn.unspacedWidth / drawn.size;
  const lineHeight = drawn.unspacedHeight / drawn.size;
  const largest =
      fullScreen !== null ? Infinity : (!inHand ? LARGEST_TEXT : LARGEST_TOUCH_TEXT) * rem;
  const linesSize = room.height / lineHeight / rows;
  const whole = Math.min(room.width / columnWidth / columns, linesSize);
  const fitted =
      fullScreen !== null ? whole * fullScreen : Math.min(!inHand ? whole : linesSize, largest);
  const size = Math.max(SMALLEST_TEXT * rem, Math.floor(fitted * 100) / 100);
  return {size, fitted, largest};
}

// The view for the cell drawn at that size: as many columns and rows as fit the room, at least
// one and at most 80 by 25, and its box in pixels; windowed where the whole window fits at the
// largest size within its margins and border (frameRoom), so it stands as a window; elsewhere
// it fills the screen.
export function viewShape({room, cell, sized, inHand, frameRoom, columns, rows}) {
  const viewColumns = Math.max(1, Math.min(columns, Math.floor(room.width / cell.width)));
  const viewRows = Math.max(1, Math.min(rows, Math.floor(room.height / cell.height)));
  return {
    columns: viewColumns,
    rows: viewRows,
    width: Math.min(room.width, Math.ceil(viewColumns * cell.width)),
    height: viewRows * cell.height,
    windowed: !inHand && sized.fitted >= sized.largest &&
        columns * cell.width + frameRoom <= room.width &&
        rows * cell.height + frameRoom <= room.height,
  };
}

// How far a reader's own line height spreads a line against the page's, from the style drawn:
// the cell's height divided by it is the height that chooses the text's size.
export const lineSpread = (lineHeight, size) =>
    (lineHeight || LINE_HEIGHT * size) / (LINE_HEIGHT * size);
