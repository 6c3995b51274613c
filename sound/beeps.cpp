#include "sound/beeps.h"

// The program has its own main; SDL must not take it over on Windows.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <string>
#include <thread>

#include "dialogue/fail.h"
#include "morse/morse_book.h"

namespace {

constexpr char SHORT_BEEP_PATH[] = "assets/fx/short_beep.mp3";
constexpr char LONG_BEEP_PATH[] = "assets/fx/long_beep.mp3";

// A clip started between two mixing passes waits for the next one, so this
// bounds how late a beep can begin: 512 frames are about 12 ms at 44.1 kHz.
constexpr int MIXING_BUFFER_FRAMES = 512;

// The dot clip lasts one unit (0.1 s) and the dash three, so a dot and its
// gap fill the 0.2 s that follows it.
constexpr std::chrono::milliseconds DOT_WAIT{200};
constexpr std::chrono::milliseconds OTHER_WAIT{400};

// Decoded once at start-up and held until the program ends.
Mix_Chunk* short_beep = nullptr;
Mix_Chunk* long_beep = nullptr;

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

UChar32 sign_of(std::string_view sign) {
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(sign.data(), i, static_cast<int32_t>(sign.size()), c);
    return c;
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

void play_morse(std::string_view converted_text) {
    static const UChar32 short_sign = sign_of(SHORT_SIGN);
    static const UChar32 long_sign = sign_of(LONG_SIGN);
    // Every wait ends at a deadline counted from the start of the line, so
    // late wake-ups do not add up over a long line.
    auto deadline = std::chrono::steady_clock::now();
    const auto* text = converted_text.data();
    const auto length = static_cast<int64_t>(converted_text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text, i, length, c);
        // A clip that cannot start is passed over; the rhythm goes on.
        if (c == short_sign) Mix_PlayChannel(-1, short_beep, 0);
        if (c == long_sign) Mix_PlayChannel(-1, long_beep, 0);
        deadline += c == short_sign ? DOT_WAIT : OTHER_WAIT;
        std::this_thread::sleep_until(deadline);
    }
}
