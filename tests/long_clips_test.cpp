// Clips that last long, in each build: one longer than the wait after its
// sign still sounds when the program ends, and one that holds far more
// sound than a beep is refused at start-up before it is decoded.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "silent_mp3.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using harness::Build;
using harness::through_pipes;

void put_dot_clip(const fs::path& workdir, double seconds) {
    std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc)
        << harness::silent_mp3(seconds);
}

class LongClip : public testing::TestWithParam<Build> {};

// The dot's clip lasts ten times its wait, so the input ends while it still
// sounds; the mixer must still be able to play it while the program ends.
// A race: before it was fixed, about one run in ten of the native build
// through SDL's dummy driver crashed, so that build runs forty-two times,
// with the end coming at other points of the clip. The Windows build, at
// over a second a start under Wine, runs a round of six.
TEST_P(LongClip, EndOfInputWhileItSoundsIsAPlainEnd) {
    const Build build = GetParam();
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, 2.0);
    const char* lines[] = {"e\n", "ee\n", "eee\n", "e e\n", "e", "ie\n"};
    const int rounds = build == Build::native ? 7 : 1;
    for (int round = 0; round < rounds; ++round) {
        for (const char* line : lines) {
            const Finished run = run_ditwell(workdir, line, {}, build);
            EXPECT_EQ(run.signal, 0) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.exit_code, 1) << '"' << line << "\" round " << round;
            EXPECT_EQ(run.err, through_pipes(build, END_OF_INPUT)) << '"' << line << "\" round " << round;
            EXPECT_TRUE(run.out.starts_with(through_pipes(build, PROMPT + HEADING)) &&
                        run.out.ends_with(through_pipes(build, RULE + PROMPT)))
                << run.out;
        }
    }
}

TEST_P(LongClip, CtrlCWhileItSoundsEndsWith130) {
    const Build build = GetParam();
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, 2.0);
    const std::string prompt = through_pipes(build, PROMPT);
    for (int round = 0; round < 4; ++round) {
        Session session = start_ditwell(workdir, false, {}, build);
        wait_for(session, prompt);
        type(session, "ee\n");
        wait_for(session, prompt, prompt.size());
        kill(session.pid, SIGINT);
        // Ended by its own handler with the input still open, as a user's
        // Ctrl+C would.
        EXPECT_TRUE(harness::read_to_end(session, Clock::now() + 20s)) << "still running";
        const Finished run = finish(session);
        EXPECT_EQ(run.signal, 0) << "round " << round;
        EXPECT_EQ(run.exit_code, 130) << "round " << round;
        EXPECT_EQ(run.err, through_pipes(build, INTERRUPTED)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LongClip, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

struct Length {
    const char* name;
    double seconds;
    bool refused;
};

class ClipLength : public testing::TestWithParam<std::tuple<Build, Length>> {};

// Up to five minutes a clip is taken; beyond, start-up ends with the path
// and the limit, quickly, however many hours the file would decode to.
TEST_P(ClipLength, IsBoundedByTheSoundItHolds) {
    const auto& [build, length] = GetParam();
    const fs::path workdir = make_workdir();
    put_dot_clip(workdir, length.seconds);
    const auto started = Clock::now();
    const Finished run = run_ditwell(workdir, "e\n", {}, build);
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    if (length.refused) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_TRUE(run.err.starts_with("ditwell: cannot load assets/fx/short_beep.mp3: lasts ")) << run.err;
        EXPECT_TRUE(run.err.ends_with(through_pipes(build, " s, more than the 5 minutes a clip may last\n")))
            << run.err;
        // Decoding four hours takes over a minute and gigabytes; telling
        // the length takes a moment, and Wine a few more to start.
        EXPECT_LT(took, 10.0) << "the clip was decoded";
    } else {
        EXPECT_EQ(run.out, through_pipes(build, PROMPT + shown("•") + PROMPT));
        EXPECT_EQ(run.err, through_pipes(build, END_OF_INPUT));
        EXPECT_EQ(run.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ClipLength,
    testing::Combine(testing::ValuesIn(harness::builds_under_test()),
                     testing::Values(Length{"just_under_five_minutes", 298, false},
                                     Length{"just_over_five_minutes", 302, true},
                                     Length{"four_hours_in_14_MB", 4 * 3600, true})),
    build_and_case_name<Length>);

}  // namespace
