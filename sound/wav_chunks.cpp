#include "sound/wav_chunks.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t CHUNK_HEADER_BYTES = 8;  // four letters, then the size

std::uint32_t little_endian_32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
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
            length = static_cast<std::uint32_t>(room);
            put_little_endian_32(file + at + 4, length);
        }
        // A chunk of an odd size is followed by a byte of padding.
        at += CHUNK_HEADER_BYTES + length + (length & 1);
    }
}
