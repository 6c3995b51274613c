// The raw reading of standard input, which differs between the systems.
#pragma once

#include <cstddef>

// Reads what standard input has, up to `size` bytes of UTF-8, waiting for
// at least one; returns 0 at the end of input. Ends the program when
// reading fails.
size_t read_input(char* chunk, size_t size);
