// Where the beeps of a Morse text belong, worked out from the program's
// waits (sound/waits.h) alone, counted from the line's first sign. The
// tests that check the waits themselves hold their values as numbers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct Schedule {
    std::vector<int64_t> onset_ms;  // one per dot or dash, in order
    std::vector<bool> is_long;      // a dash's beep
    size_t signs = 0;               // every sign, blanks and word gaps too
    int64_t length_ms = 0;          // the whole line, the last sign's wait included
};

// Reads Morse text as the program writes it: "•" for a dot, "-" for a dash,
// a blank between codes and "╱" for a word gap.
Schedule schedule(std::string_view morse);

// The Morse text in the program's output: what follows "Morse code: " on
// its line (ended by LF or CR LF), from byte `from` on. Empty if there is
// none.
std::string_view shown_morse(std::string_view output, size_t from = 0);
