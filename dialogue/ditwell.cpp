#include "dialogue/ditwell.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/interrupt.h"
#include "morse/text_to_morse.h"
#include "sound/beeps.h"

namespace {

constexpr std::string_view PROMPT = "Enter text [a-z0-9]:\n> ";
constexpr std::string_view HEADING = "Morse code: ";
constexpr std::string_view RULE = "--------------------------------------------------------\n";
constexpr std::string_view REFUSAL = "Text contains chars that are not defined in the morse book.\n";

void write_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

void ditwell() {
    end_on_interrupt();
    prepare_console();
    clear_console();
    load_beeps();
    for (;;) {
        write_out(PROMPT);
        const std::string converted_text = text_to_morse(read_line());
        if (converted_text.find(UNKNOWN_MARKER) == std::string::npos) {
            write_out(HEADING);
            write_out(converted_text);
            write_out("\n");
            write_out(RULE);
            std::fflush(stdout);  // the line must be on screen while it sounds
            play_morse(converted_text);
        } else {
            write_out(REFUSAL);
        }
    }
}

int main() { ditwell(); }
