#include "sound/server_queue.h"

#include <SDL_audio.h>
#include <SDL_stdinc.h>

#include <string_view>

namespace {

// A busy or virtual machine may run no program at all for 10-25 ms now
// and then: the server and the program stop together, and when they go on,
// the server takes what the stall should have played from the queue at
// once. SDL's PulseAudio driver asks for one mixing buffer, so beeps were
// cut. It writes a buffer whenever the queue has room for one, so the queue
// swings between its depth less one buffer and its depth: a smaller buffer
// keeps more of it queued at the same delay of the first beep. Measured in
// bench/README.md (freeze_bench): 512 frames with 50 ms ride out 25 ms
// stalls with the first beep within 50 ms of the rule; with 1024 frames no
// depth did both within 60 ms.
constexpr char PULSE_QUEUE_MS[] = "50";
constexpr int PULSE_MIXING_BUFFER_FRAMES = 512;

}  // namespace

int ask_for_server_queue(int frames) {
    // libpulse reads it for every playback stream, whether the server is
    // PulseAudio or PipeWire's PulseAudio service. Only for SDL's own
    // PulseAudio driver: ALSA's PulseAudio plugin keeps its ring buffer in
    // step with the server's queue, and with another length than the one it
    // asked for it stops playing.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::string_view(driver) != "pulseaudio") return frames;
    SDL_setenv("PULSE_LATENCY_MSEC", PULSE_QUEUE_MS, 0);
#ifdef DITWELL_MIXING_BUFFER_FRAMES
    return frames;  // a benchmark build's own size, to compare
#else
    return PULSE_MIXING_BUFFER_FRAMES;
#endif
}
