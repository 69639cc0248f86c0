#include "console/entry_syntax.hpp"

#include "console/input.hpp"

namespace {

bool isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// False when the input ends first.
bool skipWhiteSpace() {
  for (int c = peekInput(); c != END_OF_INPUT; c = peekInput()) {
    if (!isWhiteSpace(c)) {
      return true;
    }
    takeInput();
  }
  return false;
}

// The digit's value in the base, or -1 for a character that is no digit of it.
int digitValue(int c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

} // namespace

Entry scanWholeNumber(std::int16_t& v) {
  if (!skipWhiteSpace()) {
    return Entry::endOfInput;
  }
  bool negative = false;
  if (peekInput() == '+' || peekInput() == '-') {
    negative = peekInput() == '-';
    takeInput();
  }
  unsigned base = 10;
  if (peekInput() == '0') {
    takeInput();
    if (peekInput() == 'x' || peekInput() == 'X') {
      takeInput();
      base = 16;
    } else if (digitValue(peekInput(), 8) >= 0) {
      base = 8;
    } else {
      v = 0; // a lone 0; what follows it stays pending
      return Entry::read;
    }
  }
  if (digitValue(peekInput(), base) < 0) {
    return Entry::notANumber;
  }
  // Assembled in 32 bits that wrap, then cut to 16: an entry of any size reads as its value
  // modulo 65536.
  std::uint32_t value = 0;
  for (int digit = digitValue(peekInput(), base); digit >= 0;
       digit = digitValue(peekInput(), base)) {
    value = value * base + static_cast<unsigned>(digit);
    takeInput();
  }
  if (negative) {
    value = 0u - value;
  }
  v = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return Entry::read;
}

Entry scanLetter(char& c) {
  if (!skipWhiteSpace()) {
    return Entry::endOfInput;
  }
  c = static_cast<char>(peekInput());
  takeInput();
  return Entry::read;
}

void discardLine() {
  for (int c = peekInput(); c != END_OF_INPUT; c = peekInput()) {
    takeInput();
    if (c == '\n') {
      return;
    }
  }
}
