// Where the beeps of a Morse text belong, counted from the line's first
// sign. The waits are written here as numbers of the tests' own, not read
// from the program's sources: a wait changed there fails every test that
// checks the beat until it is changed here too, on purpose.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

// From the start of a sign's beep to the start of the next sign:
// WAIT_AFTER_DOT after a dot, WAIT_AFTER_OTHERS after a dash, the blank
// between codes and a word gap.
inline constexpr std::chrono::milliseconds WAIT_AFTER_DOT{200};
inline constexpr std::chrono::milliseconds WAIT_AFTER_OTHERS{400};
// How long a stream that stands still may hold a line up before the
// program paces the rest by the clock.
inline constexpr std::chrono::milliseconds STREAM_STALL_LIMIT{2000};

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
