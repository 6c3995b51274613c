// What libraries write to standard error on their own, caught while they
// start so that a failure still leaves one line there, and kept off it for
// the rest of the run: a good start leaves none, and a sound server lost
// during playback does not put its words on the console.
#pragma once

#include <string>

// Sends standard error into a temporary file, keeping a copy of the real one
// for diagnostics, until stop_catching_chatter or silence_chatter. Needs one
// free descriptor besides standard error's own; does nothing without it.
void catch_chatter();

// Puts standard error back and returns the gist of what was caught: its
// first line, without the source positions libraries put into their
// messages; empty when nothing was caught.
std::string stop_catching_chatter();

// After a good start: standard error goes to the null device for the rest
// of the run, what was caught is dropped, and diagnostics keep the copy of
// the real one.
void silence_chatter();
