// The program has its own main; SDL must not take it over on Windows.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sound/beeps.h"
#include "sound/clips.h"
#include "util/fail.h"

Mix_Chunk* short_beep = nullptr;
Mix_Chunk* long_beep = nullptr;

namespace {

constexpr char SHORT_BEEP_PATH[] = "assets/fx/short_beep.mp3";
constexpr char LONG_BEEP_PATH[] = "assets/fx/long_beep.mp3";

// A clip started between two mixing passes waits for the next one, so this
// bounds how late a beep can begin: 512 frames are about 12 ms at 44.1 kHz.
constexpr int MIXING_BUFFER_FRAMES = 512;

Mix_Chunk* load_clip(const char* path) {
    // Opened apart from decoding, so that the diagnostic tells a missing
    // file from one that is no audio.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    // SDL's own message repeats the path without the reason; errno has it.
    if (file == nullptr) fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    Mix_Chunk* clip = Mix_LoadWAV_RW(file, 1);
    if (clip == nullptr) fail(std::string("cannot decode ") + path + ": " + Mix_GetError());
    return clip;
}

}  // namespace

void load_beeps() {
    // SDL would otherwise take over Ctrl+C, which must end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        fail(std::string("cannot start audio: ") + SDL_GetError());
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      MIXING_BUFFER_FRAMES) != 0)
        fail(std::string("cannot open the audio output (") +
             SDL_GetCurrentAudioDriver() + "): " + Mix_GetError());
    short_beep = load_clip(SHORT_BEEP_PATH);
    long_beep = load_clip(LONG_BEEP_PATH);
}
