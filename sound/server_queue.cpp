#include "sound/server_queue.h"

#include <SDL_audio.h>
#include <SDL_stdinc.h>

#include <string_view>

namespace {

// A busy or virtual machine may run no program at all for 10-25 ms now
// and then: the server and the program stop together, and when they go on,
// the server takes what the stall should have played from the queue at
// once. What keeps enough queued, and how soon a line's first beep still
// sounds, differs with SDL's driver; measured in bench/README.md
// (freeze_bench).
//
// SDL's PulseAudio driver asks for one mixing buffer and writes a buffer
// whenever the queue has room for one, so the queue swings between its
// depth less one buffer and its depth: a smaller buffer keeps more of it
// queued at the same delay of the first beep. 512 frames with 50 ms ride
// out 25 ms stalls with the first beep within 50 ms of the rule; with 1024
// frames no depth did both within 60 ms.
constexpr const char* PULSE_QUEUE_MS = "50";
constexpr int PULSE_MIXING_BUFFER_FRAMES = 512;
// SDL's ALSA driver keeps two mixing buffers queued, and ALSA's PulseAudio
// plugin sizes the server's queue from them. Two of 1024 frames put the
// first beep 70-80 ms after the rule; two of 512 cut beeps in 25 ms stalls.
// The plugin stops playing if its queue is set apart from its buffers, so
// the buffer is the one setting.
constexpr int ALSA_MIXING_BUFFER_FRAMES = 768;

}  // namespace

int ask_for_server_queue(int frames) {
    const char* current = SDL_GetCurrentAudioDriver();
    const std::string_view driver = current == nullptr ? "" : current;
    if (driver == "pulseaudio") {
        // libpulse reads it for every playback stream, whether the server
        // is PulseAudio or PipeWire's PulseAudio service.
        SDL_setenv("PULSE_LATENCY_MSEC", PULSE_QUEUE_MS, 0);
        return PULSE_MIXING_BUFFER_FRAMES;
    }
    if (driver == "alsa") return ALSA_MIXING_BUFFER_FRAMES;
    // SDL's PipeWire driver asks the graph for a cycle of one buffer, and
    // the graph rounds it down to a power of two: 1024 frames ride out
    // 20 ms stalls, and 25 ms ones in most runs; a cycle of 512 cuts beeps
    // even at 15 ms, though the first beep comes a cycle sooner.
    return frames;
}
