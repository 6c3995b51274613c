// The beeps as they really come out: ditwell plays through a private
// PulseAudio daemon into a null sink, the sink's monitor is recorded, and
// the recording must hold the rhythm of the typed line. The Windows build
// plays through Wine's own PulseAudio driver into the same kind of sink.
#include <memory>
#include <string>

#include "audio_checks.h"
#include "ditwell_process.h"
#include "sound_paths.h"

namespace {

using harness::Build;

class PulseAudio : public AudioTest {
protected:
    std::unique_ptr<SoundServer> start_server() override { return sound_path("pulseaudio").start_server(); }
};

class PulseAudioOfEachBuild : public PulseAudio, public testing::WithParamInterface<Build> {};

// SDL's way to the server: its PulseAudio driver on Linux; on Windows its
// default, WASAPI, which Wine serves through its PulseAudio driver.
std::string sdl_driver(const Build& build) {
    return build.under_wine ? "wasapi" : sound_path("pulseaudio").sdl_driver;
}

TEST_P(PulseAudioOfEachBuild, SosSoundsInRhythm) {
    expect_sos_in_rhythm(*server, *recording, sdl_driver(GetParam()), 0, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Builds, PulseAudioOfEachBuild, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

// With a real sound server behind SDL, Ctrl+C must still end the program
// while it plays, not be taken by the audio libraries.
TEST_F(PulseAudio, CtrlCEndsPlaybackAtOnce) {
    expect_ctrl_c_to_end_playback(*server, sound_path("pulseaudio").sdl_driver);
}

}  // namespace
