// Ctrl+C ends the program at once, with its own diagnostic, whether it waits
// at the prompt or plays a line, and although the audio library is running.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "through_shell.h"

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

// Through pipes there is no terminal to echo ^C, so no line break is owed.
TEST(Interrupt, SignalThroughPipes) {
    Session session = start_ditwell(make_workdir(), false);
    wait_for(session, PROMPT);
    kill(session.pid, SIGINT);
    const Finished run = finish(session);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.err, INTERRUPTED);
    EXPECT_EQ(run.out, PROMPT);
}

// A script that starts the program in the background has the shell ignore
// SIGINT for it, so that Ctrl+C reaches only the foreground; so must the
// program, and go on answering.
TEST(Interrupt, IgnoredAtStartStaysIgnored) {
    Session session = start_program(through_shell(harness::ditwell_launch(make_workdir(), false), "trap '' INT"));
    wait_for(session, PROMPT);
    kill(session.pid, SIGINT);
    type(session, "e\n");
    wait_for(session, PROMPT, PROMPT.size());
    const Finished run = finish(session);
    EXPECT_EQ(run.out, PROMPT + shown("•") + PROMPT);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
