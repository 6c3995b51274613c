#include "dialogue/ditwell.h"

#include <new>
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

// Reads the next line a piece at a time and returns its Morse text. Once a
// piece holds a character outside the book, the line's fate is known: the
// rest of it is dropped as it is read, and the marker alone is returned. So
// a refused line costs the same memory however long it is.
std::string read_morse_line() {
    std::string converted_text;
    std::string piece;
    for (;;) {
        const bool last = read_line_piece(piece);
        const std::string morse = text_to_morse(piece);
        if (morse.find(UNKNOWN_MARKER) != std::string::npos) {
            std::string().swap(converted_text);  // hand its memory back now
            if (!last) skip_rest_of_line();
            return std::string(UNKNOWN_MARKER);
        }
        if (!converted_text.empty() && !morse.empty()) converted_text += ' ';
        converted_text += morse;
        if (last) return converted_text;
    }
}

}  // namespace

void ditwell() {
    end_on_interrupt();
    std::set_new_handler([] { fail("out of memory"); });
    prepare_console();
    start_clearing_console();
    load_beeps();
    finish_clearing_console();
    for (;;) {
        write_out(texts::PROMPT);
        const std::string converted_text = read_morse_line();
        if (converted_text.find(UNKNOWN_MARKER) == std::string::npos) {
            write_out(texts::HEADING);
            write_out(converted_text);
            write_out("\n");
            write_out(texts::RULE);
            flush_out();  // the line must be on screen while it sounds
            play_morse(converted_text);
        } else {
            write_out(texts::REFUSAL);
        }
    }
}

int main() { ditwell(); }
