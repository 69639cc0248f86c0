// The judge of what a screen reader said of the page's log: whether every line was heard, whole,
// once and in order. Pure logic on text, apart from the screen reader that is listened to
// (screen_reader.mjs).

// The words of a text as heard: what is spoken of a line differs from its characters (Orca and
// speech-dispatcher drop most symbols, "+" and "=" among them, a voice may say those two as words,
// and "1.2" comes out cut in two), so lines and utterances are compared by their runs of letters
// and digits, leaving out the words that "+" and "=" may be.
export const words = (text) =>
    (text.toLowerCase().match(/[a-z0-9]+/g) ?? []).filter((word) => !SYMBOL_WORDS.has(word));
const SYMBOL_WORDS = new Set(['plus', 'equals']);

const indexOf = (haystack, needle, from = 0) => {
  for (let at = from; at + needle.length <= haystack.length; ++at) {
    if (needle.every((word, i) => haystack[at + i] === word)) {
      return at;
    }
  }
  return -1;
};

// What of lines was not heard as it should be, against the utterances in the order spoken: each
// line's words, together, after the line before's, and a line's words not heard again beyond the
// words each line was heard as. An empty list when every line was heard once and in order. The
// lines givenAgain (those the page tells again when its window is back) may each be heard once
// more.
export function unheard(lines, utterances, {givenAgain = []} = {}) {
  const heard = [];
  const edges = new Set();
  for (const text of utterances) {
    edges.add(heard.length);
    heard.push(...words(text));
    edges.add(heard.length);
  }
  const faults = [];
  // The words each line was heard as, so that a problem's two numbers inside a verdict's sum are
  // not taken for the problem heard again; and for each line's words, how many lines with them
  // were not heard in order, which may be heard elsewhere once each.
  const claimed = new Array(heard.length).fill(false);
  const unplaced = new Map();
  let from = 0;
  for (const line of lines) {
    const said = words(line);
    if (said.length === 0) {
      continue;
    }
    const key = said.join(' ');
    unplaced.set(key, unplaced.get(key) ?? 0);
    const at = indexOf(heard, said, from);
    if (at < 0) {
      faults.push(`${indexOf(heard, said) < 0 ? 'never heard' : 'heard out of order'}: ${
          JSON.stringify(line)}`);
      unplaced.set(key, unplaced.get(key) + 1);
    } else {
      claimed.fill(true, at, at + said.length);
      from = at + said.length;
    }
  }
  // A short line ("Right!", a problem's two numbers) may be words of a longer one: it counts as
  // heard again where an utterance begins or ends with it.
  for (const [key, placesLeft] of unplaced) {
    const said = key.split(' ');
    let elsewhere = 0;
    for (let at = indexOf(heard, said); at >= 0; at = indexOf(heard, said, at + 1)) {
      const unclaimed = !claimed.slice(at, at + said.length).some(Boolean);
      if (unclaimed && (said.length >= 3 || edges.has(at) || edges.has(at + said.length))) {
        ++elsewhere;
      }
    }
    const again = givenAgain.filter((line) => words(line).join(' ') === key).length;
    if (elsewhere > placesLeft + again) {
      faults.push(`heard again: ${JSON.stringify(key)}`);
    }
  }
  return faults;
}
