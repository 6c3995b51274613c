// What the program says at the console, byte for byte. The tests and the
// packages' documents take these texts from here (CMake reads this file),
// so a change here is the whole change. The prompt's first line names what
// the code book holds; a test checks that it does.
#pragma once

#include <string_view>

namespace texts {

inline constexpr std::string_view PROMPT = "Enter text [a-z0-9]:\n> ";
inline constexpr std::string_view HEADING = "Morse code: ";
inline constexpr std::string_view RULE = "--------------------------------------------------------\n";
inline constexpr std::string_view REFUSAL = "Text contains chars that are not defined in the morse book.\n";

}  // namespace texts
