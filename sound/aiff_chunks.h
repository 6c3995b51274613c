// The frames an AIFF (or 8SVX) file claims, made true to the file.
#pragma once

#include <cstddef>
#include <optional>

#include "sound/pcm_layout.h"

// Walks the chunks of the AIFF or 8SVX file held in `file` as SDL2_mixer's
// loader does, cuts the frames its COMM (or BODY) chunk claims to what the
// file holds from the samples' start, and returns what the loader will hand
// over; nothing when the loader will refuse the file itself. The loader
// allocates what the header claims and, unable to read it, gives up without
// freeing it.
std::optional<PcmLayout> bound_aiff_frames(unsigned char* file, std::size_t size);
