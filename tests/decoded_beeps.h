// The two beeps as SDL2_mixer decodes them, for tests that compare the
// program's sound with its clips.
#pragma once

#include <cstdint>
#include <vector>

struct DecodedBeeps {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> short_beep;  // signed 16-bit, frames of `channels`
    std::vector<int16_t> long_beep;
};

// Decodes assets/fx's clips at the mixer's default rate into `channels`
// channels, through SDL's dummy driver, opening and closing the audio for
// it. Throws std::runtime_error if SDL or a clip fails.
DecodedBeeps decode_beeps(int channels);
