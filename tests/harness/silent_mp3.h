// MP3 files of silence of any length, made without an encoder, for testing
// how the program treats clips that last long.
#pragma once

#include <string>

namespace harness {

// The bytes of an MP3 file that lasts `seconds` (to within 36 ms): one
// MPEG-2 Layer III frame (16 kHz, mono, 8 kbit/s, no tag, no Xing header)
// whose side information and data are all zeros, which decodes to silence,
// repeated. At 1 KiB a second, an hour takes 3.5 MiB.
std::string silent_mp3(double seconds);

}  // namespace harness
