// The prompt loop: the whole life of the program.
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/interrupt.h"
#include "dialogue/texts.h"
#include "morse/text_to_morse.h"
#include "sound/load_beeps.h"
#include "sound/play_morse.h"
#include "util/fail.h"

namespace {

// Reads the next line a piece at a time and returns its Morse text, or
// nothing for a line with a character outside the book. Once a piece holds
// one, the line's fate is known: the rest of it is dropped as it is read. So
// a refused line costs the same memory however long it is.
std::optional<std::string> read_morse_line() {
    std::string converted_text;
    std::string piece;
    for (;;) {
        const bool last = read_line_piece(piece);
        const std::string morse = text_to_morse(piece);
        if (morse.find(UNKNOWN_MARKER) != std::string::npos) {
            std::string().swap(converted_text);  // hand its memory back now
            if (!last) skip_rest_of_line();
            return std::nullopt;
        }
        if (!converted_text.empty() && !morse.empty()) converted_text += ' ';
        converted_text += morse;
        if (last) return converted_text;
    }
}

// Clears the console, starts the sound, then asks for lines over and over,
// showing and playing each one the code book covers and refusing the rest.
// Never returns: the program ends at the end of input, on Ctrl+C, or when the
// sound cannot start.
[[noreturn]] void ditwell() {
    end_on_interrupt();
    std::set_new_handler([] { fail("out of memory"); });
    prepare_console();
    start_clearing_console();
    load_beeps();
    finish_clearing_console();
    for (;;) {
        write_out(texts::PROMPT);
        if (const std::optional<std::string> converted_text = read_morse_line()) {
            write_out(texts::HEADING);
            write_out(*converted_text);
            write_out("\n");
            write_out(texts::RULE);
            flush_out();  // the line must be on screen while it sounds
            play_morse(*converted_text);
        } else {
            write_out(texts::REFUSAL);
        }
    }
}

}  // namespace

int main() { ditwell(); }
