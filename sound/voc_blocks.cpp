/*
 * Replays the walk of SDL2_mixer's VOC loader over a file in memory to learn the format and byte
 * count of its sound, decoding nothing. voc_layout checks the header, then takes turns between
 * next_block, which reads block headers until one yields sound, and read_block, which steps over
 * that sound. Both work on one Walk, whose `rest` links them: next_block fills it and read_block
 * uses it up. A refused block empties the whole result, even after good ones.
 */
#include "sound/voc_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The loader's block kinds and the rate it starts from.
enum : unsigned char { END = 0, DATA = 1, MORE = 2, SILENCE = 3, MARKER = 4, TEXT = 5, LOOP = 6, LOOP_END = 7,
                       EXTENDED = 8, DATA_16 = 9 };
constexpr std::uint32_t NO_RATE = ~std::uint32_t{0};

// The loader's state as it walks the blocks, and the reading position.
struct Walk {
    const unsigned char* file;
    std::size_t size;
    std::size_t at;
    // The figure as the block writes it, compared between blocks; `freq` has the hertz. Its unit
    // depends on the block: a byte in DATA, two bytes in EXTENDED, plain hertz in DATA_16.
    std::uint32_t rate = NO_RATE;
    std::uint32_t rest = 0;  // bytes of the current block still to come
    bool silent = false;
    int sample_bytes = 0;
    Uint8 channels = 0;
    // Set by an EXTENDED block, whose rate then replaces the rate byte of the next DATA block,
    // which clears it.
    bool extended = false;
    int freq = 0;
    Uint8 spec_channels = 0;
    bool broken = false;  // the loader would fail
    const char* damage = nullptr;
};

// Reads `count` bytes little-endian as the loader does: all of them or a
// failure, the position moved past what there was either way.
bool read(Walk& w, int count, std::uint32_t& value) {
    value = 0;
    // `at` never passes `size`: voc_layout checks the start and the steps are cut to what is left,
    // so the subtraction cannot wrap.
    const std::size_t there = std::min<std::size_t>(count, w.size - w.at);
    for (std::size_t i = 0; i < there; ++i) value |= std::uint32_t{w.file[w.at + i]} << (8 * i);
    w.at += there;
    return there == static_cast<std::size_t>(count);
}

bool skip(Walk& w, std::uint32_t count) {
    const std::size_t there = std::min<std::size_t>(count, w.size - w.at);
    w.at += there;
    return there == count;
}

