/*
 * Gathers the parts of a line in a fixed buffer that goes to the terminal in one write, and turns
 * scanned entries into values, retrying after a bad number and ending the program when the input
 * runs out.
 */
#include "console/dialogue.hpp"

#include "console/entry_syntax.hpp"
#include "console/platform.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

void append(Line& line, std::string_view text) {
  while (!text.empty()) {
    if (line.length == sizeof line.bytes) {
      show(line); // a line longer than the room goes out in pieces, in order
    }
    // At least 1, as a full line has just been emptied: with 1020 bytes held, a text of 10 goes in
    // as 4, then 6 after the write.
    const std::size_t room = std::min(text.size(), sizeof line.bytes - line.length);
    std::memcpy(line.bytes + line.length, text.data(), room);
    line.length += room;
    text.remove_prefix(room);
  }
}

void append(Line& line, std::int32_t number) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  append(line, std::string_view(digits, static_cast<std::size_t>(length)));
}

void append(Line& line, double number) {
  char digits[32];
  const int length = std::snprintf(digits, sizeof digits, "%g", number);
  append(line, std::string_view(digits, static_cast<std::size_t>(length)));
}

void show(Line& line) {
  writeOutput(std::string_view(line.bytes, line.length));
  line.length = 0;
}

void readWholeNumber(std::int16_t& v) {
  for (;;) {
    switch (scanWholeNumber(v)) {
    case Entry::read:
      return;
    case Entry::notANumber:
      // A letter that stopped the scan is still pending; left there, it would stop every further
      // scan too.
      discardLine();
      break;
    case Entry::endOfInput:
      endProgram(Ending::inputEnded);
    }
  }
}

void readLetter(char& c) {
  if (scanLetter(c) == Entry::endOfInput) {
    endProgram(Ending::inputEnded);
  }
}
