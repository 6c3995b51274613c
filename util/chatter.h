// What libraries write to standard error on their own while they start,
// caught so that a failure still leaves one line there and a good start none.
#pragma once

#include <string>

// Sends standard error into a temporary file, keeping a copy of the real one
// for diagnostics, until stop_catching_chatter. Does nothing when no
// temporary file can be made.
void catch_chatter();

// Puts standard error back and returns the gist of what was caught: its
// first line, without the source positions libraries put into their
// messages; empty when nothing was caught.
std::string stop_catching_chatter();
