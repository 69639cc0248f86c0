/*
 * Tracks from the last byte shown whether the cursor stands inside a line.
 */
#include "console/line_start.hpp"

#include "console/platform.hpp"

namespace {

bool cursorInLine = false;

} // namespace

void noteShown(std::string_view bytes) {
  // Showing nothing leaves the cursor where it was.
  if (!bytes.empty()) {
    cursorInLine = bytes.back() != '\n';
  }
}

void startLineIfInOne() {
  if (cursorInLine) {
    writeOutput("\n");
  }
}
