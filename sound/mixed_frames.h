// The mixed stream's own clock: how many frames the mixer has made so far,
// and SDL's lock on the mixer, which keeps a start out of a mixing pass.
#pragma once

#include <cstdint>

// Starts counting. Called once, right after the audio output is opened.
void count_mixed_frames();

// Frames per second of the mixed stream.
int64_t mixing_rate();

// Bytes per frame of the mixed stream (all channels).
int frame_bytes();

// Frames mixed so far. Read under the lock, it is also the frame on which
// a clip started before unlocking begins: the next pass starts there.
int64_t mixed_frames();

// Frames in the last mixing pass: the grain of mixed_frames().
int64_t pass_frames();

// While locked, no mixing pass runs. The lock nests.
void lock_mixing();
void unlock_mixing();
