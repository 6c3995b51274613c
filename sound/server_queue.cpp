#include "sound/server_queue.h"

#include <SDL_audio.h>
#include <SDL_stdinc.h>

#include <string_view>

namespace {

// A busy or virtual machine may run no program at all for 10-25 ms now
// and then: the server and the program stop together, and when they go on,
// the server takes what the stall should have played from the queue at
// once. SDL asks for one mixing buffer, so beeps were cut. The queue swings
// between this depth less one mixing buffer (12 ms) and this depth;
// measured in bench/README.md (freeze_bench), 50 ms keeps every beep whole
// through 25 ms stalls and the first beep within 50 ms of the rule.
constexpr char PULSE_QUEUE_MS[] = "50";

}  // namespace

void ask_for_server_queue() {
    // libpulse reads it for every playback stream, whether the server is
    // PulseAudio or PipeWire's PulseAudio service. Only for SDL's own
    // PulseAudio driver: ALSA's PulseAudio plugin keeps its ring buffer in
    // step with the server's queue, and with another length than the one it
    // asked for it stops playing.
    if (std::string_view(SDL_GetCurrentAudioDriver()) == "pulseaudio")
        SDL_setenv("PULSE_LATENCY_MSEC", PULSE_QUEUE_MS, 0);
}
