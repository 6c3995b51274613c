// The audio test is only as good as the ear it listens with: beeps laid into
// a made-up recording must be found where they were put.
#include "tone_onsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int RATE = 44100;

void add_beep(std::vector<int16_t>& samples, double onset, double length, double amplitude = 20000) {
    const size_t from = static_cast<size_t>(onset * RATE);
    const size_t count = static_cast<size_t>(length * RATE);
    if (samples.size() < from + count) samples.resize(from + count);
    for (size_t i = 0; i < count; ++i)
        samples[from + i] += static_cast<int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * 700 * static_cast<double>(i) / RATE));
}

void add_hiss(std::vector<int16_t>& samples) {
    uint32_t state = 12345;
    for (int16_t& s : samples) {
        state = state * 1664525 + 1013904223;
        s = static_cast<int16_t>(s + static_cast<int>(state >> 24) - 128);
    }
}

TEST(ToneOnsets, FindsEachBeepWhereItWasPut) {
    const struct {
        double onset, length;
    } beeps[] = {{0.25, 0.1}, {0.45, 0.1}, {0.65, 0.1}, {1.25, 0.3}, {1.65, 0.3}};
    std::vector<int16_t> samples(3 * RATE);
    for (const auto& beep : beeps) add_beep(samples, beep.onset, beep.length);
    add_hiss(samples);
    const std::vector<Tone> tones = find_tones(samples, RATE);
    ASSERT_EQ(tones.size(), std::size(beeps)) << describe(tones);
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].onset, beeps[i].onset, 0.004) << i;
        EXPECT_NEAR(tones[i].length, beeps[i].length, 0.008) << i;
    }
}

TEST(ToneOnsets, KeepsADropoutInsideItsBeep) {
    std::vector<int16_t> samples(RATE);
    add_beep(samples, 0.1, 0.12);
    add_beep(samples, 0.25, 0.15);  // 30 ms of silence in between
    const std::vector<Tone> tones = find_tones(samples, RATE);
    ASSERT_EQ(tones.size(), 1u) << describe(tones);
    EXPECT_NEAR(tones[0].length, 0.3, 0.008);
}

// Beeps that rise from a few units, like the clips, in digital silence:
// each found on the very sample where it was put.
TEST(ToneOnsets, FindsEachOnsetToTheSample) {
    const size_t starts[] = {11025, 19846, 37000, 55555};
    std::vector<int16_t> samples(2 * RATE);
    for (size_t start : starts) {
        for (size_t i = 0; i < static_cast<size_t>(0.1 * RATE); ++i) {
            const double rise = std::min(1.0, static_cast<double>(i + 1) / 441);
            samples[start + i] = static_cast<int16_t>(
                20000 * rise * std::sin(2 * std::numbers::pi * 700 * static_cast<double>(i) / RATE + 0.3));
        }
    }
    ASSERT_GT(samples[starts[0]], 0);  // the first sample is faint, but sound
    ASSERT_LT(samples[starts[0]], 20);
    const std::vector<Tone> tones = find_tones(samples, RATE);
    ASSERT_EQ(tones.size(), std::size(starts)) << describe(tones);
    const std::vector<double> onsets = first_sample_onsets(samples, RATE, tones);
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_EQ(std::lround(onsets[i] * RATE), static_cast<long>(starts[i])) << i;
}

TEST(ToneOnsets, HearsNothingInFaintNoise) {
    std::vector<int16_t> samples(RATE);
    add_hiss(samples);
    add_beep(samples, 0.3, 0.1, 300);  // far below any real beep
    EXPECT_TRUE(find_tones(samples, RATE).empty());
}

}  // namespace
