// The beeps as a user of a PipeWire desktop hears them: ditwell plays
// through a private PipeWire graph into a null sink, by either way SDL has
// to it (its own PipeWire driver, and its PulseAudio driver talking to
// PipeWire's PulseAudio protocol), and the sink's monitor is recorded.
#include <memory>
#include <string>

#include "audio_checks.h"
#include "sound_paths.h"

namespace {

class PipeWire : public AudioTest, public testing::WithParamInterface<std::string> {
protected:
    std::unique_ptr<SoundServer> start_server() override { return sound_path(GetParam()).start_server(); }
};

// PipeWire's PulseAudio protocol moves a stream by whole quanta of 256
// frames at times, dropping one as well as running dry for one: seen in
// most lines on this path, and never through SDL's own PipeWire driver.
constexpr double PULSE_PROTOCOL_BLOCK = 256.0 / SoundServer::RATE;

TEST_P(PipeWire, SosSoundsInRhythm) {
    const std::string& driver = sound_path(GetParam()).sdl_driver;
    expect_sos_in_rhythm(*server, *recording, driver, driver == "pulseaudio" ? PULSE_PROTOCOL_BLOCK : 0);
}

TEST_P(PipeWire, CtrlCEndsPlaybackAtOnce) {
    expect_ctrl_c_to_end_playback(*server, sound_path(GetParam()).sdl_driver);
}

// The parameter names one of sound_paths().
INSTANTIATE_TEST_SUITE_P(Paths, PipeWire, testing::Values("pipewire", "pipewire_pulse"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
