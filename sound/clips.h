// The two clips, shared by loading and playing. Decoded once at start-up
// and held until the program ends.
#pragma once

#include <SDL_mixer.h>

extern Mix_Chunk* short_beep;
extern Mix_Chunk* long_beep;
