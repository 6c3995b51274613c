// What the program says at the console, byte for byte. The texts themselves
// are in texts.cpp, so that a changed text recompiles that one file. The
// packages' documents take them from there (CMake reads that file), so for
// them a change there is the whole change. The tests hold their own copy
// (tests/harness/dialogue_texts.cpp), so that a text changed by mistake
// fails them. The prompt's first line names what the code book holds; a
// test checks that it does.
#pragma once

#include <string_view>

namespace texts {

extern const std::string_view PROMPT;
extern const std::string_view HEADING;
extern const std::string_view RULE;
extern const std::string_view REFUSAL;
// The diagnostic at the end of input, after DIAGNOSTIC_PREFIX (util/fail.h).
extern const std::string_view END_OF_INPUT;

}  // namespace texts
