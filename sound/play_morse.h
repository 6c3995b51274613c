// The paced playback of Morse text.
#pragma once

#include <string_view>

// Plays Morse text sign by sign: a short beep for a dot, a long beep for a
// dash. After a dot comes DOT_WAIT; after every other character (a dash,
// the blank between codes, the word gap) OTHER_WAIT (sound/waits.h). Each
// beep begins on the audio frame its waits put it on. Returns when the last
// wait is over and the audio has been mixed that far, to within one mixing
// pass; but a stream that stands still for STALL_LIMIT in one wait counts
// as stopped, and from then on lines are paced by the clock, with no beep
// started, until it moves again (sound/play_morse.cpp). Needs load_beeps
// (sound/load_beeps.h) first.
void play_morse(std::string_view converted_text);
