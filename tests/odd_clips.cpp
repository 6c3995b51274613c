/*
 * Builds small or oddly shaped sound files in memory, byte by byte, so that tests can choose the
 * rate, length and claims of a clip. The AIFF, VOC and WAV builders write their headers through
 * two helpers that append an integer in the byte order the format wants, and put the chunk sizes
 * in front once the contents are known. The MP3 builder instead reworks the frames of a clip it is
 * given.
 */
#include "odd_clips.h"

#include <cstddef>

namespace {

// Only the low `bytes` bytes are written; higher bits of the value are dropped silently.
void put_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void put_little_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

// One channel of 8 bits makes a frame one byte, so `frames` also sizes the sound data. A
// `claimed_frames` of 0 means the true count; any other value changes COMM alone, while SSND keeps
// the real size.
std::string aiff_at(std::uint32_t rate, std::uint32_t frames, std::uint32_t claimed_frames) {
    // The rate as an 80-bit float: its exponent, then its bits from the top.
    int exponent = 0;
    while ((std::uint64_t{rate} >> (exponent + 1)) != 0) ++exponent;
    std::string body = "AIFFCOMM";
    put_big_endian(body, 18, 4);
    put_big_endian(body, 1, 2);
    put_big_endian(body, claimed_frames != 0 ? claimed_frames : frames, 4);
    put_big_endian(body, 8, 2);
    put_big_endian(body, 0x3FFF + exponent, 2);
    // The top set bit moves to bit 63, as this format stores its leading 1: 44100 has exponent 15,
    // giving 0x400E and 44100 << 48.
    put_big_endian(body, std::uint64_t{rate} << (63 - exponent), 8);
    body += "SSND";
    put_big_endian(body, 8 + std::uint64_t{frames}, 4);
    put_big_endian(body, 0, 8);
    body.append(frames, '\0');
    std::string file = "FORM";
    put_big_endian(file, body.size(), 4);
    return file + body;
}

std::string voc_at(std::uint32_t rate, std::uint32_t bytes) {
    std::string file = "Creative Voice File\x1A";
    put_little_endian(file, 26, 2);                          // where the blocks start
    put_little_endian(file, 0x010A, 2);                      // version 1.10
    put_little_endian(file, (0x1234 + ~0x010A) & 0xFFFF, 2); // its check
    file += '\x09';
    // The 12 bytes are the block's own fields from rate to reserved; the size field holds 24 bits.
    put_little_endian(file, 12 + std::uint64_t{bytes}, 3);
    put_little_endian(file, rate, 4);
    file += '\x08';                                          // bits
    file += '\x01';                                          // channels
    put_little_endian(file, 0, 2 + 4);                       // PCM, and reserved
    file.append(bytes, '\x80');
    return file + '\0';
}

std::string ms_adpcm_wav(std::uint32_t bytes) {
    constexpr int BLOCK_BYTES = 256, FRAMES_PER_BLOCK = 500, RATE = 8000;
    constexpr int COEFFICIENTS[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    std::string format;
    put_little_endian(format, 2, 2);  // MS ADPCM
    put_little_endian(format, 1, 2);
    put_little_endian(format, RATE, 4);
    put_little_endian(format, RATE * BLOCK_BYTES / FRAMES_PER_BLOCK, 4);
    put_little_endian(format, BLOCK_BYTES, 2);
    put_little_endian(format, 4, 2);
    put_little_endian(format, 4 + 4 * 7, 2);
    put_little_endian(format, FRAMES_PER_BLOCK, 2);
    put_little_endian(format, 7, 2);
    for (const auto& pair : COEFFICIENTS) {
        put_little_endian(format, static_cast<std::uint16_t>(pair[0]), 2);
        put_little_endian(format, static_cast<std::uint16_t>(pair[1]), 2);
    }
    // Each block: predictor 0, delta 16, two samples of 0, then silence.
    std::string block(BLOCK_BYTES, '\0');
    block[1] = 16;
    // The headers take 78 bytes, so keeping 100 back holds the file within `bytes`, which must be
    // at least 100. 16 MiB gives 65535 blocks of 500 frames, 4096 s.
    const std::size_t blocks = (bytes - 100) / BLOCK_BYTES;
    std::string body = "WAVEfmt ";
    put_little_endian(body, format.size(), 4);
    body += format + "data";
    put_little_endian(body, blocks * BLOCK_BYTES, 4);
    body.reserve(body.size() + blocks * BLOCK_BYTES);
    for (std::size_t i = 0; i < blocks; ++i) body += block;
    std::string file = "RIFF";
    put_little_endian(file, body.size(), 4);
    return file + body;
}

std::string noisy_mp3(const std::string& mp3, std::size_t bytes) {
    constexpr int KBITS[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    std::string round;
    for (std::size_t at = 0; at + 4 <= mp3.size();) {
        const auto header = reinterpret_cast<const unsigned char*>(mp3.data() + at);
        // Frame length for 44.1 kHz, rounded down, plus the padding bit: 128 kbit/s gives 417 or
        // 418 bytes.
        const std::size_t size = 144 * KBITS[header[2] >> 4] * 1000 / 44100 + (header[2] >> 1 & 1);
        if (header[0] != 0xFF || size == 0) break;
        // The explicit length 6 keeps the zero bytes, which would otherwise end the literal.
        round += mp3.substr(at, size) + std::string("\xFF\xFB\x00\x00\x12\x34", 6);
        at += size;
    }
    std::string file;
    while (file.size() < bytes) file += round;
    return file.substr(0, bytes);
}
