// What the program says, byte for byte, as tests and benchmarks expect it.
#pragma once

#include <string>
#include <string_view>

#include "dialogue/interrupt.h"
#include "dialogue/texts.h"

// Through a pipe, on standard output: the program's own texts.
inline const std::string PROMPT{texts::PROMPT};
inline const std::string HEADING{texts::HEADING};
inline const std::string RULE{texts::RULE};
inline const std::string REFUSAL{texts::REFUSAL};
// The prompt's first line alone, as a console shows it before the cursor's line.
inline const std::string PROMPT_LINE = PROMPT.substr(0, PROMPT.find('\n'));

// On standard error, before it ends with a failure status.
inline const std::string END_OF_INPUT = "ditwell: end of input\n";
inline const std::string INTERRUPTED = std::string(INTERRUPTED_WORDS) + "\n";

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
