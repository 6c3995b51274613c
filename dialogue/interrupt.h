// Ctrl+C ends the program at once, at the prompt or during playback.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "util/fail.h"

// The diagnostic's words, after DIAGNOSTIC_PREFIX, and the status a shell
// reports for a program that SIGINT ended, on every system.
inline constexpr std::string_view INTERRUPTED_WORDS = "interrupted";
inline constexpr int INTERRUPTED_STATUS = 128 + SIGINT;

// The diagnostic as one piece for one write from a handler: a line break
// (to end what the terminal echoed, left out elsewhere), the prefix and the
// words, and a line break, each break in the system's own `eol`.
template <std::size_t N>
constexpr auto interrupted_line(const char (&eol)[N]) {
    std::array<char, 2 * (N - 1) + DIAGNOSTIC_PREFIX.size() + INTERRUPTED_WORDS.size()> line{};
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) line[at++] = eol[i];
    for (const char c : DIAGNOSTIC_PREFIX) line[at++] = c;
    for (const char c : INTERRUPTED_WORDS) line[at++] = c;
    for (std::size_t i = 0; i + 1 < N; ++i) line[at++] = eol[i];
    return line;
}

// Installs the handler; the program then ends with INTERRUPTED_STATUS (130)
// and the diagnostic "ditwell: interrupted" on the first Ctrl+C. A SIGINT
// that was ignored when the program started (run in the background by a
// script) stays ignored.
void end_on_interrupt();
