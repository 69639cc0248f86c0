#pragma once

// The terminal the dialogue runs on: the one place that reads the keyboard and writes the screen.
// The program links terminal.cpp; the tests link a scripted terminal with the same functions.

#include <string_view>

// What peekInput gives once the input has ended.
inline constexpr int END_OF_INPUT = -1;

// The next pending input character, 0 to 255, without taking it. When nothing is pending this
// waits for the user's next line. Once the input has ended it gives END_OF_INPUT from then on.
int peekInput();

// Takes the character that peekInput gave.
void takeInput();

// Shows the bytes on the screen before it returns.
void writeOutput(std::string_view bytes);

// Called as the program ends, so that the shell's prompt starts on a line of its own.
void leaveTerminal();

// The input has ended while a read needed more: the program ends at once, with status 1.
[[noreturn]] void endAtEndOfInput();
