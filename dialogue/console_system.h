// What the console code needs from the system it runs on, which differs
// between them (console_posix.cpp, console_win32.cpp).
#pragma once

#include <cstddef>
#include <string_view>

// Reads what standard input has, up to `size` bytes of UTF-8, waiting for
// at least one; returns 0 at the end of input. Ends the program when
// reading fails.
size_t read_input(char* chunk, size_t size);

// Where the line that the line feed at `line_feed` of `text` ends stops,
// its line break left out; `line_start` is where it began. On Windows a
// carriage return before the line feed belongs to the break.
size_t line_break_at(std::string_view text, size_t line_start, size_t line_feed);

// The errno of the write to standard output that just failed, with a pipe
// whose reader has gone always EPIPE, however the system reports it.
int output_error();
