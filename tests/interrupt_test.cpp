// Ctrl+C ends the program at once, with its own diagnostic, whether it waits
// at the prompt or plays a line, and although the audio library is running.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "screen_text.h"
#include "through_shell.h"

namespace {

using namespace std::chrono_literals;

// A Windows program under Wine has Wine's console draw its screen on the
// terminal; what shows there is compared as the screen a person sees.
class InterruptOnATerminal : public testing::TestWithParam<harness::Build> {
protected:
    bool windows() const { return GetParam() == harness::Build::windows; }

    harness::Child start() {
        harness::Child session = start_ditwell(make_workdir(), true, {}, GetParam());
        wait_for(session, windows() ? PROMPT_LINE : on_terminal(PROMPT));
        if (windows()) wait_for_console_to_read_keys(session);
        return session;
    }

    // What a terminal shows after `output`.
    static std::string screen(const std::string& output) {
        const winsize window = harness::Launch{}.window;
        return screen_text(output, window.ws_row, window.ws_col);
    }

    // Linux: the bytes on the terminal end with `text` and the "^C" that the
    // terminal echoes. Wine's console echoes no Ctrl+C: its screen ends as
    // `text`, a line break and the diagnostic would draw it.
    void expect_to_end_with(const harness::Ran& run, const std::string& text) {
        if (windows())
            EXPECT_TRUE(screen(run.out).ends_with(screen(on_terminal(text + "\n" + INTERRUPTED))))
                << screen(run.out);
        else
            EXPECT_TRUE(run.out.ends_with(on_terminal(text) + INTERRUPTED_ON_TERMINAL)) << run.out;
    }
};

TEST_P(InterruptOnATerminal, AtThePrompt) {
    harness::Child session = start();
    type(session, "\x03");
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.exit.exit_code, 130);
    if (windows())
        EXPECT_EQ(screen(run.out), screen(on_terminal(PROMPT + "\n" + INTERRUPTED)));
    else
        EXPECT_EQ(run.out, on_terminal(PROMPT) + INTERRUPTED_ON_TERMINAL);
}

TEST_P(InterruptOnATerminal, DuringPlayback) {
    harness::Child session = start();
    const harness::Ran run = press_ctrl_c_during_sos(session, GetParam());
    expect_to_end_with(run, RULE);
}

INSTANTIATE_TEST_SUITE_P(Builds, InterruptOnATerminal, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

class InterruptThroughPipes : public testing::TestWithParam<harness::Build> {};

// Through pipes there is no terminal to echo ^C, so no line break is owed.
// Under Wine, a program without a console gets SIGINT as Ctrl+C.
TEST_P(InterruptThroughPipes, AtThePrompt) {
    const harness::Build build = GetParam();
    harness::Child session = start_ditwell(make_workdir(), false, {}, build);
    wait_for(session, harness::through_pipes(build, PROMPT));
    kill(session.pid, SIGINT);
    // The program must end by itself, with its input still open: under Wine
    // Ctrl+C is handled on a thread of its own, which an end of input at the
    // same moment would beat.
    EXPECT_TRUE(harness::read_to_end(session, Clock::now() + 20s)) << "still running";
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.exit.exit_code, 130);
    EXPECT_EQ(run.err, harness::through_pipes(build, INTERRUPTED));
    EXPECT_EQ(run.out, harness::through_pipes(build, PROMPT));
}

INSTANTIATE_TEST_SUITE_P(Builds, InterruptThroughPipes,
                         testing::ValuesIn(harness::builds_under_test()), build_test_name);

// A script that starts the program in the background has the shell ignore
// SIGINT for it, so that Ctrl+C reaches only the foreground; so must the
// program, and go on answering.
TEST(Interrupt, IgnoredAtStartStaysIgnored) {
    harness::Child session = harness::spawn(through_shell(harness::ditwell_launch(make_workdir(), false), "trap '' INT"));
    wait_for(session, PROMPT);
    kill(session.pid, SIGINT);
    type(session, "e\n");
    wait_for(session, PROMPT, PROMPT.size());
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, PROMPT + shown("•") + PROMPT);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit.exit_code, 1);
}

}  // namespace
