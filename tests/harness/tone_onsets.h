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

// A stall of the stream longer than the quiet gap splits a beep in two.
// The pieces are joined again while the sound so far falls short of the
// beep's clip (0.1 s for a dot, 0.3 s for a dash; `is_long` tells which, in
// order). Counts in `cut` the beeps that a stall fell inside: split, or
// longer than their clip.
std::vector<Tone> join_split_beeps(const std::vector<Tone>& tones, const std::vector<bool>& is_long,
                                   size_t& cut);

// One line per tone: onset relative to the first tone, and length, in ms.
std::string describe(const std::vector<Tone>& tones);

// How many of `beeps` hold a run of exact zeros of 1 ms or more: the
// stream ran dry while they played, and the server filled in silence. A
// beep's own wave never stays at zero that long, and a dropout too short to
// lengthen the beep noticeably still shows this way. For recordings in which
// silence is exact zeros, as a sound server passes it through untouched.
size_t beeps_with_dropouts(std::span<const int16_t> samples, int rate, const std::vector<Tone>& beeps);
