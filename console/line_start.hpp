#pragma once

// Where the cursor stands, as every terminal keeps it: inside a line after a prompt, say, or at the
// start of one after a line break. The platform's terminal notes what it shows, its own output and
// the echo of what was typed alike, and asks for a line start where the program leaves it.

#include <string_view>

// The bytes last shown on the screen: the cursor is inside a line unless the last was "\n".
void noteShown(std::string_view bytes);

// Ends the line the cursor stands inside, if any, so that whatever the screen shows next starts
// on a line of its own.
void startLineIfInOne();
