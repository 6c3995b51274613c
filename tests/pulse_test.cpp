// The beeps as they really come out: ditwell plays through a private
// PulseAudio daemon into a null sink, the sink's monitor is recorded, and
// the recording must hold the rhythm of the typed line.
#include <memory>

#include "audio_checks.h"
#include "pulse_server.h"

namespace {

class PulseAudio : public AudioTest {
protected:
    std::unique_ptr<SoundServer> start_server() override { return std::make_unique<PulseServer>(); }
};

TEST_F(PulseAudio, SosSoundsInRhythm) { expect_sos_in_rhythm(*server, *recording, "pulseaudio"); }

// With a real sound server behind SDL, Ctrl+C must still end the program
// while it plays, not be taken by the audio libraries.
TEST_F(PulseAudio, CtrlCEndsPlaybackAtOnce) { expect_ctrl_c_to_end_playback(*server, "pulseaudio"); }

}  // namespace
