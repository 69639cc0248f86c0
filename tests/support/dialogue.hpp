#pragma once

// The drill's words as the user reads them, for the tests in C++: the texts of
// tests/support/dialogue.json, which the Python and JavaScript tests read too, with their numbers
// filled in, and the problem line read back from the screen by its text there.

#include "tests/support/dialogue_words.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dialogue {

using words::FAREWELL;
using words::GREETING;
using words::LATE_BUT_RIGHT;
using words::PROMPT;
using words::QUESTION;
using words::REFUSAL;
using words::RIGHT;

// The text with each {name} in it replaced by the value given for that name.
inline std::string fill(std::string_view text,
                        std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string filled;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
      filled += text.substr(at);
      break;
    }
    filled += text.substr(at, open - at);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool given = false;
    for (const auto& [placeholder, value] : values) {
      if (placeholder == name) {
        filled += value;
        given = true;
      }
    }
    if (!given) {
      filled += text.substr(open, close + 1 - open);
    }
    at = close + 1;
  }
  return filled;
}

// The text as far as its first number: what the screen shows of it before the numbers are known.
inline std::string_view beforeNumbers(std::string_view text) {
  return text.substr(0, text.find('{'));
}

// The text after its last number: how a problem's line ends, say, as it waits for the answer.
inline std::string_view afterNumbers(std::string_view text) {
  return text.substr(text.rfind('}') + 1);
}

inline std::string announcement(int seconds) {
  return fill(words::ANNOUNCEMENT, {{"seconds", std::to_string(seconds)}});
}

// The first set's announcement: every game starts at 6 seconds.
inline const std::string FIRST_SET = announcement(6);

inline std::string problem(int first, int second) {
  return fill(words::PROBLEM,
              {{"first", std::to_string(first)}, {"second", std::to_string(second)}});
}

// The verdict on an answer in time that is not the sum.
inline std::string wrong(int first, int second) {
  return fill(words::WRONG, {{"first", std::to_string(first)},
                             {"second", std::to_string(second)},
                             {"sum", std::to_string(first + second)}});
}

// The verdict on an answer after the limit; LATE_BUT_RIGHT or lateAndWrong follows it.
inline std::string late(int seconds) {
  return fill(words::LATE, {{"seconds", std::to_string(seconds)}});
}

inline std::string lateAndWrong(int first, int second) {
  return fill(words::LATE_AND_WRONG, {{"first", std::to_string(first)},
                                      {"second", std::to_string(second)},
                                      {"sum", std::to_string(first + second)}});
}

// The reports after a set; the game's percentage as the drill writes it, such as "93.3333".
inline std::string report(int right, int wrong, int percentage, int problems, int cumRight,
                          int cumWrong, std::string_view cumPercentage) {
  using std::to_string;
  return fill(words::REPORT, {{"right", to_string(right)},
                              {"wrong", to_string(wrong)},
                              {"percentage", to_string(percentage)},
                              {"problems", to_string(problems)},
                              {"cumRight", to_string(cumRight)},
                              {"cumWrong", to_string(cumWrong)},
                              {"cumPercentage", std::string(cumPercentage)}});
}

inline std::string congratulation(int percentage, int nextSum) {
  return fill(words::CONGRATULATION,
              {{"percentage", std::to_string(percentage)}, {"nextSum", std::to_string(nextSum)}});
}

// The addends of the problem that ends the screen, as PROBLEM shows it ("    3  +  4  =  "), or
// as another text with {first} and {second} in it does, or none when the screen ends otherwise.
inline std::optional<std::pair<int, int>> problemOnScreen(std::string_view screen,
                                                          std::string_view text = words::PROBLEM) {
  const std::string_view first = "{first}";
  const std::string_view second = "{second}";
  const std::string_view start = text.substr(0, text.find(first));
  const std::size_t afterFirst = text.find(first) + first.size();
  const std::string_view between = text.substr(afterFirst, text.find(second) - afterFirst);
  const std::string_view end = text.substr(text.find(second) + second.size());

  std::string_view line = screen.substr(screen.rfind('\n') + 1);
  const auto number = [&line]() -> std::optional<int> {
    const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    if (digits == 0 || digits > 4) {
      return std::nullopt;
    }
    int value = 0;
    for (const char digit : line.substr(0, digits)) {
      value = value * 10 + (digit - '0');
    }
    line.remove_prefix(digits);
    return value;
  };
  if (!line.starts_with(start)) {
    return std::nullopt;
  }
  line.remove_prefix(start.size());
  const auto firstAddend = number();
  if (!firstAddend || !line.starts_with(between)) {
    return std::nullopt;
  }
  line.remove_prefix(between.size());
  const auto secondAddend = number();
  if (!secondAddend || line != end) {
    return std::nullopt;
  }
  return std::pair{*firstAddend, *secondAddend};
}

} // namespace dialogue
