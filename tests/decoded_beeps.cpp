/*
 * Opens SDL's mixer on the dummy driver, has it decode each clip into the opened output format,
 * and copies the samples out before shutting audio down.
 */
#include "decoded_beeps.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <stdexcept>
#include <string>

#include "paths.h"

DecodedBeeps decode_beeps(int channels) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, AUDIO_S16SYS, channels, 512) != 0)
        throw std::runtime_error(std::string("cannot open audio: ") + SDL_GetError());
    DecodedBeeps beeps;
    Uint16 format = 0;
    Mix_QuerySpec(&beeps.rate, &format, &beeps.channels);
    // Mix_LoadWAV converts to the mixer's format, so the int16_t cast below holds only for this
    // one.
    if (format != AUDIO_S16SYS) throw std::runtime_error("the mixer took another sample format");
    for (auto [file, into] : {std::pair{"short_beep.mp3", &beeps.short_beep}, {"long_beep.mp3", &beeps.long_beep}}) {
        const std::string path = std::string(harness::paths::assets) + "/" + file;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr) throw std::runtime_error(path + ": " + Mix_GetError());
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        // alen counts bytes: 8820 give 4410 samples, all channels together. Copied before
        // Mix_FreeChunk releases them.
        into->assign(samples, samples + chunk->alen / sizeof(int16_t));
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_Quit();
    return beeps;
}
