#pragma once

// What a program under test writes, read with a deadline on every wait, so that a program that
// stops answering fails the test instead of hanging it.

#include <chrono>
#include <string>
#include <string_view>

using namespace std::chrono_literals;

// The time from now until the deadline, none once it has passed.
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline);

// Appends what output has within the limit to shown; when asked, with each line end a terminal
// shows, "\r\n", as the "\n" the program wrote or the user typed, and every other carriage
// return kept, so that a stray one is seen. True also when nothing came; false once the output
// has ended.
bool readSomeOutput(int output, std::string& shown, std::chrono::milliseconds limit,
                    bool foldTerminalLineEnds);

// Reads until text appears in shown after seen; false if it does not appear within the limit or
// the output ends first. On success seen moves past the text, and what follows it is left for
// the next wait.
bool readUntilShown(int output, std::string& shown, std::size_t& seen, std::string_view text,
                    std::chrono::milliseconds limit, bool foldTerminalLineEnds);
