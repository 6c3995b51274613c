// Ctrl+C ends the program whatever standard error is connected to: when its
// message cannot be written at once, it is dropped rather than waited for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace {

using namespace std::chrono_literals;

// What is in the pipe `fd` until its writers are gone: the program, ended
// by now (a program still running is stopped first). Gives up after 5 s.
std::string read_all_of(int fd) {
    std::string text;
    char chunk[65536];
    const auto give_up = Clock::now() + 5s;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN) || Clock::now() > give_up) break;
        pollfd readable{fd, POLLIN, 0};
        poll(&readable, 1, 100);
    }
    return text;
}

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

// Standard error is a pipe that nobody reads and that is full.
class InterruptWithStderr : public testing::TestWithParam<harness::Build> {};

TEST_P(InterruptWithStderr, InAFullPipeNobodyReads) {
    harness::Child session = start_ditwell(make_workdir(), false, {}, GetParam());
    wait_for(session, "> ");
    const size_t filled = fill_pipe(session.errors);
    ASSERT_GT(filled, 0u);

    // Taken from the session, so that nothing reads it before the end.
    const int errors = std::exchange(session.errors, -1);
    kill(session.pid, SIGINT);
    // 20 s is far beyond what ending takes: only a hang runs into it.
    const std::optional<harness::Exit> exit = harness::reap_within(session, 20s);
    if (!exit) harness::stop(session, 0ms);
    const std::string err = read_all_of(errors);
    close(errors);
    ASSERT_TRUE(exit.has_value()) << "the program did not end";
    EXPECT_EQ(exit->exit_code, 130);
    // The message was dropped: the pipe holds the filling and nothing else.
    EXPECT_EQ(err, std::string(filled, 'x'));
}

// The same at any moment from the start: before its handler is in place
// the program ends by the signal itself (on Linux) or by the system's own
// handler (on Windows, with STATUS_CONTROL_C_EXIT); after, with 130. It
// never keeps running, and never ends with 0: that would pass for success.
// Wine's own handler, before the program's, ends with 0 (Windows' ends with
// STATUS_CONTROL_C_EXIT); that is counted and reported, not held against
// the program.
TEST_P(InterruptWithStderr, InAFullPipeAtAnyMoment) {
    const harness::Build build = GetParam();
    const std::filesystem::path workdir = make_workdir();
    int wine_zero = 0, runs = 0;
    for (const auto after : {0ms, 25ms, 50ms, 75ms, 100ms, 150ms, 200ms, 400ms, 800ms}) {
        harness::Child session = start_ditwell(workdir, false, {}, build);
        const int errors = std::exchange(session.errors, -1);
        fill_pipe(errors);
        std::this_thread::sleep_for(after);
        kill(session.pid, SIGINT);
        const std::optional<harness::Exit> exit = harness::reap_within(session, 20s);
        if (!exit) harness::stop(session, 0ms);
        read_all_of(errors);
        close(errors);
        ++runs;
        ASSERT_TRUE(exit.has_value()) << "the program did not end, Ctrl+C after " << after.count() << " ms";
        if (build == harness::Build::windows && exit->exit_code == 0) {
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

// Standard error is a pipe whose reader has gone, and SIGPIPE is at its
// default: the message's write must not end the program by that signal.
TEST_P(InterruptWithStderr, InAPipeWithoutReader) {
    harness::Launch launch = harness::ditwell_launch(make_workdir(), false, {}, GetParam());
    launch.default_sigpipe = true;
    harness::Child session = harness::spawn(launch);
    wait_for(session, "> ");
    close(std::exchange(session.errors, -1));
    kill(session.pid, SIGINT);
    // Ended by its own handler with the input still open, as a user's
    // Ctrl+C would: under Wine an end of input at the same moment could win.
    EXPECT_TRUE(harness::read_to_end(session, Clock::now() + 20s)) << "still running";
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.exit.signal, 0);
    EXPECT_EQ(run.exit.exit_code, 130);
    EXPECT_EQ(run.out, harness::through_pipes(GetParam(), PROMPT));
}

INSTANTIATE_TEST_SUITE_P(Builds, InterruptWithStderr, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

}  // namespace
