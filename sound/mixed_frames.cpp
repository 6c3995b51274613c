#include "sound/mixed_frames.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>

namespace {

// The post-mix hook adds to it on the audio thread; the program's thread
// reads it. Nothing else is shared between the two.
std::atomic<int64_t> frames_made{0};
std::atomic<int64_t> last_pass{0};
int64_t rate = 0;
int bytes_per_frame = 1;

// SDL2_mixer 2.6 neither says which device it opened nor lends its lock
// (there is no Mix_LockAudio). SDL numbers the devices opened with
// SDL_OpenAudioDevice from 2 up, and the mixer leaves the one it opened
// playing: that one is the mixer's.
constexpr SDL_AudioDeviceID FIRST_DEVICE = 2;
constexpr SDL_AudioDeviceID DEVICES_LOOKED_AT = 16;
SDL_AudioDeviceID mixer_device = 0;

void SDLCALL count_pass(void*, Uint8*, int bytes) {
    last_pass = bytes / bytes_per_frame;
    frames_made += last_pass;
}

}  // namespace

void count_mixed_frames() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    rate = frequency;
    bytes_per_frame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    for (SDL_AudioDeviceID id = FIRST_DEVICE; id < FIRST_DEVICE + DEVICES_LOOKED_AT; ++id) {
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
            mixer_device = id;
            break;
        }
    }
    Mix_SetPostMix(count_pass, nullptr);
}

int64_t mixing_rate() { return rate; }

int frame_bytes() { return bytes_per_frame; }

int64_t mixed_frames() { return frames_made; }

int64_t pass_frames() { return last_pass; }

// Without the device a start may slip to the pass after; it still sounds.
void lock_mixing() {
    if (mixer_device != 0) SDL_LockAudioDevice(mixer_device);
}

void unlock_mixing() {
    if (mixer_device != 0) SDL_UnlockAudioDevice(mixer_device);
}
