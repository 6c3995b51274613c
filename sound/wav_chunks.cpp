/*
 * Makes the chunk sizes of a WAV file in memory fit the file, and works out from its headers how
 * large the decoded sound will be. bound_wav_chunks has to run first, on the same buffer, because
 * wav_layout reads chunk bodies by the sizes written there. Both step through the file alike, by
 * header, body and padding. is_wav guards both, since the code after it compares the first four
 * bytes without checking that they exist.
 */
#include "sound/wav_chunks.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t CHUNK_HEADER_BYTES = 8;  // four letters, then the size

std::uint32_t little_endian_32(const unsigned char* bytes) {
    // The top byte is widened before its shift, as 0xFF << 24 does not fit a signed int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

std::uint16_t little_endian_16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The format tags SDL's loader reads.
enum : std::uint16_t { PCM = 0x0001, MS_ADPCM = 0x0002, IEEE_FLOAT = 0x0003, ALAW = 0x0006, MULAW = 0x0007,
                       IMA_ADPCM = 0x0011, EXTENSIBLE = 0xFFFE };

// The first chunk named `name`: its body and size; null if there is none.
const unsigned char* find_chunk(const unsigned char* file, std::size_t size, const char* name, std::uint32_t& length) {
    std::size_t at = std::memcmp(file, "RIFF", 4) == 0 ? 12 : 4;
    while (at + CHUNK_HEADER_BYTES <= size) {
        // Overwritten for each chunk passed on the way, so it means something only when a body is
        // returned.
        length = little_endian_32(file + at + 4);
        if (std::memcmp(file + at, name, 4) == 0) return file + at + CHUNK_HEADER_BYTES;
        // A body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += CHUNK_HEADER_BYTES + length + (length & 1);
    }
    return nullptr;
}

void put_little_endian_32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool is_wav(const unsigned char* file, std::size_t size) {
    return size >= 4 && (std::memcmp(file, "RIFF", 4) == 0 || std::memcmp(file, "WAVE", 4) == 0);
}

void bound_wav_chunks(unsigned char* file, std::size_t size) {
    if (!is_wav(file, size)) return;
    // The chunks follow "RIFF", its size and "WAVE", or "WAVE" alone.
    std::size_t at = std::memcmp(file, "RIFF", 4) == 0 ? 12 : 4;
    while (at + CHUNK_HEADER_BYTES <= size) {
        const std::size_t room = size - at - CHUNK_HEADER_BYTES;
        std::uint32_t length = little_endian_32(file + at + 4);
        if (length > room) {
            // The cast loses nothing, as `room` is below a 32-bit length here. With a data header
            // at 36 in a file of 1044 bytes, a size of 0xFFFFFFFF becomes 1000, and the next step
            // ends the walk.
            length = static_cast<std::uint32_t>(room);
            put_little_endian_32(file + at + 4, length);
        }
        // A chunk of an odd size is followed by a byte of padding.
        at += CHUNK_HEADER_BYTES + length + (length & 1);
    }
}

std::optional<PcmLayout> wav_layout(const unsigned char* file, std::size_t size) {
    if (!is_wav(file, size)) return std::nullopt;
    std::uint32_t format_bytes = 0, data_bytes = 0;
    const unsigned char* format = find_chunk(file, size, "fmt ", format_bytes);
    // Sixteen bytes reach just past the bits field, the last one read for every format.
    if (format == nullptr || format_bytes < 16 || find_chunk(file, size, "data", data_bytes) == nullptr)
        return std::nullopt;
    std::uint16_t tag = little_endian_16(format);
    // An extensible header keeps the real tag in the first two bytes of its subformat, at offset
    // 24.
    if (tag == EXTENSIBLE && format_bytes >= 40) tag = little_endian_16(format + 24);
    const std::uint16_t channels = little_endian_16(format + 2);
    const std::uint32_t rate = little_endian_32(format + 4);
    const std::uint16_t block_bytes = little_endian_16(format + 12);
    const std::uint16_t bits = little_endian_16(format + 14);
    // The rate must fit the int in the spec, and the block size divides below.
    if (channels == 0 || rate == 0 || rate > INT32_MAX || block_bytes == 0) return std::nullopt;
    PcmLayout layout{};
    layout.spec.freq = static_cast<int>(rate);
    layout.spec.channels = static_cast<Uint8>(channels);
    // Whole blocks only: 1003 bytes in blocks of 4 give 250, and the last 3 bytes are dropped.
    std::uint64_t frames = data_bytes / block_bytes;
    // Stands for A-law, mu-law and both ADPCM kinds, which decode to 16-bit samples.
    int sample_bytes = 2;
    switch (tag) {
        case PCM:
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
            // SDL widens 24-bit samples to 32.
            sample_bytes = bits == 8 ? 1 : bits == 16 ? 2 : 4;
            layout.spec.format = bits == 8 ? AUDIO_U8 : bits == 16 ? AUDIO_S16LSB : AUDIO_S32LSB;
            break;
        case IEEE_FLOAT:
            if (bits != 32) return std::nullopt;
            sample_bytes = 4;
            layout.spec.format = AUDIO_F32LSB;
            break;
        case ALAW:
        case MULAW: layout.spec.format = AUDIO_S16LSB; break;
        case MS_ADPCM:
        case IMA_ADPCM: {
            if (format_bytes < 20) return std::nullopt;
            // With blocks of 256 bytes and 505 frames, 1000 bytes of data count as 3 * 505 + 505 =
            // 2020 frames.
            const std::uint16_t frames_per_block = little_endian_16(format + 18);
            // A last block cut short still gives some frames: counted whole.
            frames = frames * frames_per_block + (data_bytes % block_bytes != 0 ? frames_per_block : 0);
            layout.spec.format = AUDIO_S16LSB;
            break;
        }
        default: return std::nullopt;
    }
    // The size after widening, which can exceed the data chunk: 600 bytes of 24-bit stereo are 100
    // frames and give 100 * 2 * 4 = 800.
    layout.bytes = frames * channels * static_cast<std::uint64_t>(sample_bytes);
    return layout;
}
