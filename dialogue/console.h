// The console: its setup, clearing it, and reading typed lines.
#pragma once

#include <string>

// Makes the console exchange UTF-8 and buffers standard output; output is
// flushed whenever the program is about to block.
void prepare_console();

// Hands "cls" (Windows) or "clear" to the system shell. Its result does not
// matter: whatever it writes stays, and the program goes on.
void clear_console();

// Reads one line from standard input, in UTF-8, without its terminator.
// Flushes standard output before it waits for input. A last line without a
// terminator is still returned; at the end of input the program ends.
std::string read_line();
