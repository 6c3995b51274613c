// How the program ends when it cannot go on.
#pragma once

#include <csignal>
#include <string_view>

// What every diagnostic starts with (CMake reads it for the manual page).
inline constexpr std::string_view DIAGNOSTIC_PREFIX = "ditwell: ";

// Writes "ditwell: <what>" as one line on standard error and ends the
// program with a non-zero status. Allocates nothing, so that it can also
// report that memory ran out.
[[noreturn]] void fail(std::string_view what);

// Has every later failure call `settle` before its diagnostic is written:
// for output that another process is still writing to the console and that
// must come first. Only the last one given is called.
void settle_before_failing(void (*settle)());

// Where diagnostics are written: standard error, or a copy of it kept aside
// while standard error itself is taken over (see util/chatter.h). Read by
// the Ctrl+C handler too, hence its type.
extern volatile std::sig_atomic_t diagnostics_fd;
