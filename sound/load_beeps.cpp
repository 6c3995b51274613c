#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "sound/beeps.h"
#include "sound/decoding_limit.h"
#include "sound/mixed_frames.h"
#include "sound/padded_clips.h"
#include "sound/server_queue.h"
#include "util/chatter.h"
#include "util/fail.h"

namespace {

constexpr char SHORT_BEEP_PATH[] = "assets/fx/short_beep.mp3";
constexpr char LONG_BEEP_PATH[] = "assets/fx/long_beep.mp3";

// Beeps are started ahead of time and land on their frame whatever the
// buffer; its size sets how soon the first beep of a line sounds and how
// often the audio thread wakes while the program waits at the prompt.
// Measured through PulseAudio (bench/README.md), 1024 frames keep the
// first beep within 60 ms of the rule at the least idle CPU; with 2048 it
// comes up to 80 ms after it. SDL's PulseAudio and ALSA drivers get sizes
// of their own, that keep the beeps whole through stalls of the machine
// (sound/server_queue.cpp). Benchmark builds may set another size to
// compare, whatever the driver.
constexpr int MIXING_BUFFER_FRAMES = 1024;

int mixing_buffer_frames() {
#ifdef DITWELL_MIXING_BUFFER_FRAMES
    ask_for_server_queue(MIXING_BUFFER_FRAMES);  // the same queue at the server
    return DITWELL_MIXING_BUFFER_FRAMES;
#else
    return ask_for_server_queue(MIXING_BUFFER_FRAMES);
#endif
}

// Far more than a beep needs; a larger file is a mistake, not a clip.
constexpr std::uintmax_t CLIP_LIMIT_MIB = 16;
constexpr std::uintmax_t CLIP_LIMIT_BYTES = CLIP_LIMIT_MIB << 20;
// The same for the sound a file holds: a few MiB of MP3 or Ogg at a low bit
// rate decode to hours, and gigabytes, of samples, whatever their headers
// claim. Five minutes decode in a fraction of a second.
constexpr int CLIP_LIMIT_MINUTES = 5;
constexpr int CLIP_LIMIT_SECONDS = CLIP_LIMIT_MINUTES * 60;
// What the decoding of one clip may take beyond its five minutes of samples:
// the decoder's own state and the part of a piece past the limit.
constexpr std::size_t DECODING_ROOM_BYTES = std::size_t{4} << 20;
// Converting a PCM clip to the mixer's format takes a buffer many times the
// file, more the lower its rate: 16 MiB at 1 kHz would want gigabytes. This
// much holds five minutes at any common rate; the few AIFF or VOC files of
// five minutes at an odd rate or with many channels that need more are
// refused as too long.
constexpr std::size_t CONVERSION_LIMIT_BYTES = std::size_t{256} << 20;


// While audio starts and the clips load, what the libraries write to
// standard error on their own is caught; a failure folds its gist into the
// one diagnostic, unless the library's own error text says it already.
[[noreturn]] void fail_loading(const std::string& what) {
    const std::string chatter = stop_catching_chatter();
    if (chatter.empty() || what.find(chatter) != std::string::npos) fail(what);
    fail(what + " (" + chatter + ")");
}

// The path as the user can find it whatever folder the program was started
// in: the installed launcher starts it in its data folder.
std::string shown_path(const char* path) {
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error) return path;
    return whole.make_preferred().string();
}

// What the decoder says of a clip cut off at the limit (that more data
// follows) is beside the point.
[[noreturn]] void fail_too_long(const char* path) {
    stop_catching_chatter();
    fail("cannot load " + shown_path(path) + ": holds more than the " + std::to_string(CLIP_LIMIT_MINUTES) +
         " minutes of sound a clip may have");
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
        return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(CLIP_LIMIT_MIB) +
               " MiB a clip may have";
    return {};
}

// The mixer's bytes for `seconds` of sound.
std::size_t mixed_bytes(int seconds) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    return static_cast<std::size_t>(seconds) * static_cast<std::size_t>(rate) *
           static_cast<std::size_t>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
}

