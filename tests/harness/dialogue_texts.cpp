#include "dialogue_texts.h"

// Tests build tables of cases from these texts before main, in files of
// their own whose order of initialisation is not this file's: the texts are
// made first of all (GCC's and clang's init_priority), never read unmade.
#define MADE_FIRST __attribute__((init_priority(101)))

const std::string PROMPT MADE_FIRST = "Enter text [a-z0-9]:\n> ";
const std::string HEADING MADE_FIRST = "Morse code: ";
// A rule of 56 hyphens under each answer.
const std::string RULE MADE_FIRST = std::string(56, '-') + "\n";
const std::string REFUSAL MADE_FIRST = "Text contains chars that are not defined in the morse book.\n";
const std::string PROMPT_LINE MADE_FIRST = PROMPT.substr(0, PROMPT.find('\n'));

const std::string END_OF_INPUT MADE_FIRST = "ditwell: end of input\n";
const std::string INTERRUPTED MADE_FIRST = "ditwell: interrupted\n";

std::string shown(std::string_view morse) { return HEADING + std::string(morse) + "\n" + RULE; }

std::string on_terminal(std::string_view text) {
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

const std::string INTERRUPTED_ON_TERMINAL MADE_FIRST = "^C" + on_terminal("\n" + INTERRUPTED);
