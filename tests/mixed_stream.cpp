#include "mixed_stream.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

constexpr int64_t QUIET_RUN = 256;
// How far either side of a sound's first frame a clip is looked for when
// samples may differ.
constexpr int64_t SEARCH_FRAMES = 8;

bool silent(std::span<const int16_t> frame) {
    return std::ranges::all_of(frame, [](int16_t s) { return s == 0; });
}

// Frames of silence at the clip's start, so that a clip whose first frames
// are silent is still found where it begins.
int64_t leading_silence(std::span<const int16_t> clip, int channels) {
    int64_t frame = 0;
    while ((frame + 1) * channels <= std::ssize(clip) && silent(clip.subspan(frame * channels, channels)))
        ++frame;
    return frame;
}

bool holds(std::span<const int16_t> part, std::span<const int16_t> clip, int tolerance) {
    return std::ranges::equal(clip, part, [&](int16_t a, int16_t b) { return std::abs(a - b) <= tolerance; });
}

}  // namespace

std::vector<Placed> find_clips(std::span<const int16_t> stream, int channels,
                               const std::vector<std::vector<int16_t>>& clips, int tolerance) {
    std::vector<int> longest_first(clips.size());
    std::iota(longest_first.begin(), longest_first.end(), 0);
    std::ranges::sort(longest_first, [&](int a, int b) { return clips[a].size() > clips[b].size(); });

    const int64_t frames = std::ssize(stream) / channels;
    auto frame_at = [&](int64_t f) { return stream.subspan(f * channels, channels); };
    std::vector<Placed> found;
    for (int64_t f = 0; f < frames;) {
        if (silent(frame_at(f))) {
            ++f;
            continue;
        }
        Placed placed{f, -1};
        int64_t end = f + 1;
        const int64_t search = tolerance > 0 ? SEARCH_FRAMES : 0;
        for (int c : longest_first) {
            const auto clip = std::span(clips[c]);
            const int64_t onset = f - leading_silence(clip, channels);
            const int64_t clip_frames = std::ssize(clip) / channels;
            for (int64_t begins = onset - search; begins <= onset + search && placed.clip < 0; ++begins) {
                if (begins < 0 || begins + clip_frames > frames) continue;
                if (holds(stream.subspan(begins * channels, clip.size()), clip, tolerance)) {
                    placed = {begins, c};
                    end = begins + clip_frames;
                }
            }
            if (placed.clip >= 0) break;
        }
        if (placed.clip < 0) {
            // On past the stretch of sound. A wave crosses zero now and
            // then, so only a run of silent frames ends it.
            for (int64_t quiet = 0; end < frames && quiet < QUIET_RUN; ++end)
                quiet = silent(frame_at(end)) ? quiet + 1 : 0;
        }
        found.push_back(placed);
        f = end;
    }
    return found;
}
