#pragma once

// Reads a problem as the user sees it: "    3  +  4  =  " at the end of the screen. Kept for the
// benchmark, whose build makes no header of dialogue.json; the tests read the problem line by its
// text there (dialogue::problemOnScreen, tests/support/dialogue.hpp).

#include <optional>
#include <string_view>
#include <utility>

inline std::optional<std::pair<int, int>> problemOnScreen(std::string_view screen) {
  const std::string_view start = "    ";
  const std::string_view plus = "  +  ";
  const std::string_view equals = "  =  ";
  const std::string_view line = screen.substr(screen.rfind('\n') + 1);
  const auto number = [](std::string_view digits) -> std::optional<int> {
    // Four digits at most, so value cannot overflow.
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    int value = 0;
    for (const char digit : digits) {
      value = value * 10 + (digit - '0');
    }
    return value;
  };
  const std::size_t plusAt = line.find(plus);
  if (!line.starts_with(start) || !line.ends_with(equals) || plusAt == std::string_view::npos) {
    return std::nullopt;
  }
  const auto first = number(line.substr(start.size(), plusAt - start.size()));
  const std::size_t secondAt = plusAt + plus.size();
  // In "    3  +  4  =  " secondAt is 10 and the length 16 - 5 - 10 = 1. Where the two marks share
  // spaces, the length wraps round and number rejects the "=" it then gets.
  const auto second = number(line.substr(secondAt, line.size() - equals.size() - secondAt));
  if (!first || !second) {
    return std::nullopt;
  }
  return std::pair{*first, *second};
}
