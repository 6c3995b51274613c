// Ctrl+C ends the program whatever standard error is connected to: when its
// message cannot be written at once, it is dropped rather than waited for.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace {

using namespace std::chrono_literals;

std::string read_to_end(int fd) {
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) text.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    return text;
}

// Standard error is a pipe that nobody reads and that is full to the brim:
// filled here through a writing end of its own, opened from our reading
// end, without blocking. (The program's own descriptor 2 is no help: once
// it has started, that is the null device, kept for the libraries.)
TEST(InterruptWithStderr, InAFullPipeNobodyReads) {
    Session session = start_ditwell(make_workdir(), false);
    wait_for(session, "> ");
    const std::string their_stderr = "/proc/self/fd/" + std::to_string(session.errors);
    const int filler = open(their_stderr.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0) << their_stderr;
    const std::string block(4096, 'x');
    size_t filled = 0;
    for (ssize_t put; (put = write(filler, block.data(), block.size())) > 0;)
        filled += static_cast<size_t>(put);
    close(filler);
    ASSERT_GT(filled, 0u);

    // Taken from the session, so that nothing reads it before the end.
    const int errors = std::exchange(session.errors, -1);
    kill(session.pid, SIGINT);
    // 20 s is far beyond what ending takes: only a hang runs into it.
    const std::optional<harness::Exit> exit = harness::reap_within(session, 20s);
    const std::string err = read_to_end(errors);
    close(errors);
    ASSERT_TRUE(exit.has_value()) << "the program did not end";
    EXPECT_EQ(exit->exit_code, 130);
    // The message was dropped: the pipe holds the filling and nothing else.
    EXPECT_EQ(err, std::string(filled, 'x'));
}

// Standard error is a pipe whose reader has gone, and SIGPIPE is at its
// default: the message's write must not end the program by that signal.
TEST(InterruptWithStderr, InAPipeWithoutReader) {
    harness::Launch launch = harness::ditwell_launch(make_workdir(), false);
    launch.default_sigpipe = true;
    Session session = start_program(launch);
    wait_for(session, "> ");
    close(std::exchange(session.errors, -1));
    kill(session.pid, SIGINT);
    const Finished run = finish(session);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.out, PROMPT);
}

}  // namespace
