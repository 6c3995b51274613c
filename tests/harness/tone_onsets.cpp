#include "tone_onsets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Loudness is measured over 5 ms, three and a half periods of the 700 Hz
// beep: short enough to place an edge within a few ms, long enough that the
// wave's own swing does not read as the tone stopping.
constexpr double WINDOW_SECONDS = 0.005;

// The beeps reach well past this; anything fainter is noise or a resampler's
// ringing, not a beep.
constexpr double FLOOR_RMS = 1000;

// A tone is where loudness is above this share of the loudest window. Both
// edges of a beep are steep, so the exact share moves every edge by the same
// millisecond or two and leaves the spacing between onsets alone.
constexpr double THRESHOLD_SHARE = 0.3;

// Beeps in Morse text are at least 0.1 s apart. A shorter break inside one
// is a dropout, where the sound server ran dry for a moment: it is kept as
// part of the tone, whose length then gives it away, rather than counted
// as two tones that would throw every later tone out of step.
constexpr double MIN_GAP_SECONDS = 0.06;

// How far before find_tones' onset the first sample is looked for.
constexpr double ONSET_SEARCH_SECONDS = 0.015;

}  // namespace

std::vector<Tone> find_tones(std::span<const int16_t> samples, int rate) {
    const size_t n = samples.size();
    const size_t half = std::max<size_t>(1, static_cast<size_t>(WINDOW_SECONDS * rate / 2));
    // Running sums of squares give every window's energy in one step.
    std::vector<int64_t> sums(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + int64_t{samples[i]} * samples[i];
    auto mean_square = [&](size_t i) {
        const size_t from = i > half ? i - half : 0;
        const size_t to = std::min(n, i + half);
        return static_cast<double>(sums[to] - sums[from]) / static_cast<double>(to - from);
    };

    double loudest = 0;
    for (size_t i = 0; i < n; ++i) loudest = std::max(loudest, mean_square(i));
    std::vector<Tone> tones;
    if (loudest < FLOOR_RMS * FLOOR_RMS) return tones;
    const double threshold = THRESHOLD_SHARE * THRESHOLD_SHARE * loudest;
    const size_t min_gap = static_cast<size_t>(MIN_GAP_SECONDS * rate);

    auto add = [&](size_t start, size_t end) {
        tones.push_back({static_cast<double>(start) / rate,
                         static_cast<double>(end - start) / rate});
    };
    bool in_tone = false;
    size_t start = 0, quiet_since = 0;
    bool quiet = false;
    for (size_t i = 0; i < n; ++i) {
        const bool loud = mean_square(i) > threshold;
        if (!in_tone) {
            if (loud) in_tone = true, start = i, quiet = false;
            continue;
        }
        if (loud) {
            quiet = false;
        } else if (!quiet) {
            quiet = true, quiet_since = i;
        } else if (i - quiet_since >= min_gap) {
            add(start, quiet_since);
            in_tone = false;
        }
    }
    // A tone still sounding when the recording stops ends with it.
    if (in_tone) add(start, quiet ? quiet_since : n);
    return tones;
}

std::vector<double> first_sample_onsets(std::span<const int16_t> samples, int rate,
                                        const std::vector<Tone>& tones, int floor) {
    std::vector<double> onsets;
    const auto search = static_cast<size_t>(ONSET_SEARCH_SECONDS * rate);
    for (const Tone& tone : tones) {
        const size_t found = std::min(samples.size(), static_cast<size_t>(tone.onset * rate));
        size_t at = found > search ? found - search : 0;
        while (at < found && std::abs(samples[at]) <= floor) ++at;
        onsets.push_back(static_cast<double>(at) / rate);
    }
    return onsets;
}

std::string describe(const std::vector<Tone>& tones) {
    std::string text;
    for (const Tone& tone : tones) {
        char line[96];
        std::snprintf(line, sizeof line, "  onset %8.1f ms  length %6.1f ms\n",
                      (tone.onset - tones.front().onset) * 1000, tone.length * 1000);
        text += line;
    }
    return text;
}

std::vector<Tone> join_split_beeps(const std::vector<Tone>& tones, const std::vector<bool>& is_long,
                                   size_t& cut) {
    constexpr double SHORT_BY = 0.01, LONG_BY = 0.03;
    std::vector<Tone> beeps;
    cut = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        const double clip = beeps.size() < is_long.size() && is_long[beeps.size()] ? 0.3 : 0.1;
        Tone beep = tones[i];
        double sound = beep.length;
        const size_t first = i;
        while (sound < clip - SHORT_BY && i + 1 < tones.size()) {
            ++i;
            sound += tones[i].length;
            beep.length = tones[i].onset + tones[i].length - beep.onset;
        }
        if (i > first || beep.length > clip + LONG_BY) ++cut;
        beeps.push_back(beep);
    }
    return beeps;
}

size_t beeps_with_dropouts(std::span<const int16_t> samples, int rate, const std::vector<Tone>& beeps) {
    // The tone finder's edges lie within a few ms of the beep's; the fade
    // at either end is left out.
    const auto edge = static_cast<size_t>(0.005 * rate);
    const auto dropout = static_cast<size_t>(0.001 * rate);
    size_t broken = 0;
    for (const Tone& beep : beeps) {
        const auto from = static_cast<size_t>(beep.onset * rate) + edge;
        const auto to = std::min(samples.size(), static_cast<size_t>((beep.onset + beep.length) * rate));
        size_t zeros = 0;
        bool dry = false;
        for (size_t i = from; i + edge < to && !dry; ++i) {
            zeros = samples[i] == 0 ? zeros + 1 : 0;
            dry = zeros >= dropout;
        }
        if (dry) ++broken;
    }
    return broken;
}
