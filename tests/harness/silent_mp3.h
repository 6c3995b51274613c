// MP3 and WAV files of silence of any length, made without an encoder, for
// testing how the program treats clips that last long.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// The bytes of an MP3 file that lasts `seconds` (to within 36 ms): one
// MPEG-2 Layer III frame (16 kHz, mono, 8 kbit/s, no tag, no Xing header)
// whose side information and data are all zeros, which decodes to silence,
// repeated. At 1 KiB a second, an hour takes 3.5 MiB.
std::string silent_mp3(double seconds);

// The bytes of a PCM WAV file of `samples` one-byte samples of silence,
// `rate` a second, mono.
std::string silent_wav(int rate, size_t samples);

// `wav` as a writer that cannot seek back to its header (ffmpeg writing to
// a pipe) leaves it: the RIFF size 0xFFFFFFFF and the data size
// 0xFFFFFFF0, whatever the file holds.
std::string sized_as_a_stream(std::string wav);

}  // namespace harness
