#pragma once

// The input as the reads take it, a character at a time: the pieces that the terminal's readInput
// hands over, held here until they are taken, and the end of the input once it has come.

#include <string_view>

// What peekInput gives once the input has ended.
inline constexpr int END_OF_INPUT = -1;

// The next pending input character, 0 to 255, without taking it. When nothing is pending this
// waits for the terminal's next input. Once the input has ended it gives END_OF_INPUT from then
// on.
int peekInput();

// Takes the character that peekInput gave.
void takeInput();

// What the terminal has handed over that no read has taken yet.
std::string_view pendingInput();

// Drops what is pending and forgets the end of the input, as at the program's start: for a test
// that starts each case afresh.
void forgetInput();
