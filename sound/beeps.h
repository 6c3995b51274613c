// The two beeps and the paced playback of Morse text.
#pragma once

#include <string_view>

// Opens the default audio output and decodes the dot clip, then the dash
// clip, from assets/fx under the working directory. Ends the program with a
// diagnostic naming the clip or the audio library's reason if any step fails.
void load_beeps();

// Plays Morse text sign by sign: a short beep for a dot, a long beep for a
// dash. After a dot comes DOT_WAIT; after every other character (a dash,
// the blank between codes, the word gap) OTHER_WAIT (sound/waits.h). Each
// beep begins on the audio frame its waits put it on. Returns when the last
// wait is over and the audio has been mixed that far, to within one mixing
// pass; but a stream that stands still for STALL_LIMIT (2 s) in one wait
// counts as stopped, and from then on lines are paced by the clock, with no
// beep started, until it moves again (sound/play_morse.cpp).
void play_morse(std::string_view converted_text);
