// The program has its own main; SDL must not take it over on Windows.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "sound/beeps.h"
#include "sound/clips.h"
#include "sound/mixed_frames.h"
#include "sound/padded_clips.h"
#include "sound/server_queue.h"
#include "util/chatter.h"
#include "util/fail.h"

Mix_Chunk* short_beep = nullptr;
Mix_Chunk* long_beep = nullptr;

namespace {

constexpr char SHORT_BEEP_PATH[] = "assets/fx/short_beep.mp3";
constexpr char LONG_BEEP_PATH[] = "assets/fx/long_beep.mp3";

// Beeps are started ahead of time and land on their frame whatever the
// buffer; its size sets how soon the first beep of a line sounds and how
// often the audio thread wakes while the program waits at the prompt.
// Measured through PulseAudio (bench/README.md), 1024 frames keep the
// first beep within 60 ms of the rule at the least idle CPU; with 2048 it
// comes up to 80 ms after it. SDL's PulseAudio driver gets a smaller one,
// with a deeper queue at the server (sound/server_queue.cpp). Benchmark
// builds may set another size to compare.
#ifdef DITWELL_MIXING_BUFFER_FRAMES
constexpr int MIXING_BUFFER_FRAMES = DITWELL_MIXING_BUFFER_FRAMES;
#else
constexpr int MIXING_BUFFER_FRAMES = 1024;
#endif

// Far more than a beep needs; a larger file is a mistake, not a clip.
constexpr std::uintmax_t CLIP_LIMIT_BYTES = std::uintmax_t{16} << 20;
// The same for the sound a file holds: a few MiB of MP3 at a low bit rate
// decode to hours, and gigabytes, of samples. Five minutes decode in a
// fraction of a second.
constexpr double CLIP_LIMIT_SECONDS = 5 * 60;

// While audio starts and the clips load, what the libraries write to
// standard error on their own is caught; a failure folds its gist into the
// one diagnostic, unless the library's own error text says it already.
[[noreturn]] void fail_loading(const std::string& what) {
    const std::string chatter = stop_catching_chatter();
    if (chatter.empty() || what.find(chatter) != std::string::npos) fail(what);
    fail(what + " (" + chatter + ")");
}

// Why the file at `path` cannot be a clip, or nothing. A named pipe would
// keep the start waiting for a writer, a device such as /dev/zero would
// never end, and a directory is no audio.
std::string why_no_clip(const char* path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // What cannot even be looked at is left to the opening, which says why.
    if (error) return {};
    switch (status.type()) {
        case fs::file_type::regular: break;
        case fs::file_type::directory: return std::strerror(EISDIR);
        case fs::file_type::fifo: return "is a named pipe, not a regular file";
        case fs::file_type::character:
        case fs::file_type::block: return "is a device, not a regular file";
        case fs::file_type::socket: return "is a socket, not a regular file";
        default: return "is not a regular file";
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > CLIP_LIMIT_BYTES)
        return "is " + std::to_string(size) + " bytes, more than the 16 MiB a clip may have";
    return {};
}

// Why the sound in the file at `path` is too long for a clip, or nothing.
// Opened as music, a file tells its length from its headers without being
// decoded. One that cannot be opened so is left to the decoding, which says
// why; so is one whose length cannot be told.
std::string why_too_long(const char* path) {
    Mix_Music* music = Mix_LoadMUS(path);
    if (music == nullptr) return {};
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    if (seconds <= CLIP_LIMIT_SECONDS) return {};
    return "lasts " + std::to_string(std::lround(seconds)) +
           " s, more than the 5 minutes a clip may last";
}

Mix_Chunk* load_clip(const char* path) {
    if (const std::string why = why_no_clip(path); !why.empty())
        fail_loading(std::string("cannot open ") + path + ": " + why);
    if (const std::string why = why_too_long(path); !why.empty())
        fail_loading(std::string("cannot load ") + path + ": " + why);
    // Opened apart from decoding, so that the diagnostic tells a missing
    // file from one that is no audio.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    // SDL's own message repeats the path without the reason; errno has it.
    if (file == nullptr) fail_loading(std::string("cannot open ") + path + ": " + std::strerror(errno));
    Mix_Chunk* clip = Mix_LoadWAV_RW(file, 1);
    if (clip == nullptr) fail_loading(std::string("cannot decode ") + path + ": " + Mix_GetError());
    return clip;
}

}  // namespace

void load_beeps() {
    catch_chatter();
    // SDL would otherwise take over Ctrl+C, which must end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0)
        fail_loading(std::string("cannot start audio: ") + SDL_GetError());
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      ask_for_server_queue(MIXING_BUFFER_FRAMES)) != 0)
        fail_loading(std::string("cannot open the audio output (") +
                     SDL_GetCurrentAudioDriver() + "): " + Mix_GetError());
    count_mixed_frames();
    short_beep = load_clip(SHORT_BEEP_PATH);
    long_beep = load_clip(LONG_BEEP_PATH);
    pad_clips();
    // A good start says nothing, whatever the libraries had to say, and
    // nothing they say later reaches the console either.
    silence_chatter();
}
