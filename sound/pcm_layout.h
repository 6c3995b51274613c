// What the mixer's loader of a WAV, AIFF or VOC file hands over to be
// converted into the mixer's format, read from the file's headers before
// anything is decoded.
#pragma once

#include <SDL_audio.h>

#include <cstdint>

struct PcmLayout {
    SDL_AudioSpec spec;   // rate, sample format and channels, as the loader gives them
    std::uint64_t bytes;  // of samples in that format, counted in 64 bits
};
