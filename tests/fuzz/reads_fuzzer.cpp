// Feeds arbitrary bytes to the console's reads, through the input buffer that the terminal's
// pieces refill, and checks each read against a plain model of the entry syntax: the value read,
// what is left pending, and that every read either takes input or meets the end of it.
//
// The first byte chooses the kinds of read, one bit a read (set: a letter); the rest is the input.
// The terminal hands it over a line at a time, as a terminal does, and in pieces of 1 to 5 bytes
// in turn, as a pipe may: an entry split between two pieces reads as one.

#include "console/dialogue.hpp"
#include "console/input.hpp"
#include "console/platform.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::string_view input;
std::size_t handedOver = 0; // how much of the input the terminal has given the buffer
unsigned pieces = 0;
bool endGiven = false;

// How far the reads have taken the input.
std::size_t position() {
  return handedOver - pendingInput().size();
}

// Where a read that meets the end of the input comes back to, as the program would end there. The
// jump passes over the console's frames, which hold nothing to destroy, so the console is built as
// the program has it, without exceptions.
std::jmp_buf inputEnded;

void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "read at %zu: %s\n", position(), what);
    std::abort();
  }
}

// What a read should do, worked out from the input alone.
struct Expected {
  bool ended = false;
  int value = 0;
  std::size_t next = 0;
};

bool isWhiteSpace(char c) {
  return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

std::size_t skipWhiteSpace(std::size_t at) {
  while (at < input.size() && isWhiteSpace(input[at])) {
    ++at;
  }
  return at;
}

std::size_t skipDigits(std::size_t at, std::string_view digits) {
  while (at < input.size() && digits.find(input[at]) != std::string_view::npos) {
    ++at;
  }
  return at;
}

int digitValue(char c) {
  const std::string_view lower = "0123456789abcdef";
  const std::string_view upper = "0123456789ABCDEF";
  const std::size_t found = lower.find(c);
  return static_cast<int>(found != std::string_view::npos ? found : upper.find(c));
}

Expected expectNumber(std::size_t at) {
  const std::string_view decimal = "0123456789";
  const std::string_view octal = "01234567";
  const std::string_view hexadecimal = "0123456789abcdefABCDEF";
  for (;;) {
    at = skipWhiteSpace(at);
    if (at == input.size()) {
      return {true, 0, at};
    }
    std::size_t p = at;
    const bool negative = input[p] == '-';
    if (input[p] == '+' || input[p] == '-') {
      ++p;
    }
    int base = 10;
    std::size_t first = p;
    if (input.substr(p, 2) == "0x" || input.substr(p, 2) == "0X") {
      base = 16;
      first = p + 2;
    } else if (input.substr(p, 1) == "0") {
      if (p + 1 == input.size() || octal.find(input[p + 1]) == std::string_view::npos) {
        return {false, 0, p + 1};
      }
      base = 8;
      first = p + 1;
    }
    const std::size_t end = skipDigits(first, base == 16  ? hexadecimal
                                              : base == 8 ? octal
                                                          : decimal);
    if (end == first) {
      // No number: the line is dropped and the read starts again on the next.
      const std::size_t lineBreak = input.find('\n', first);
      at = lineBreak == std::string_view::npos ? input.size() : lineBreak + 1;
      continue;
    }
    int value = 0;
    for (std::size_t i = first; i < end; ++i) {
      value = (value * base + digitValue(input[i])) % 65536;
    }
    if (negative) {
      value = (65536 - value) % 65536;
    }
    return {false, value >= 32768 ? value - 65536 : value, end};
  }
}

Expected expectLetter(std::size_t at) {
  at = skipWhiteSpace(at);
  if (at == input.size()) {
    return {true, 0, at};
  }
  return {false, static_cast<unsigned char>(input[at]), at + 1};
}

} // namespace

std::size_t readInput(char* into, std::size_t room) {
  require(!endGiven, "the terminal was asked for more after the input's end");
  const std::string_view rest = input.substr(handedOver);
  const std::size_t lineEnd = rest.find('\n');
  std::size_t length = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
  length = std::min({length, room, std::size_t{1} + pieces++ % 5});
  rest.copy(into, length);
  handedOver += length;
  endGiven = length == 0;
  return length;
}
void writeOutput(std::string_view) {}
void leaveTerminal() {}
void endProgram(Ending ending) {
  require(ending == Ending::inputEnded,
          "the program ended for another reason than the input's end");
  std::longjmp(inputEnded, 1);
}

namespace {

// One read, of a letter or of a whole number, whose value it leaves in value; false when the read
// met the end of the input, which comes back here.
bool readOne(bool letter, int& value) {
  if (setjmp(inputEnded) != 0) {
    return false;
  }
  if (letter) {
    char c = '\0';
    readLetter(c);
    value = static_cast<unsigned char>(c);
  } else {
    std::int16_t v = 0;
    readWholeNumber(v);
    value = v;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned kinds = data[0];
  input = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
  forgetInput();
  handedOver = 0;
  pieces = 0;
  endGiven = false;
  for (unsigned read = 0;; ++read) {
    const bool letter = (kinds >> (read % 8)) & 1u;
    const std::size_t before = position();
    const Expected expected = letter ? expectLetter(before) : expectNumber(before);
    int value = 0;
    if (!readOne(letter, value)) {
      require(expected.ended, "the read met the end of input where the entry was complete");
      require(position() == input.size(), "the input ended with some of it never taken");
      return 0;
    }
    require(!expected.ended, "the read returned where the input should have ended it");
    require(value == expected.value, "the value read differs from the entry's");
    require(position() == expected.next, "the read left other input pending than the entry's rest");
    require(position() > before, "the read took no input");
  }
}
