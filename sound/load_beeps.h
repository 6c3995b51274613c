// The start of the sound: the audio output and the two beeps.
#pragma once

// Opens the default audio output and decodes the dot clip, then the dash
// clip, from assets/fx under the working directory. Ends the program with a
// diagnostic naming the clip or the audio library's reason if any step fails.
void load_beeps();
