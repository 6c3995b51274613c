// Ctrl+C ends the program at once, with its own diagnostic, whether it waits
// at the prompt or plays a line, and although the audio library is running.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace {

using namespace std::chrono_literals;

const std::string RULE_ON_TERMINAL = on_terminal(RULE);

TEST(Interrupt, AtThePromptOnATerminal) {
    Session session = start_ditwell(make_workdir(), true);
    wait_for(session, on_terminal(PROMPT));
    type(session, "\x03");
    const Finished run = finish(session);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.out, on_terminal(PROMPT) + INTERRUPTED_ON_TERMINAL);
}

TEST(Interrupt, DuringPlaybackOnATerminal) {
    Session session = start_ditwell(make_workdir(), true);
    wait_for(session, on_terminal(PROMPT));
    type(session, "SOS\n");  // 3.2 s of sound
    wait_for(session, RULE_ON_TERMINAL);
    std::this_thread::sleep_for(300ms);
    const Clock::time_point pressed = Clock::now();
    type(session, "\x03");
    const Finished run = finish(session);
    const auto took = Clock::now() - pressed;
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_LT(took, 1s) << "the rest of the line was played out first";
    EXPECT_TRUE(run.out.ends_with(RULE_ON_TERMINAL + INTERRUPTED_ON_TERMINAL)) << run.out;
}

class InterruptThroughPipes : public testing::TestWithParam<harness::Build> {};

// Through pipes there is no terminal to echo ^C, so no line break is owed.
// Under Wine, a program without a console gets SIGINT as Ctrl+C.
TEST_P(InterruptThroughPipes, AtThePrompt) {
    const harness::Build build = GetParam();
    Session session = start_ditwell(make_workdir(), false, {}, build);
    wait_for(session, harness::through_pipes(build, PROMPT));
    kill(session.pid, SIGINT);
    // The program must end by itself, with its input still open: under Wine
    // Ctrl+C is handled on a thread of its own, which an end of input at the
    // same moment would beat.
    EXPECT_TRUE(harness::read_to_end(session, Clock::now() + 20s)) << "still running";
    const Finished run = finish(session);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.err, harness::through_pipes(build, INTERRUPTED));
    EXPECT_EQ(run.out, harness::through_pipes(build, PROMPT));
}

INSTANTIATE_TEST_SUITE_P(Builds, InterruptThroughPipes,
                         testing::ValuesIn(harness::builds_under_test()), build_test_name);

}  // namespace
