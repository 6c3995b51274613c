// Ctrl+C ends the program at once, with its own diagnostic and status 130,
// whatever it is doing and wherever its streams go: one table of the moment
// Ctrl+C comes and the state the program is in then. A diagnostic that
// standard error cannot take at once is dropped rather than waited for.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "screen_text.h"
#include "silent_mp3.h"
#include "stand_in_clear.h"
#include "through_shell.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using harness::Build;
using harness::through_pipes;

enum class Moment {
    at_the_prompt,
    during_playback,           // 0.3 s into the beeps of "SOS"
    while_a_long_clip_sounds,  // "ee" answered, its dots' clips of 2 s still sounding
    during_the_clear_command,  // a clear command that lasts, at start-up
};

enum class State {
    on_a_terminal,        // Ctrl+C typed; the terminal echoes "^C"
    on_pipes,             // SIGINT by its id, as where there is no terminal
    stderr_full,          // on pipes, standard error a full pipe nobody reads
    stderr_reader_gone,   // on pipes, standard error a pipe whose reader has gone, SIGPIPE at its default
};

struct Interruption {
    const char* name;
    Moment moment;
    State state;
    std::string written;  // what the program has written when Ctrl+C comes, as a pipe shows it
    int rounds = 1;       // a race, tried this many times
    bool native_only = false;  // the clear command is a stand-in on PATH, which the other builds do not run
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

// Fills the pipe that is the program's standard error to the brim, through
// a writing end of its own opened from our reading end `errors`, without
// blocking; returns how much it took. (The program's own descriptor 2 is no
// help: once it has started, that is the null device, kept for the
// libraries.)
size_t fill_pipe(int errors) {
    const std::string their_stderr = "/proc/self/fd/" + std::to_string(errors);
    const int filler = open(their_stderr.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0) return 0;
    const std::string block(4096, 'x');
    size_t filled = 0;
    for (ssize_t put; (put = write(filler, block.data(), block.size())) > 0;)
        filled += static_cast<size_t>(put);
    close(filler);
    return filled;
}

// What a terminal shows after `output`.
std::string screen(const std::string& output) {
    const winsize window = harness::Launch{}.window;
    return screen_text(output, window.ws_row, window.ws_col);
}

// On a terminal, Linux: the bytes end with `written` and the "^C" that the
// terminal echoes. Wine's console echoes no Ctrl+C: its screen ends as
// `written`, a line break and the diagnostic would draw it. During playback
// the typed line's echo comes first, and what follows it is compared.
void expect_on_terminal(const harness::Ran& run, const Build& build, const Interruption& c) {
    const bool whole = c.moment != Moment::during_playback;
    if (build.under_wine) {
        const std::string expected = screen(on_terminal(c.written + "\n" + INTERRUPTED));
        if (whole) EXPECT_EQ(screen(run.out), expected);
        else EXPECT_TRUE(screen(run.out).ends_with(expected)) << screen(run.out);
    } else {
        const std::string expected = on_terminal(c.written) + INTERRUPTED_ON_TERMINAL;
        if (whole) EXPECT_EQ(run.out, expected);
        else EXPECT_TRUE(run.out.ends_with(expected)) << run.out;
    }
    EXPECT_EQ(run.err, "");  // on a terminal both streams are `out`
    EXPECT_EQ(run.exit.exit_code, 130);
}

class CtrlC : public testing::TestWithParam<std::tuple<Build, Interruption>> {};

TEST_P(CtrlC, EndsTheProgramWith130) {
    const auto& [build, c] = GetParam();
    const bool terminal = c.state == State::on_a_terminal;
    const bool windows = build.under_wine;
    const fs::path workdir = make_workdir();
    if (c.moment == Moment::while_a_long_clip_sounds)
        std::ofstream(workdir / "assets/fx/short_beep.mp3", std::ios::binary | std::ios::trunc)
            << harness::silent_mp3(2.0);
    std::vector<std::string> env;
    if (c.moment == Moment::during_the_clear_command) env.push_back(stand_in_clear(workdir, LINGERING_CLEAR));

    for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        harness::Launch launch = harness::ditwell_launch(workdir, terminal, env, build);
        launch.default_sigpipe = c.state == State::stderr_reader_gone;
        harness::Child session = harness::spawn(launch);

        // Bring the program to the moment.
        pid_t clear = -1;
        const std::string prompt = terminal ? (windows ? PROMPT_LINE : on_terminal(PROMPT))
                                            : through_pipes(build, PROMPT);
        if (c.moment == Moment::during_the_clear_command) {
            clear = wait_for_clear(workdir);
        } else {
            wait_for(session, prompt);
            if (terminal && windows) wait_for_console_to_read_keys(session);
        }
        if (c.moment == Moment::while_a_long_clip_sounds) {
            type(session, "ee\n");
            wait_for(session, prompt, prompt.size());
        }

        // Ctrl+C, in the state the row gives.
        switch (c.state) {
        case State::on_a_terminal: {
            // Ctrl+C reaches the whole foreground group, the clear command with it.
            if (c.moment != Moment::during_playback) type(session, "\x03");
            const harness::Ran run = c.moment == Moment::during_playback ? press_ctrl_c_during_sos(session, build)
                                                                        : finish(session);
            if (clear > 0) kill(clear, SIGINT);
            expect_on_terminal(run, build, c);
            break;
        }
        case State::on_pipes: {
            // The clear command, whose shell holds the program's output open,
            // is stopped with it.
            const harness::Ran run = interrupt_expecting_130(session, clear);
            EXPECT_EQ(run.out, through_pipes(build, c.written));
            EXPECT_EQ(run.err, through_pipes(build, INTERRUPTED));
            break;
        }
        case State::stderr_full: {
            const size_t filled = fill_pipe(session.errors);
            ASSERT_GT(filled, 0u);
            // Taken from the session, so that nothing reads it before the end.
            const int errors = std::exchange(session.errors, -1);
            kill(session.pid, SIGINT);
            // 20 s is far beyond what ending takes: only a hang runs into it.
            const std::optional<harness::Exit> exit = harness::reap_within(session, 20s);
            if (!exit) harness::stop(session, 0ms);
            const std::string err = harness::read_pipe_to_end(errors, Clock::now() + 5s);
            close(errors);
            ASSERT_TRUE(exit.has_value()) << "the program did not end";
            EXPECT_EQ(exit->exit_code, 130);
            // The message was dropped: the pipe holds the filling and nothing else.
            EXPECT_EQ(err, std::string(filled, 'x'));
            break;
        }
        case State::stderr_reader_gone: {
            close(std::exchange(session.errors, -1));
            // The message's write must not end the program by SIGPIPE.
            const harness::Ran run = interrupt_expecting_130(session);
            EXPECT_EQ(run.out, through_pipes(build, c.written));
            break;
        }
        }
    }
}

