#include "dialogue/console.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/console_system.h"
#include "dialogue/texts.h"
#include "morse/text_to_morse.h"
#include "util/descriptors.h"
#include "util/fail.h"

namespace {

// Bytes read from standard input but not yet handed out.
std::string pending;
size_t pending_start = 0;

// Once the input has ended it is never read again: on a terminal, another
// read would wait for yet another Ctrl+D.
bool input_ended = false;

// Part of the current line has been handed out or dropped already.
bool inside_line = false;

constexpr size_t READ_CHUNK = 1 << 16;

[[noreturn]] void fail_output() {
    fail(std::string("cannot write standard output: ") + std::strerror(output_error()));
}

// The terminal echoes what is typed, and after a line ended by Ctrl+D
// rather than Enter the cursor still stands after that echo.
bool typing_at_terminal() {
    static const bool at_terminal = is_terminal(0) && is_terminal(1);
    return at_terminal;
}

// Appends what the input has to `pending`, first dropping what was handed
// out; false at the end of input.
bool read_more() {
    if (input_ended) return false;
    pending.erase(0, pending_start);
    pending_start = 0;
    flush_out();
    // Off the stack, which may be small (ulimit -s).
    static char chunk[READ_CHUNK];
    const size_t got = read_input(chunk, sizeof chunk);
    if (got > 0) {
        pending.append(chunk, got);
        return true;
    }
    input_ended = true;
    if ((inside_line || !pending.empty()) && typing_at_terminal()) write_out("\n");
    return false;
}

}  // namespace

void write_out(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail_output();
}

void flush_out() {
    if (std::fflush(stdout) != 0) fail_output();
}

bool read_line_piece(std::string& piece) {
    size_t searched = pending_start;
    for (;;) {
        const size_t end = pending.find('\n', searched);
        if (end != std::string::npos) {
            const size_t stop = line_break_at(pending, pending_start, end);
            piece.assign(pending, pending_start, stop - pending_start);
            pending_start = end + 1;
            inside_line = false;
            return true;
        }
        if (pending.size() - pending_start >= PIECE_BYTES) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(pending.data() + pending_start);
            auto length = static_cast<int32_t>(PIECE_BYTES);
            U8_TRUNCATE_IF_INCOMPLETE(bytes, 0, length);
            // A carriage return may belong to the line break that follows.
            if (bytes[length - 1] == '\r') --length;
            piece.assign(pending, pending_start, static_cast<size_t>(length));
            pending_start += static_cast<size_t>(length);
            inside_line = true;
            return false;
        }
        searched = pending.size() - pending_start;
        if (!read_more()) {
            if (pending_start == pending.size() && !inside_line) fail(texts::END_OF_INPUT);
            piece.assign(pending, pending_start);
            pending_start = pending.size();
            inside_line = false;
            return true;
        }
    }
}

void skip_rest_of_line() {
    for (;;) {
        const size_t end = pending.find('\n', pending_start);
        if (end != std::string::npos) {
            pending_start = end + 1;
            inside_line = false;
            return;
        }
        pending_start = pending.size();
        inside_line = true;
        if (!read_more()) {
            inside_line = false;
            return;
        }
    }
}
