#pragma once

// The console window the drill runs in on Windows: its title, its break keys and its close, and
// how it stays open after the farewell when the drill has a console of its own.

// Readies the window before the drill's first word: its break keys and its close, its title, and
// line editing. The start-up calls it once.
void prepareConsoleWindow();

// Whether the drill is the only program in its console, as when it was started from Explorer or
// the Start menu; in a console it shares with a shell, the shell shows what follows.
bool hasConsoleOfItsOwn();

// The drill has said its farewell in a console of its own: the window stays, inactive, until the
// user closes it, and then the program ends with status 0. Never returns.
[[noreturn]] void stayInactiveUntilClosed();
