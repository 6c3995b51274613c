// The console: its setup, clearing it, writing to it and reading typed lines.
#pragma once

#include <string>
#include <string_view>

// Makes the console exchange UTF-8 and buffers standard output; output is
// flushed whenever the program is about to block. On every system a
// standard input that is closed or missing at start is the end of input,
// and writing to a closed standard output fails.
// - Linux: the numbers of closed standard streams are taken (by the null
//   device, opened for reading only), so that no file the program or a
//   library opens later can pass for one of them.
// - Windows: nothing is taken; a missing standard input is told by its
//   handle when it is read.
void prepare_console();

// Clears the console through the system shell; its result does not matter:
// whatever it writes stays, and the program goes on.
// - Linux: starts "clear" and returns while it may still run, so that the
//   audio starts meanwhile; until finish_clearing_console, a failure waits
//   for it before its diagnostic.
// - Windows: runs "cls" to its end before returning (cmd.exe clears the
//   console the program shares with it).
void start_clearing_console();

// Waits until the clear command has finished (at once on Windows).
void finish_clearing_console();

// Writes to standard output, which is flushed by flush_out and before every
// read. Ends the program at the first write that fails.
void write_out(std::string_view text);
void flush_out();

// Reads the current line from standard input, in UTF-8, without its
// terminator, a piece at a time, so that a long line never needs to be held
// whole: puts the next piece into `piece` and returns true when it is the
// line's last. Pieces are at most 64 KiB and end on a character boundary
// unless the line ends there. A last line without a terminator is still
// handed out; at the end of input the program ends.
bool read_line_piece(std::string& piece);

// Reads and drops the rest of the current line, keeping none of it.
void skip_rest_of_line();
