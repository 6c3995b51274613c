#include "sound/load_clip.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "sound/aiff_chunks.h"
#include "sound/decoding_limit.h"
#include "sound/pcm_layout.h"
#include "sound/voc_blocks.h"
#include "sound/wav_chunks.h"
#include "util/chatter.h"
#include "util/fail.h"

namespace {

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
// much holds five minutes at any common rate; the few WAV, AIFF or VOC files
// of five minutes at an odd rate or with many channels that need more are
// refused as too long.
constexpr std::size_t CONVERSION_LIMIT_BYTES = std::size_t{256} << 20;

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

// What SDL's WAV loader hands over for the WAV file `wav`, learned by
// loading it: for a file whose header wav_layout cannot tell, which SDL
// mostly refuses. Nothing if it does.
std::optional<PcmLayout> wav_layout_by_loading(SDL_RWops* wav) {
    PcmLayout layout{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    const bool read = SDL_LoadWAV_RW(wav, 0, &layout.spec, &samples, &length) != nullptr;
    SDL_RWseek(wav, 0, RW_SEEK_SET);
    if (!read) return std::nullopt;
    SDL_FreeWAV(samples);
    layout.bytes = length;
    return layout;
}

// Whether the samples the loader hands over, `layout`, are more than five
// minutes, or would take more than the mixer can convert: it sizes the
// conversion's buffer, the samples times a factor of up to a few hundred,
// in an int, which wraps (12,174 bytes at 2 Hz "need" 19,904 bytes, and the
// conversion writes gigabytes into them).
bool too_long(const PcmLayout& layout) {
    const std::uint64_t frame_bytes = std::uint64_t{SDL_AUDIO_BITSIZE(layout.spec.format) / 8u} * layout.spec.channels;
    // The mixer refuses such a file itself, before it converts anything.
    if (layout.spec.freq <= 0 || frame_bytes == 0) return false;
    if (layout.bytes > std::uint64_t{CLIP_LIMIT_SECONDS} * static_cast<std::uint64_t>(layout.spec.freq) * frame_bytes)
        return true;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    SDL_AudioCVT conversion;
    if (SDL_BuildAudioCVT(&conversion, layout.spec.format, layout.spec.channels, layout.spec.freq, format,
                          static_cast<Uint8>(channels), rate) <= 0)
        return false;  // no conversion, or one the mixer fails to build as well
    const std::uint64_t wanted = layout.bytes * static_cast<std::uint64_t>(conversion.len_mult);
    return wanted > CONVERSION_LIMIT_BYTES || wanted > INT_MAX;
}

}  // namespace

Mix_Chunk* load_clip(const char* path) {
    // What the libraries said before is no reason for this clip's failure.
    forget_chatter();
    if (const std::string why = why_no_clip(path); !why.empty())
        fail_with_chatter("cannot open " + shown_path(path) + ": " + why);
    // Opened apart from decoding, so that the diagnostic tells a missing
    // file from one that is no audio.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    // SDL's own message repeats the path without the reason; errno has it.
    if (file == nullptr) fail_with_chatter("cannot open " + shown_path(path) + ": " + std::strerror(errno));
    unsigned char magic[4] = {};
    const std::size_t magic_bytes = SDL_RWread(file, magic, 1, sizeof magic);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    // The mixer reads a WAV, AIFF or VOC file whole, then converts its
    // samples to its own format. Such a file is read whole here first, its
    // headers' sizes cut to what it holds, so that the mixer allocates no
    // more than that, and its length and its conversion are known before
    // the mixer converts it.
    const bool wav = is_wav(magic, magic_bytes);
    const bool converted = wav || (magic_bytes == 4 && (std::memcmp(magic, "FORM", 4) == 0 ||
                                                        std::memcmp(magic, "Crea", 4) == 0));
    void* whole = nullptr;
    std::optional<PcmLayout> layout;
    if (converted) {
        limit_decoding(SIZE_MAX, SIZE_MAX);  // only what the system refuses
        std::size_t size = 0;
        whole = SDL_LoadFile_RW(file, &size, 1);
        if (whole == nullptr) {
            lift_decoding_limit();
            fail_with_chatter("cannot read " + shown_path(path) + ": " + SDL_GetError());
        }
        auto* bytes = static_cast<unsigned char*>(whole);
        std::string damage;
        if (wav) {
            bound_wav_chunks(bytes, size);
            layout = wav_layout(bytes, size);
        } else if (magic[0] == 'F') {
            layout = bound_aiff_frames(bytes, size);
        } else {
            layout = voc_layout(bytes, size, damage);
        }
        file = SDL_RWFromConstMem(whole, static_cast<int>(size));
        if (wav && !layout) layout = wav_layout_by_loading(file);
        lift_decoding_limit();
        if (!damage.empty()) fail_with_chatter("cannot decode " + shown_path(path) + ": " + damage);
        if (layout && too_long(*layout)) fail_too_long(path);
    }
    // The mixer keeps its last error; one left from before must not pass
    // for this file's.
    SDL_ClearError();
    const std::size_t most_bytes = mixed_bytes(CLIP_LIMIT_SECONDS);
    // A PCM clip known to be short enough converts whatever it takes; one
    // whose headers the mixer will refuse gets no further than its loader.
    // Anything else the mixer decodes in pieces in its own format and joins
    // them in one block, the whole clip: one over five minutes is refused
    // right there, before a second copy of it is made.
    limit_decoding(most_bytes + DECODING_ROOM_BYTES,
                   layout ? SIZE_MAX : converted ? CONVERSION_LIMIT_BYTES : most_bytes);
    Mix_Chunk* clip = Mix_LoadWAV_RW(file, 1);
    const bool stopped = lift_decoding_limit();
    SDL_free(whole);
    if (stopped || (clip != nullptr && clip->alen > most_bytes)) fail_too_long(path);
    if (clip == nullptr) {
        // Given a kind of file it has no decoder for, the mixer gives up
        // without a word on some builds.
        const std::string why = *Mix_GetError() != '\0' ? Mix_GetError() : "Unrecognized audio format";
        fail_with_chatter("cannot decode " + shown_path(path) + ": " + why);
    }
    return clip;
}
