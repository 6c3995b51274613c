// CMake reads these lines for the documents: each text stays on one line,
// `NAME = "..."`, with C escapes.
#include "dialogue/texts.h"

namespace texts {

constinit const std::string_view PROMPT = "Enter text [a-z0-9]:\n> ";
constinit const std::string_view HEADING = "Morse code: ";
constinit const std::string_view RULE = "--------------------------------------------------------\n";
constinit const std::string_view REFUSAL = "Text contains chars that are not defined in the morse book.\n";
constinit const std::string_view END_OF_INPUT = "end of input";

}  // namespace texts
