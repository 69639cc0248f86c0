#include "console/dialogue.hpp"

#include "console/entry_syntax.hpp"
#include "console/terminal.hpp"

#include <cstdio>

void writeText(const char* text) {
  writeOutput(text);
}

void writeWholeNumber(std::int32_t number) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  writeOutput({digits, static_cast<std::size_t>(length)});
}

void writeReal(double number) {
  char digits[32];
  const int length = std::snprintf(digits, sizeof digits, "%g", number);
  writeOutput({digits, static_cast<std::size_t>(length)});
}

void readWholeNumber(std::int16_t& v) {
  for (;;) {
    switch (scanWholeNumber(v)) {
    case Entry::read:
      return;
    case Entry::notANumber:
      discardLine();
      break;
    case Entry::endOfInput:
      endAtEndOfInput();
    }
  }
}

void readLetter(char& c) {
  if (scanLetter(c) == Entry::endOfInput) {
    endAtEndOfInput();
  }
}