const Interruption CASES[] = {
    {"at_the_prompt_on_a_terminal", Moment::at_the_prompt, State::on_a_terminal, PROMPT},
    {"during_playback_on_a_terminal", Moment::during_playback, State::on_a_terminal, RULE},
    {"during_the_clear_command_on_a_terminal", Moment::during_the_clear_command, State::on_a_terminal, "", 1, true},
    // Through pipes there is no terminal to echo ^C, so no line break is
    // owed. Under Wine, a program without a console gets SIGINT as Ctrl+C.
    {"at_the_prompt_on_pipes", Moment::at_the_prompt, State::on_pipes, PROMPT},
    // The dot's clip lasts ten times its wait: the mixer is still playing it
    // while the program ends.
    {"while_a_long_clip_sounds_on_pipes", Moment::while_a_long_clip_sounds, State::on_pipes,
     PROMPT + shown("• •") + PROMPT, 4},
    {"during_the_clear_command_on_pipes", Moment::during_the_clear_command, State::on_pipes, "", 1, true},
    {"at_the_prompt_with_stderr_full", Moment::at_the_prompt, State::stderr_full, PROMPT},
    {"at_the_prompt_with_stderr_reader_gone", Moment::at_the_prompt, State::stderr_reader_gone, PROMPT},
};

std::vector<std::tuple<Build, Interruption>> cases_of_each_build() {
    std::vector<std::tuple<Build, Interruption>> all;
    for (const Build& build : harness::builds_under_test())
        for (const Interruption& c : CASES)
            if (!c.native_only || build == harness::native_build()) all.emplace_back(build, c);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Moments, CtrlC, testing::ValuesIn(cases_of_each_build()),
                         build_and_case_name<Interruption>);

// The same with standard error full, at any moment from the start: before
// its handler is in place the program ends by the signal itself (on Linux)
// or by the system's own handler (on Windows, with STATUS_CONTROL_C_EXIT);
// after, with 130. It never keeps running, and never ends with 0: that
// would pass for success. Wine's own handler, before the program's, ends
// with 0 (Windows' ends with STATUS_CONTROL_C_EXIT); that is counted and
// reported, not held against the program.
class InterruptAtAnyMoment : public testing::TestWithParam<Build> {};

TEST_P(InterruptAtAnyMoment, WithStderrFull) {
    const Build build = GetParam();
    const fs::path workdir = make_workdir();
    int wine_zero = 0, runs = 0;
    for (const auto after : {0ms, 25ms, 50ms, 75ms, 100ms, 150ms, 200ms, 400ms, 800ms}) {
        harness::Child session = start_ditwell(workdir, false, {}, build);
        const int errors = std::exchange(session.errors, -1);
        fill_pipe(errors);
        std::this_thread::sleep_for(after);
        kill(session.pid, SIGINT);
        const std::optional<harness::Exit> exit = harness::reap_within(session, 20s);
        if (!exit) harness::stop(session, 0ms);
        harness::read_pipe_to_end(errors, Clock::now() + 5s);
        close(errors);
        ++runs;
        ASSERT_TRUE(exit.has_value()) << "the program did not end, Ctrl+C after " << after.count() << " ms";
        if (build.under_wine && exit->exit_code == 0) {
            ++wine_zero;
            continue;
        }
        EXPECT_TRUE(exit->exit_code == 130 || exit->signal == SIGINT ||
                    static_cast<unsigned>(exit->exit_code) == (0xC000013Au & 0xFF))
            << "Ctrl+C after " << after.count() << " ms: status " << exit->exit_code << ", signal "
            << exit->signal;
    }
    if (wine_zero > 0)
        std::cout << "Wine's own Ctrl+C handler ended " << wine_zero << " of " << runs << " runs with status 0\n";
}

INSTANTIATE_TEST_SUITE_P(Builds, InterruptAtAnyMoment, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

// A script that starts the program in the background has the shell ignore
// SIGINT for it, so that Ctrl+C reaches only the foreground; so must the
// program, and go on answering.
TEST(Interrupt, IgnoredAtStartStaysIgnored) {
    harness::Child session =
        harness::spawn(through_shell(harness::ditwell_launch(make_workdir(), false), "trap '' INT"));
    wait_for(session, PROMPT);
    kill(session.pid, SIGINT);
    type(session, "e\n");
    wait_for(session, PROMPT, PROMPT.size());
    expect_ran(finish(session), {PROMPT + shown("•") + PROMPT, END_OF_INPUT});
}

}  // namespace
