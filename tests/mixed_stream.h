// Finds the clips in a stream of mixed audio, to the frame: the stream as
// the mixer made it (SDL's disk driver writes it out), with digital
// silence between the beeps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct Placed {
    int64_t frame = 0;  // where the clip begins in the stream
    int clip = -1;      // index into the clips looked for; -1: sound that is none of them
};

// `stream` and each clip hold signed 16-bit samples, `channels` to a frame.
// At every sound that follows silence, looks for a clip that begins there
// and is in the stream sample for sample, the longest first. Sound that is
// no clip whole (clips that overlap, or a clip cut short) is reported with
// clip -1, once per stretch of sound (ended by 256 silent frames).
//
// A `tolerance` above 0 takes samples that far from the clip's as its own,
// for a stream decoded by another decoder than the clips were; the clip's
// frame is then looked for a few frames either side of where the sound
// begins, since its quietest first frames may round to silence or out of
// it. A clip still matches on one frame alone: one frame off, its tone
// differs from itself by far more than such a tolerance.
std::vector<Placed> find_clips(std::span<const int16_t> stream, int channels,
                               const std::vector<std::vector<int16_t>>& clips, int tolerance = 0);
