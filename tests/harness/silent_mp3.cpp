#include "silent_mp3.h"

#include <cmath>
#include <cstdint>

namespace harness {

namespace {

// Sync, MPEG-2, Layer III, no CRC; 8 kbit/s, 16 kHz, no padding; mono.
constexpr char FRAME_HEADER[] = "\xFF\xF3\x18\xC0";
// 72 * bit rate / sample rate bytes hold 576 samples.
constexpr size_t FRAME_BYTES = 72 * 8000 / 16000;
constexpr double FRAME_SECONDS = 576.0 / 16000;

}  // namespace

std::string silent_mp3(double seconds) {
    std::string frame(FRAME_HEADER, sizeof FRAME_HEADER - 1);
    frame.resize(FRAME_BYTES, '\0');
    const auto frames = static_cast<size_t>(std::ceil(seconds / FRAME_SECONDS));
    std::string file;
    file.reserve(frames * FRAME_BYTES);
    for (size_t i = 0; i < frames; ++i) file += frame;
    return file;
}

std::string silent_wav(int rate, size_t samples) {
    const auto le32 = [](uint32_t n) {
        return std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)};
    };
    const auto le16 = [](uint16_t n) { return std::string{char(n & 0xFF), char(n >> 8)}; };
    const auto size = static_cast<uint32_t>(samples);
    return "RIFF" + le32(36 + size) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) +
           le32(static_cast<uint32_t>(rate)) + le32(static_cast<uint32_t>(rate)) + le16(1) + le16(8) +
           "data" + le32(size) + std::string(samples, '\x80');
}

std::string sized_as_a_stream(std::string wav) {
    wav.replace(4, 4, "\xFF\xFF\xFF\xFF", 4);     // RIFF
    wav.replace(40, 4, "\xF0\xFF\xFF\xFF", 4);    // data, after "fmt " and its 16 bytes
    return wav;
}

}  // namespace harness