// The loader's voc_get_block: false where it fails.
bool next_block(Walk& w) {
    w.silent = false;
    std::uint32_t value = 0;
    // A block still under way skips the loop, so its samples are not taken for a header.
    while (w.rest == 0) {
        std::uint32_t block = 0, length = 0;
        // True with `rest` at 0 means no more sound. A header cut off by the end of the file
        // counts as that, not as a failure.
        if (!read(w, 1, block) || block == END) return true;
        if (!read(w, 3, length)) return true;
        switch (block) {
            case DATA: {
                if (!read(w, 1, value)) return false;
                if (!w.extended) {
                    if (value == 0 || (w.rate != NO_RATE && value != w.rate)) return false;
                    w.rate = value;
                    // A rate byte of 156 gives 1000000 / 100 = 10000 Hz.
                    w.freq = static_cast<Uint16>(1000000.0 / (256 - w.rate));
                    w.channels = 1;
                }
                if (!read(w, 1, value) || value != 0) return false;
                w.extended = false;
                // The length includes the two bytes just read: 1002 leaves 1000 of samples.
                w.rest = length - 2;
                w.sample_bytes = 1;
                return true;
            }
            case DATA_16: {
                if (!read(w, 4, value) || value == 0 || (w.rate != NO_RATE && value != w.rate)) return false;
                w.rate = value;
                w.freq = static_cast<int>(value);
                if (!read(w, 1, value) || (value != 8 && value != 16)) return false;
                w.sample_bytes = static_cast<int>(value / 8);
                if (!read(w, 1, value)) return false;
                w.channels = static_cast<Uint8>(value);
                if (!skip(w, 6)) return false;
                // Twelve bytes of the block are already read: rate 4, bits 1, channels 1 and 6
                // skipped.
                w.rest = length - 12;
                return true;
            }
            case MORE: w.rest = length; return true;
            case SILENCE: {
                std::uint32_t period = 0;
                if (!read(w, 2, period) || !read(w, 1, value) || value == 0) return false;
                // A silence at another rate is rescaled to last as long at the sound's own: 1000
                // samples at 206 under a rate of 156 become 1000 * 50 / 100 = 500.
                if (w.rate != NO_RATE && value != w.rate) {
                    // The divisor below would be zero. A DATA rate byte cannot reach 256, but the
                    // wider rate fields of EXTENDED and DATA_16 can.
                    if (w.rate == 256) {
                        w.damage = "a silence block the mixer cannot scale to the sound's rate";
                        return false;
                    }
                    // In the loader's unsigned arithmetic.
                    period = static_cast<Uint16>(static_cast<std::uint32_t>(static_cast<int>(period) *
                                                                            (256 - static_cast<int>(value))) /
                                                 (256u - w.rate));
                } else {
                    w.rate = value;
                }
                w.rest = period;
                w.silent = true;
                return true;
            }
            case EXTENDED: {
                w.extended = true;
                if (!read(w, 2, value) || value == 0 || (w.rate != NO_RATE && value != w.rate)) return false;
                w.rate = value;
                if (!read(w, 1, value) || value != 0 || !read(w, 1, value)) return false;
                w.spec_channels = value != 0 ? 2 : 1;
                // With a rate of 39936, 256000000 / 25600 gives 10000 Hz for mono and 5000 Hz for
                // stereo.
                w.freq = static_cast<int>((256000000L / (65536L - w.rate)) / w.spec_channels);
                continue;
            }
            case MARKER:
                if (!skip(w, 2)) return false;
                [[fallthrough]];
            default:
                if (!skip(w, length)) return false;
        }
    }
    return true;
}

// The loader's voc_read: how many samples (bytes of 8-bit ones) the
// current block gave; 0 ends the loading.
std::uint32_t read_block(Walk& w) {
    if (w.rest == 0 && !next_block(w)) return 0;
    if (w.rest == 0) return 0;
    std::uint32_t done = w.rest;
    if (w.silent) {
        // Silence takes no bytes from the file, so `at` stays where it is.
        w.rest = 0;
        return done;
    }
    done = static_cast<std::uint32_t>(std::min<std::size_t>(w.rest, w.size - w.at));
    w.at += done;
    w.rest -= done;
    return w.sample_bytes == 2 ? done >> 1 : done;
}

}  // namespace

std::optional<PcmLayout> voc_layout(const unsigned char* file, std::size_t size, std::string& damage) {
    constexpr char SIGNATURE[] = "Creative Voice File\x1A";
    if (size < 22 || std::memcmp(file, SIGNATURE, 20) != 0) return std::nullopt;
    // The two bytes after the signature say where the blocks begin: 26 and 0 give 26.
    Walk w{file, size, static_cast<std::size_t>(file[20] | file[21] << 8)};
    if (w.at > size) return std::nullopt;
    // The first sound must come from a data block: a file that opens with silence has no sample
    // size yet and is refused.
    if (!next_block(w) || w.rate == NO_RATE || w.sample_bytes == 0 || w.rest == 0) {
        if (w.damage != nullptr) damage = w.damage;
        return std::nullopt;
    }
    if (w.spec_channels == 0) w.spec_channels = w.channels;
    // next_block has already opened the first block, so the count starts with it and the loop adds
    // those that follow: 1000 bytes of data and 500 of silence make 1500.
    std::uint64_t bytes = w.rest;
    while (read_block(w) != 0) {
        if (!next_block(w)) {
            if (w.damage != nullptr) damage = w.damage;
            return std::nullopt;
        }
        bytes += w.rest;
    }
    PcmLayout layout{};
    layout.spec.freq = w.freq;
    layout.spec.format = w.sample_bytes == 2 ? AUDIO_S16 : AUDIO_U8;
    layout.spec.channels = w.spec_channels;
    layout.bytes = bytes;
    return layout;
}
