// Clips made on the spot that once ended the program in ways of their own:
// PCM files at rates so low that the mixer's conversion size wrapped, headers
// that overstate, an MP3 whose decoder complains at every frame.
#pragma once

#include <cstdint>
#include <string>

// An AIFF file of `frames` 8-bit mono frames of silence at `rate` Hz (a
// whole number), whose COMM chunk claims `claimed_frames` (by default, what
// it holds).
std::string aiff_at(std::uint32_t rate, std::uint32_t frames, std::uint32_t claimed_frames = 0);

// A VOC file with one block of type 9 (rate in Hz, 8-bit mono) of `bytes`
// samples of silence.
std::string voc_at(std::uint32_t rate, std::uint32_t bytes);

// An MS-ADPCM WAV file (mono, 8 kHz, 500 frames in each block of 256 bytes)
// of `bytes` or a little less, silent: 16 MiB hold 68 minutes.
std::string ms_adpcm_wav(std::uint32_t bytes);

// The frames of the MP3 file `mp3` (MPEG-1 Layer III at 44.1 kHz, as the
// beeps are), each followed by the six bytes FF FB 00 00 12 34, a frame
// header that leads nowhere, repeated to `bytes`: the decoder writes a
// warning for every one, megabytes of them.
std::string noisy_mp3(const std::string& mp3, std::size_t bytes);
