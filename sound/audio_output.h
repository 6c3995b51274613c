// The default audio output, opened once through SDL2_mixer.
#pragma once

// Starts SDL's audio with the driver the user named (SDL_AUDIODRIVER) or
// the first of SDL's own on which an output opens, opens the mixer on it in
// its default format, and starts counting the frames it mixes
// (sound/mixed_frames.h). Ends the program with SDL's reason if it cannot,
// or, when the user named none and no driver opened an output, with each
// one's.
void open_audio_output();
