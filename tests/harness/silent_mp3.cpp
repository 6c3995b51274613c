#include "silent_mp3.h"

#include <cmath>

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

}  // namespace harness