// A WAV file's samples are read whole, a few MiB at most, before they are
// converted; their length is known then, and one that is too long is
// refused before the conversion multiplies it. -1 for any other file, or
// one that SDL cannot read as WAV, which the decoding tells.
double wav_seconds(SDL_RWops* file) {
    char magic[4] = {};
    const Sint64 start = SDL_RWtell(file);
    const bool wav = SDL_RWread(file, magic, 1, 4) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
    SDL_RWseek(file, start, RW_SEEK_SET);
    if (!wav) return -1;
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    const bool read = SDL_LoadWAV_RW(file, 0, &spec, &samples, &length) != nullptr;
    SDL_RWseek(file, start, RW_SEEK_SET);
    if (!read) return -1;
    SDL_FreeWAV(samples);
    return length / (static_cast<double>(spec.freq) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8));
}

Mix_Chunk* load_clip(const char* path) {
    if (const std::string why = why_no_clip(path); !why.empty())
        fail_loading("cannot open " + shown_path(path) + ": " + why);
    // Opened apart from decoding, so that the diagnostic tells a missing
    // file from one that is no audio.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    // SDL's own message repeats the path without the reason; errno has it.
    if (file == nullptr) fail_loading("cannot open " + shown_path(path) + ": " + std::strerror(errno));
    const double seconds = wav_seconds(file);
    if (seconds > CLIP_LIMIT_SECONDS) fail_too_long(path);
    // The mixer keeps its last error; one left from before must not pass
    // for this file's.
    SDL_ClearError();
    const std::size_t most_bytes = mixed_bytes(CLIP_LIMIT_SECONDS);
    // A WAV file known to be short enough converts whatever it takes.
    limit_decoding(most_bytes + DECODING_ROOM_BYTES, seconds >= 0 ? SIZE_MAX : CONVERSION_LIMIT_BYTES);
    Mix_Chunk* clip = Mix_LoadWAV_RW(file, 1);
    const bool stopped = lift_decoding_limit();
    if (stopped || (clip != nullptr && clip->alen > most_bytes)) {
        Mix_FreeChunk(clip);
        fail_too_long(path);
    }
    if (clip == nullptr) {
        // Given a kind of file it has no decoder for, the mixer gives up
        // without a word on some builds.
        const std::string why = *Mix_GetError() != '\0' ? Mix_GetError() : "Unrecognized audio format";
        fail_loading("cannot decode " + shown_path(path) + ": " + why);
    }
    return clip;
}

// SDL, asked for no driver, tries each it has but its disk and dummy ones,
// and tells only why the last failed: where no sound library is installed
// at all, that names one library's file and misleads. The line says that
// none could be loaded and which were tried.
[[noreturn]] void fail_starting_audio() {
    const std::string last = SDL_GetError();
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    if (asked != nullptr && *asked != '\0') fail_loading("cannot start audio: " + last);
    std::string tried;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (name == "disk" || name == "dummy") continue;
        tried += (tried.empty() ? "" : ", ") + name;
    }
    fail_loading("cannot start audio: no audio driver could be loaded (tried " + tried + "; the last: " +
                 last + ")");
}

}  // namespace

void load_beeps() {
    catch_chatter();
    // SDL would otherwise take over Ctrl+C, which must end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) fail_starting_audio();
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                      mixing_buffer_frames()) != 0)
        fail_loading(std::string("cannot open the audio output (") +
                     SDL_GetCurrentAudioDriver() + "): " + Mix_GetError());
    count_mixed_frames();
    // Held for the whole run, like the padded copies played from them.
    static const Mix_Chunk* const short_beep = load_clip(SHORT_BEEP_PATH);
    static const Mix_Chunk* const long_beep = load_clip(LONG_BEEP_PATH);
    pad_clips(*short_beep, *long_beep);
    // A good start says nothing, whatever the libraries had to say, and
    // nothing they say later reaches the console either.
    silence_chatter();
}
