// The sound cues as seen from outside: start-up failures, the pacing of a
// played line as seen at the console, and the clips themselves.
#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "decoded_beeps.h"
#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "morse_schedule.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Each line's playback, timed from the rule to the next prompt, against
// the length its shown Morse text has by the tests' own beat
// (morse_schedule.h): WAIT_AFTER_DOT after a dot, WAIT_AFTER_OTHERS after
// a dash, a blank or a word gap. Waits never end early, so the lower bound
// is tight. The upper one leaves room for a busy machine under the
// sanitizers, yet the longer lines ("55", "00": ten beeps each) are 0.5 s
// longer with a wait 50 ms too long, which it does not leave.
// The disk-driver tests hold the beat to the frame.
TEST(Pacing, EachLineTakesItsWaits) {
    const char* const typed_lines[] = {"", " ", "e", "t", "Hi", "SOS", "a b", "e ", "55", "00"};
    harness::Child session = start_ditwell(make_workdir(), false);
    wait_for(session, PROMPT);
    for (const char* typed : typed_lines) {
        const size_t seen = session.out.size();
        type(session, std::string(typed) + "\n");
        const Clock::time_point rule_seen = wait_for(session, RULE, seen);
        const Clock::time_point prompted = wait_for(session, PROMPT, session.out.find(RULE, seen));
        const double took = std::chrono::duration<double>(prompted - rule_seen).count();
        const double seconds = static_cast<double>(schedule(shown_morse(session.out, seen)).length_ms) / 1000;
        EXPECT_GE(took, seconds - 0.015) << '"' << typed << '"';
        EXPECT_LE(took, seconds + 0.3) << '"' << typed << '"';
    }
    finish(session);
}

// The clips as the mixer decodes them: a tone that starts with the clip (no
// encoder padding ahead of it), lasts one or three Morse units, and sits
// between 600 and 800 Hz.
struct ClipShape {
    double onset_ms;
    double length_ms;
    double frequency_hz;
};

ClipShape measure(const std::vector<int16_t>& samples, int rate, int channels) {
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t first = frames, last = 0, crossings = 0;
    for (size_t i = 0; i < frames; ++i) {
        const int16_t s = samples[i * channels];
        if (std::abs(s) > 300) {
            first = std::min(first, i);
            last = i;
        }
        if (i > 0 && (samples[(i - 1) * channels] < 0) != (s < 0)) ++crossings;
    }
    const double seconds = double(last - first) / rate;
    return {1000.0 * first / rate, 1000.0 * seconds, crossings / 2.0 / seconds};
}

TEST(Clips, AreCleanTonesOfOneAndThreeUnits) {
    const DecodedBeeps beeps = decode_beeps(1);
    const struct {
        const char* file;
        const std::vector<int16_t>& samples;
        double length_ms;
    } clips[] = {{"short_beep.mp3", beeps.short_beep, 100}, {"long_beep.mp3", beeps.long_beep, 300}};
    for (const auto& clip : clips) {
        const ClipShape shape = measure(clip.samples, beeps.rate, beeps.channels);
        EXPECT_LT(shape.onset_ms, 2.0) << clip.file;
        EXPECT_NEAR(shape.length_ms, clip.length_ms, 5.0) << clip.file;
        EXPECT_GE(shape.frequency_hz, 600) << clip.file;
        EXPECT_LE(shape.frequency_hz, 800) << clip.file;
    }
}

}  // namespace
