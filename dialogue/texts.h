// What the program says at the console, byte for byte. The packages'
// documents take these texts from here (CMake reads this file), so for them
// a change here is the whole change. The tests hold their own copy
// (tests/harness/dialogue_texts.h), so that a text changed by mistake fails
// them. The prompt's first line names what the code book holds; a test
// checks that it does.
#pragma once

#include <string_view>

namespace texts {

inline constexpr std::string_view PROMPT = "Enter text [a-z0-9]:\n> ";
inline constexpr std::string_view HEADING = "Morse code: ";
inline constexpr std::string_view RULE = "--------------------------------------------------------\n";
inline constexpr std::string_view REFUSAL = "Text contains chars that are not defined in the morse book.\n";
// The diagnostic at the end of input, after DIAGNOSTIC_PREFIX (util/fail.h).
inline constexpr std::string_view END_OF_INPUT = "end of input";

}  // namespace texts
