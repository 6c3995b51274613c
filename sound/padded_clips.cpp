#include "sound/padded_clips.h"

#include <cstring>

#include "sound/mixed_frames.h"

// On the heap and never destroyed, unlike globals of their own, which exit()
// destroys while a channel may still be playing from them.
std::vector<Mix_Chunk>& short_beep_views = *new std::vector<Mix_Chunk>;
std::vector<Mix_Chunk>& long_beep_views = *new std::vector<Mix_Chunk>;

namespace {

// Held until the program ends, like the clips, and never destroyed either.
std::vector<Uint8>& short_beep_padded = *new std::vector<Uint8>;
std::vector<Uint8>& long_beep_padded = *new std::vector<Uint8>;

std::vector<Mix_Chunk> views_of(const Mix_Chunk& clip, std::vector<Uint8>& padded) {
    const size_t frame = static_cast<size_t>(frame_bytes());
    const auto most = static_cast<size_t>(mixing_rate() * START_AHEAD.count() / 1000);
    // The mixer's format is signed 16-bit, whose silence is all zero bytes.
    padded.assign(most * frame + clip.alen, 0);
    std::memcpy(padded.data() + most * frame, clip.abuf, clip.alen);
    std::vector<Mix_Chunk> views(most + 1);
    for (size_t silence = 0; silence <= most; ++silence) {
        Mix_Chunk& view = views[silence];
        view.allocated = 0;  // the mixer must never free a view
        view.abuf = padded.data() + (most - silence) * frame;
        view.alen = static_cast<Uint32>(silence * frame + clip.alen);
        view.volume = clip.volume;
    }
    return views;
}

}  // namespace

void pad_clips(const Mix_Chunk& short_beep, const Mix_Chunk& long_beep) {
    short_beep_views = views_of(short_beep, short_beep_padded);
    long_beep_views = views_of(long_beep, long_beep_padded);
}
