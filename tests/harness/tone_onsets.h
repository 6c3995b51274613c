// Finds the beeps in a recording: where each one starts and how long it
// lasts, from the loudness alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Tone {
    double onset = 0;   // seconds from the start of the recording
    double length = 0;  // seconds
};

// Reads mono signed 16-bit samples at `rate` frames per second. A tone is a
// stretch whose short-window loudness stays above a fraction of the loudest
// part of the recording, set apart from its neighbours by a quiet gap of at
// least 60 ms; shorter breaks count as part of the tone. A recording with
// nothing louder than faint noise has no tones.
std::vector<Tone> find_tones(std::span<const int16_t> samples, int rate);

// Each tone's onset to the sample, in seconds: the first sample louder than
// `floor` in the 15 ms before the onset find_tones gave it (its loudness
// window puts that a few ms into the tone). For recordings in which silence
// is exact zeros, as a sound server passes it through untouched.
std::vector<double> first_sample_onsets(std::span<const int16_t> samples, int rate,
                                        const std::vector<Tone>& tones, int floor = 0);

// One line per tone: onset relative to the first tone, and length, in ms.
std::string describe(const std::vector<Tone>& tones);
