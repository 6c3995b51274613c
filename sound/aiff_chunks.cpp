/*
 * Lowers, inside the caller's buffer, a frame count that claims more samples than follow, and
 * describes the resulting samples. One walk over the chunks gathers rate, channels, sample size,
 * claimed count and the place of that count; the claim is compared with the bytes present only
 * afterwards, since the chunks may come in either order. The buffer must therefore be handed to
 * the mixer after this call, as the correction lives in it.
 */
#include "sound/aiff_chunks.h"

#include <cstdint>
#include <cstring>

namespace {

// A read as the mixer's memory stream does it: what lies past the end reads
// as zeros.
std::uint32_t big_endian(const unsigned char* file, std::size_t size, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | (at + i < size ? file[at + i] : 0);
    return value;
}

void put_big_endian_32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

bool is(const unsigned char* file, std::size_t size, std::size_t at, const char* name) {
    return at + 4 <= size && std::memcmp(file + at, name, 4) == 0;
}

// The mixer's reading of COMM's 80-bit rate; 0 for one it does not take.
std::uint32_t sane_rate(const unsigned char* sane) {
    // What passes has a first byte of exactly 0x40 and a second of at most 28, which keeps the
    // shift below between 1 and 29.
    if ((sane[0] & 0x80) || sane[0] <= 0x3F || sane[0] > 0x40 || (sane[0] == 0x40 && sane[1] > 0x1C)) return 0;
    // For 40 0E AC 44 and zeros, 0xAC44 stands 15 bits up and is shifted down by 29 - 14 = 15,
    // giving 44100.
    return (std::uint32_t{sane[2]} << 23 | std::uint32_t{sane[3]} << 15 | std::uint32_t{sane[4]} << 7 |
            std::uint32_t{sane[5]} >> 1) >>
           (29 - sane[1]);
}

}  // namespace

std::optional<PcmLayout> bound_aiff_frames(unsigned char* file, std::size_t size) {
    if (!is(file, size, 0, "FORM")) return std::nullopt;
    // A file whose FORM size is left out has its kind in its place.
    const bool sized = !is(file, size, 4, "AIFF");
    const std::size_t kind_at = sized ? 8 : 4;
    const bool eight_svx = is(file, size, kind_at, "8SVX");
    if (!is(file, size, kind_at, "AIFF") && !eight_svx) return std::nullopt;
    // Every kind of chunk is read in either kind of file, as the mixer does.
    bool found_ssnd = false, found_comm = false, found_vhdr = false, found_body = false;
    const auto found_all = [&] { return eight_svx ? found_vhdr && found_body : found_ssnd && found_comm; };
    std::uint64_t start = 0;
    std::size_t frames_at = 0;  // where the claimed frames are written
    std::uint32_t channels = 0, frames = 0, sample_bits = 0, rate = 0;
    std::uint64_t at = kind_at + 4;
    while (!found_all() && at < size) {
        const std::uint32_t length = big_endian(file, size, at + 4, 4);
        // Also ends the walk where the length field lies past the end, as it then reads as zero.
        if (length == 0) break;
        const std::uint64_t body = at + 8;
        if (is(file, size, at, "SSND")) {
            found_ssnd = true;
            start = body + 8 + big_endian(file, size, body, 4);
        } else if (is(file, size, at, "COMM")) {
            found_comm = true;
            channels = big_endian(file, size, body, 2);
            frames = big_endian(file, size, body + 2, 4);
            frames_at = body + 2;
            sample_bits = big_endian(file, size, body + 6, 2);
            unsigned char sane[10] = {};
            for (int i = 0; i < 10; ++i) sane[i] = static_cast<unsigned char>(big_endian(file, size, body + 8 + i, 1));
            rate = sane_rate(sane);
            if (rate == 0) return std::nullopt;
        } else if (is(file, size, at, "VHDR")) {
            found_vhdr = true;
            rate = big_endian(file, size, body + 12, 2);
            channels = 1;
            sample_bits = 8;
        } else if (is(file, size, at, "BODY")) {
            found_body = true;
            // One channel of 8 bits makes a frame one byte, so the chunk's length is the count,
            // and a cut rewrites that length.
            frames = length;
            frames_at = at + 4;
            start = body;
        }
        // Chunks start on even offsets: a body at 20 of length 5 puts the next at 26.
        at = body + length + (length & 1);
    }
    if (!found_all() || (sample_bits != 8 && sample_bits != 16)) return std::nullopt;
    const std::uint32_t frame_bytes = channels * (sample_bits / 8);
    if (frame_bytes == 0 || frames_at + 4 > size) return std::nullopt;
    // A partial last frame is dropped: 946 bytes at 4 per frame hold 236.
    const std::uint64_t held = start < size ? (size - start) / frame_bytes : 0;
    if (frames > held) {
        frames = static_cast<std::uint32_t>(held);
        put_big_endian_32(file + frames_at, frames);
    }
    PcmLayout layout{};
    layout.spec.freq = static_cast<int>(rate);
    layout.spec.format = sample_bits == 8 ? AUDIO_S8 : AUDIO_S16MSB;
    layout.spec.channels = static_cast<Uint8>(channels);
    layout.bytes = std::uint64_t{frames} * frame_bytes;
    return layout;
}
