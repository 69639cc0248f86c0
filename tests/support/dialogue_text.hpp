#pragma once

// Six of the drill's texts as plain string literals, kept only for the web page's tests, which read
// them from here until they read tests/support/dialogue.json, as the tests in C++ and Python do;
// then this file goes. Nothing else reads it: a text changed here must be changed there too.

namespace dialogue {

inline constexpr const char* GREETING =
    "  Hello.  This is Tumbleroot's Addition Drill, version 1.2\n"
    "  Version 1.2 has been re-written in C++ and runs in a window\n"
    "  under Windows XP and, presumably, other versions of Windows.\n\n"
    "  There are 50 addition problems in each set.\n\n"
    "  You start with 6 seconds for each problem, but when your\n"
    "  accuracy reaches 94 or 96 percent for a set, the allowed time is\n"
    "  reduced by one or two seconds respectively.\n\n"
    "  When you see each problem, just type the answer and press return.\n\n"
    "  If, when the program asks you for a number, you try to enter\n"
    "  a noninteger character, the program may look\n"
    "  like it's going bazoo. To quit then or at any time\n"
    "  press alt-F4 or close the window with your mouse.\n\n";

inline constexpr const char* PROMPT = "  How big is the biggest sum you want to compute (4-99)? ";

inline constexpr const char* REFUSAL = "  Please select a number from 4 to 99 as the largest \n"
                                       "  sum to compute.\n\n";

inline constexpr const char* FIRST_SET =
    "You will have 6 seconds to answer each problem in this set.\n\n";

inline constexpr const char* QUESTION = "  Do you want to add another 50 problems (y or n)? ";

inline constexpr const char* FAREWELL = "  Thank you for playing Tumbleroot's Addition Drill.\n\n"
                                        "  You can get updates and other shareware, including\n"
                                        "  Tumbleroot's subtraction and multiplication drills,\n"
                                        "  at tumbleroot.example/shareware.html";

} // namespace dialogue
