// One clip, checked and decoded whole into the mixer's format.
#pragma once

#include <SDL_mixer.h>

// Decodes the clip at `path` (under the working directory) once the audio
// output is open. Ends the program, naming the clip by its whole path, if
// the file cannot be opened, is no regular file or over 16 MiB, holds more
// than 5 minutes of sound, or cannot be decoded; with "out of memory" if
// the system refuses the memory its decoding needs.
Mix_Chunk* load_clip(const char* path);
