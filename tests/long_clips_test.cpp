// Clips that last long: one longer than the wait after its sign still
// sounds when the program ends, and one that holds far more sound than a
// beep is refused at start-up before it is decoded.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "silent_mp3.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

void put_dot_clip(const fs::path& workdir, double seconds) {
    std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc)
        << harness::silent_mp3(seconds);
}

// The dot's clip lasts ten times its wait, so the input ends while it still
// sounds; the mixer must still be able to play it while the program ends.
// A race: before it was fixed, about one run in ten through SDL's dummy
// driver crashed, so it runs forty-two times, with the end coming at other
// points of the clip.
TEST(LongClip, EndOfInputWhileItSoundsIsAPlainEnd) {
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, 2.0);
    const char* lines[] = {"e\n", "ee\n", "eee\n", "e e\n", "e", "ie\n"};
    for (int round = 0; round < 7; ++round) {
        for (const char* line : lines) {
            const Finished run = run_ditwell(workdir, line);
            EXPECT_EQ(run.signal, 0) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.exit_code, 1) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.err, END_OF_INPUT) << '"' << line << "\" round " << round;
            EXPECT_TRUE(run.out.starts_with(PROMPT + HEADING) && run.out.ends_with(RULE + PROMPT))
                << run.out;
        }
    }
}

TEST(LongClip, CtrlCWhileItSoundsEndsWith130) {
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, 2.0);
    for (int round = 0; round < 4; ++round) {
        Session session = start_ditwell(workdir, false);
        wait_for(session, PROMPT);
        type(session, "ee\n");
        wait_for(session, PROMPT, PROMPT.size());
        kill(session.pid, SIGINT);
        const Finished run = finish(session);
        EXPECT_EQ(run.signal, 0) << "round " << round;
        EXPECT_EQ(run.exit_code, 130) << "round " << round;
        EXPECT_EQ(run.err, INTERRUPTED) << "round " << round;
    }
}

struct Length {
    const char* name;
    double seconds;
    bool refused;
};

void PrintTo(const Length& l, std::ostream* os) { *os << l.name; }

class ClipLength : public testing::TestWithParam<Length> {};

// Up to five minutes a clip is taken; beyond, start-up ends with the path
// and the limit, quickly, however many hours the file would decode to.
TEST_P(ClipLength, IsBoundedByTheSoundItHolds) {
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, GetParam().seconds);
    const auto started = Clock::now();
    const Finished run = run_ditwell(workdir, "e\n");
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    if (GetParam().refused) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_TRUE(run.err.starts_with("ditwell: cannot load assets/fx/short_beep.mp3: lasts ")) << run.err;
        EXPECT_TRUE(run.err.ends_with(" s, more than the 5 minutes a clip may last\n")) << run.err;
        // Decoding four hours takes over a minute and gigabytes; telling
        // the length takes a moment.
        EXPECT_LT(took, 5.0) << "the clip was decoded";
    } else {
        EXPECT_EQ(run.out, PROMPT + shown("•") + PROMPT);
        EXPECT_EQ(run.err, END_OF_INPUT);
        EXPECT_EQ(run.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ClipLength,
    testing::Values(Length{"just_under_five_minutes", 298, false},
                    Length{"just_over_five_minutes", 302, true},
                    Length{"four_hours_in_14_MB", 4 * 3600, true}),
    [](const testing::TestParamInfo<Length>& info) { return info.param.name; });

}  // namespace
