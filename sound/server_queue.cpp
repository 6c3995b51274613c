#include "sound/server_queue.h"

#include <SDL_stdinc.h>

namespace {

// A busy or virtual machine may run no program at all for 10-25 ms now
// and then: the server and the program stop together, and when they go on,
// the server takes what the stall should have played from the queue at
// once. SDL asks for about one mixing buffer (23 ms, of which 17 ms are
// really kept queued), so beeps were cut. Measured in bench/README.md
// (freeze_bench): 40 ms keeps every beep whole through 25 ms stalls and the
// first beep within 60 ms of the rule.
constexpr char PULSE_QUEUE_MS[] = "40";
// PipeWire's own client library takes the node's latency, its share of the
// graph's cycle, from here before what SDL derives from the mixing buffer.
constexpr char PIPEWIRE_QUEUE[] = "2048/44100";

}  // namespace

void ask_for_server_queue() {
    // libpulse reads it for every playback stream: SDL's PulseAudio driver,
    // ALSA's PulseAudio plugin and PipeWire's PulseAudio service alike.
    SDL_setenv("PULSE_LATENCY_MSEC", PULSE_QUEUE_MS, 0);
    SDL_setenv("PIPEWIRE_LATENCY", PIPEWIRE_QUEUE, 0);
}
