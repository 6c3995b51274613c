#include "sound/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <string>

#include "sound/mixed_frames.h"
#include "sound/server_queue.h"
#include "util/chatter.h"
#include "util/fail.h"

namespace {

// Beeps are started ahead of time and land on their frame whatever the
// buffer; its size sets how soon the first beep of a line sounds, how much
// of a stall of the machine the stream rides out, and how often the audio
// thread wakes while the program waits at the prompt. SDL's PulseAudio and
// ALSA drivers get sizes of their own (sound/server_queue.cpp). This is
// for the others: through SDL's PipeWire driver 1024 frames are one graph
// cycle, which rides out stalls of 20 ms that a cycle of 512 does not, and
// 2048 put the first beep up to 80 ms after the rule (bench/README.md).
// Benchmark builds may set another size to compare, whatever the driver.
constexpr int MIXING_BUFFER_FRAMES = 1024;

int mixing_buffer_frames() {
#ifdef DITWELL_MIXING_BUFFER_FRAMES
    ask_for_server_queue(MIXING_BUFFER_FRAMES);  // the same queue at the server
    return DITWELL_MIXING_BUFFER_FRAMES;
#else
    return ask_for_server_queue(MIXING_BUFFER_FRAMES);
#endif
}

// The mixer on the driver SDL has started, asked for the queue that suits
// that driver; false, with the mixer's reason, if the output cannot be
// opened.
bool open_mixer() {
    const int frames = mixing_buffer_frames();
    // What a driver said as it started (PulseAudio's missing cookie, SDL's
    // warning about its disk driver) does not explain why the output or a
    // clip fails.
    forget_chatter();
    return Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, frames) == 0;
}

// SDL's PipeWire driver gives the system's error as a bare number in
// brackets, "(112)": the words say what it is.
std::string errno_in_words(std::string why) {
    const std::size_t open = why.rfind('(');
    if (open == std::string::npos || !why.ends_with(')') || open + 2 >= why.size()) return why;
    const std::string number = why.substr(open + 1, why.size() - open - 2);
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 4) return why;
    return why.substr(0, open + 1) + std::strerror(std::stoi(number)) + ")";
}

// SDL, asked for no driver, takes the first that starts and keeps only the
// last one's reason; but ALSA's starts wherever its library is installed
// and fails only as its device opens (a container, an SSH session on a
// server), and PulseAudio's reason is lost. So each driver is tried here, in
// SDL's order, up to an open output, and when none opens the line gives
// every one's reason.
void open_first_audio_output() {
    std::string reasons;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (name == "disk" || name == "dummy") continue;
        // Over the environment, which here names none or is empty.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
        SDL_ClearError();
        forget_chatter();
        std::string why;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (open_mixer()) return;
            why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            why = SDL_GetError();
        }
        if (name == "pipewire") why = errno_in_words(why);
        reasons += (reasons.empty() ? "" : "; ") + name + ": " + (why.empty() ? "did not start" : why);
    }
    // Each reason is given; what the libraries said while the last driver
    // was tried would be one of them again, or beside the point.
    stop_catching_chatter();
    fail("cannot start audio: no audio driver started (" + (reasons.empty() ? "none built in" : reasons) +
         ")");
}

}  // namespace

void open_audio_output() {
    // SDL would otherwise take over Ctrl+C, which must end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    if (asked == nullptr || *asked == '\0') {
        open_first_audio_output();
    } else {
        forget_chatter();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            fail_with_chatter(std::string("cannot start audio: ") + SDL_GetError());
        if (!open_mixer())
            fail_with_chatter(std::string("cannot open the audio output (") + SDL_GetCurrentAudioDriver() +
                              "): " + Mix_GetError());
    }
    count_mixed_frames();
}
