// The two clips behind silence, so that a clip started ahead of time still
// begins on the frame it is meant for.
#pragma once

#include <SDL_mixer.h>

#include <chrono>
#include <vector>

// How far ahead of its first sound a clip may be started. It leaves the
// program's thread this long, less one mixing pass, to wake up in time.
inline constexpr std::chrono::milliseconds START_AHEAD{150};

// views[n] is the clip behind n frames of silence, for n from 0 to
// START_AHEAD in frames. All views of a clip point into one copy of it with
// the silence in front; they are made once and never change. Neither the
// views nor the copies are ever freed: the audio thread may still be mixing
// from them while the program ends.
extern std::vector<Mix_Chunk>& short_beep_views;
extern std::vector<Mix_Chunk>& long_beep_views;

// Makes the views of the two decoded clips, copying them.
void pad_clips(const Mix_Chunk& short_beep, const Mix_Chunk& long_beep);
