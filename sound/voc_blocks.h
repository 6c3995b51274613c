// The sound a VOC file holds, told from its blocks before it is decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sound/pcm_layout.h"

// What SDL2_mixer's VOC loader will hand over for the file held in `file`,
// found by walking its blocks as the loader does; nothing when the loader
// will refuse the file itself. Sets `damage` instead when the loader would
// not survive the file (a silence block it would divide by zero for).
std::optional<PcmLayout> voc_layout(const unsigned char* file, std::size_t size, std::string& damage);
