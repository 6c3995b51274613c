// The two beeps and the paced playback of Morse text.
#pragma once

#include <string_view>

// Opens the default audio output and decodes the dot clip, then the dash
// clip, from assets/fx under the working directory. Ends the program with a
// diagnostic naming the clip or the audio library's reason if any step fails.
void load_beeps();

// Plays Morse text sign by sign: a short beep for a dot, a long beep for a
// dash. After a dot comes a wait of 0.2 s; after every other character (a
// dash, the blank between codes, the word gap) one of 0.4 s. Each beep
// begins on the audio frame its wait puts it on. Returns when the last wait
// is over and the audio has been mixed that far, to within one mixing pass.
void play_morse(std::string_view converted_text);
