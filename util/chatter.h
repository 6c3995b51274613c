// What libraries write to standard error on their own, caught while they
// start so that a failure still leaves one line there, and kept off it for
// the rest of the run: a good start leaves none, and a sound server lost
// during playback does not put its words on the console.
#pragma once

#include <string>

// Sends standard error into a pipe that a thread drains, keeping its first
// few KiB and a copy of the real standard error for diagnostics, until
// stop_catching_chatter or silence_chatter. Needs three free descriptors
// besides standard error's own; with only one, standard error goes to the
// null device and a failure is told without the libraries' words; with
// none, nothing is caught.
void catch_chatter();

// Drops what was caught so far: called before each step whose failure may
// be told, so that what a step before it said (a sound server missing
// while a driver was tried, a warning of the audio driver's) is not taken
// for the reason.
void forget_chatter();

// Puts standard error back and returns the gist of what was caught since
// it was last forgotten: its first line, without the source positions
// libraries put into their messages; empty when nothing was caught.
std::string stop_catching_chatter();

// Ends the program with `what`, followed by the gist of what the libraries
// said since the chatter was last forgotten, in brackets, unless `what`
// says it already.
[[noreturn]] void fail_with_chatter(const std::string& what);

// After a good start: standard error goes to the null device for the rest
// of the run, what was caught is dropped, and diagnostics keep the copy of
// the real one.
void silence_chatter();
