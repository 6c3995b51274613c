// What the program says, byte for byte, as tests and benchmarks expect it.
// The texts are written out in dialogue_texts.cpp rather than read from the
// program's dialogue/texts.cpp, so that a text changed there fails the tests
// until it is changed here too, on purpose; and there rather than here, so
// that the change recompiles one file.
#pragma once

#include <string>
#include <string_view>

// Through a pipe, on standard output.
extern const std::string PROMPT;
extern const std::string HEADING;
extern const std::string RULE;
extern const std::string REFUSAL;
// The prompt's first line alone, as a console shows it before the cursor's line.
extern const std::string PROMPT_LINE;

// On standard error, before it ends with a failure status.
extern const std::string END_OF_INPUT;
extern const std::string INTERRUPTED;

// The answer to an accepted line, whose Morse text is `morse`.
std::string shown(std::string_view morse);

// The same bytes on a terminal, whose line discipline turns each line feed
// into CR LF.
std::string on_terminal(std::string_view text);

// Ctrl+C on a terminal: the terminal echoes it as "^C", and the program
// starts a line of its own for its diagnostic.
extern const std::string INTERRUPTED_ON_TERMINAL;
