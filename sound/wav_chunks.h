// The sizes a WAV file gives its chunks, made true to the file.
#pragma once

#include <cstddef>
#include <optional>

#include "sound/pcm_layout.h"

// Whether `file` (its first bytes suffice) is a WAV file as SDL2_mixer
// tells one: "RIFF", or "WAVE" where a writer left the RIFF header out.
bool is_wav(const unsigned char* file, std::size_t size);

// Cuts the size of every chunk of the WAV file held in `file` to what the
// file holds after the chunk's header. A writer that cannot seek back, such
// as ffmpeg writing to a pipe, leaves the largest sizes there are, and SDL
// takes a data chunk's size on trust: it would allocate 4 GiB for a second
// of sound, which fails under a memory limit and takes that much on Windows.
void bound_wav_chunks(unsigned char* file, std::size_t size);

// What SDL's WAV loader will hand over for the file held in `file`, its
// chunks already bounded: the length from the fmt chunk (for ADPCM, its
// frames per block) and the data chunk's size, without decoding anything.
// Nothing for a file whose format it cannot tell.
std::optional<PcmLayout> wav_layout(const unsigned char* file, std::size_t size);
