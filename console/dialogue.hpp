#pragma once

// What the drill does with its console: write texts, whole numbers and reals (say, below), and
// read a whole number or a letter. Every write is on the screen before it returns, so a prompt is
// always visible while its read waits.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

// Reads the next whole number that is typed. An entry that is no number is dropped with the rest
// of its line, and the read goes on with the next line as after an empty one; so every read ends
// with a number in v. At the end of the input the program ends, with status 1.
void readWholeNumber(std::int16_t& v);

// Reads the next character that is not white space. At the end of the input the program ends,
// with status 1.
void readLetter(char& c);

// The parts of one line of the dialogue, gathered so that they reach the screen together.
struct Line {
  char bytes[1024];
  std::size_t length = 0;
};
void append(Line& line, std::string_view text);
void append(Line& line, std::int32_t number);
void append(Line& line, double number);
void show(Line& line);

// Writes its parts in order, each by its kind (whole numbers in decimal, reals in the six-digit
// general form: 93.3333, 0.05, 100), as one line of the dialogue that is on the screen before it
// returns: say("  Sorry, ", firstAddend, " plus ", secondAddend, " equals ", sum,
// "\n\n").
template <typename... Parts> void say(const Parts&... parts) {
  Line line;
  auto appendPart = [&line](const auto& part) {
    using Part = std::decay_t<decltype(part)>;
    static_assert(!std::is_same_v<Part, char>, "a single character is written as a text");
    if constexpr (std::is_floating_point_v<Part>) {
      append(line, static_cast<double>(part));
    } else if constexpr (std::is_integral_v<Part>) {
      append(line, static_cast<std::int32_t>(part));
    } else {
      append(line, std::string_view(part));
    }
  };
  (appendPart(parts), ...);
  show(line);
}
