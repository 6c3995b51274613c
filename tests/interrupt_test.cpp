// Ctrl+C ends the program at once, with its own diagnostic, whether it waits
// at the prompt or plays a line, and although the audio library is running.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ditwell_process.h"

namespace {

using namespace std::chrono_literals;

const std::string RULE_ON_TERMINAL = std::string(56, '-') + "\r\n";

TEST(Interrupt, AtThePromptOnATerminal) {
    Session session = start_ditwell(make_workdir(), true);
    wait_for(session, "> ");
    type(session, "\x03");
    const Finished run = finish(session);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.out, "Enter text [a-z0-9]:\r\n> ^C\r\nditwell: interrupted\r\n");
}

TEST(Interrupt, DuringPlaybackOnATerminal) {
    Session session = start_ditwell(make_workdir(), true);
    wait_for(session, "> ");
    type(session, "SOS\n");  // 3.2 s of sound
    wait_for(session, RULE_ON_TERMINAL);
    std::this_thread::sleep_for(300ms);
    const Clock::time_point pressed = Clock::now();
    type(session, "\x03");
    const Finished run = finish(session);
    const auto took = Clock::now() - pressed;
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_LT(took, 1s) << "the rest of the line was played out first";
    EXPECT_TRUE(run.out.ends_with(RULE_ON_TERMINAL + "^C\r\nditwell: interrupted\r\n")) << run.out;
}

// Through pipes there is no terminal to echo ^C, so no line break is owed.
TEST(Interrupt, SignalThroughPipes) {
    Session session = start_ditwell(make_workdir(), false);
    wait_for(session, "> ");
    kill(session.pid, SIGINT);
    const Finished run = finish(session);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.err, "ditwell: interrupted\n");
    EXPECT_EQ(run.out, "Enter text [a-z0-9]:\n> ");
}

}  // namespace
