#pragma once

// What counts as an entry: the syntax of a whole number and of a letter, read from the pending
// input. These only scan; what the dialogue does when an entry is no number is dialogue.cpp's.

#include <cstdint>

enum class Entry { read, notANumber, endOfInput };

// Skips white space, then reads a whole number: an optional sign, then a base chosen by the
// prefix (0x hexadecimal, 0 octal, else decimal), then its digits. The value is kept modulo 65536,
// so no entry is refused for its size. The first character that does not belong to the number
// stays pending. v is changed only when the entry is read.
Entry scanWholeNumber(std::int16_t& v);

// Skips white space, then takes the next character, whatever it is. The rest stays pending.
Entry scanLetter(char& c);

// Takes the rest of the pending line, through its line break.
void discardLine();
