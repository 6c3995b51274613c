// What the program says, byte for byte, as tests and benchmarks expect it.
// Written out here rather than read from dialogue/texts.h, so that a text
// changed there fails the tests until it is changed here too, on purpose.
#pragma once

#include <string>
#include <string_view>

// Through a pipe, on standard output.
inline const std::string PROMPT = "Enter text [a-z0-9]:\n> ";
inline const std::string HEADING = "Morse code: ";
// A rule of 56 hyphens under each answer.
inline const std::string RULE = std::string(56, '-') + "\n";
inline const std::string REFUSAL = "Text contains chars that are not defined in the morse book.\n";
// The prompt's first line alone, as a console shows it before the cursor's line.
inline const std::string PROMPT_LINE = PROMPT.substr(0, PROMPT.find('\n'));

// On standard error, before it ends with a failure status.
inline const std::string END_OF_INPUT = "ditwell: end of input\n";
inline const std::string INTERRUPTED = "ditwell: interrupted\n";

// The answer to an accepted line, whose Morse text is `morse`.
inline std::string shown(std::string_view morse) { return HEADING + std::string(morse) + "\n" + RULE; }

// The same bytes on a terminal, whose line discipline turns each line feed
// into CR LF.
inline std::string on_terminal(std::string_view text) {
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Ctrl+C on a terminal: the terminal echoes it as "^C", and the program
// starts a line of its own for its diagnostic.
inline const std::string INTERRUPTED_ON_TERMINAL = "^C" + on_terminal("\n" + INTERRUPTED);
