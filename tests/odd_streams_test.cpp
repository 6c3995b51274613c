// Standard streams in odd states at start: closed ones keep their numbers
// from the files opened later, so a closed stdin is the end of input and a
// closed stderr only silences the diagnostic; a non-blocking stdin is
// waited for like any other.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "through_shell.h"

namespace {

struct OddStream {
    const char* name;
    std::string shell_setup;
    std::string out;
    std::string err;
    // Where Wine itself departs from Windows: what it does instead, and how
    // often it did so when measured; empty where it does not.
    std::string under_wine = {};
    // `err` need only end what stderr shows: a command of the shell's may
    // have its say first.
    bool err_ends_it = false;
};

void PrintTo(const OddStream& o, std::ostream* os) { *os << o.name; }

class OddStreams : public testing::TestWithParam<OddStream> {};

TEST_P(OddStreams, AreTakenAsTheyAre) {
    const std::filesystem::path workdir = make_workdir();
    const harness::Ran run = run_program(
        through_shell(harness::ditwell_launch(workdir, false), GetParam().shell_setup), "hi!\ne\n");
    EXPECT_EQ(run.out, GetParam().out);
    const std::string err = harness::with_whole_clip_paths(harness::native_build(), workdir, GetParam().err);
    if (GetParam().err_ends_it)
        EXPECT_TRUE(run.err.ends_with(err)) << run.err;
    else
        EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.exit.exit_code, 1);
}

// Closed standard streams, on each build: a closed stdin is the end of
// input, and a closed stdout or stderr fails or silences as it would.
class ClosedStreams : public testing::TestWithParam<std::tuple<harness::Build, OddStream>> {};

TEST_P(ClosedStreams, AreTakenAsTheyAre) {
    const auto& [build, odd] = GetParam();
    const harness::Ran run = run_program(
        through_shell(harness::ditwell_launch(make_workdir(), false, {}, build), odd.shell_setup), "hi!\ne\n");
    EXPECT_EQ(run.out, harness::through_pipes(build, odd.out));
    EXPECT_EQ(run.err, harness::through_pipes(build, odd.err));
    EXPECT_EQ(run.exit.signal, 0);
    if (build.under_wine && !odd.under_wine.empty() && run.exit.exit_code == 0)
        std::cout << "Wine's own: " << odd.under_wine << "\n";
    else
        EXPECT_EQ(run.exit.exit_code, 1);
}

// Under Wine, a program whose standard error was closed together with its
// standard input or output ends with status 0 whatever its own: Wine ends
// it from another of its threads as it ends (docs/windows.md).
const char WINE_ENDS_WITH_0[] = "status 0 instead of 1, in 13 runs of 13 here";

INSTANTIATE_TEST_SUITE_P(
    Closed, ClosedStreams,
    testing::Combine(
        testing::ValuesIn(harness::builds_under_test()),
        testing::Values(
            OddStream{"stdin", "exec <&-", PROMPT, END_OF_INPUT},
            OddStream{"stderr", "exec 2>&-", PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT, ""},
            OddStream{"stdin_and_stderr", "exec <&- 2>&-", PROMPT, "", WINE_ENDS_WITH_0},
            OddStream{"stdout_and_stderr", "exec >&- 2>&-", "", "", WINE_ENDS_WITH_0})),
    build_and_case_name<OddStream>);

INSTANTIATE_TEST_SUITE_P(
    Limited, OddStreams,
    testing::Values(
        // With four descriptors, one is left for catching what the
        // libraries say and none for the first clip, and that is all
        // stderr shows.
        OddStream{"four_descriptors", "ulimit -n 4", "",
                  "ditwell: cannot open assets/fx/short_beep.mp3: Too many open files\n"},
        // A 64 KiB stack holds the program, whose large buffers live
        // elsewhere. The clear command may not fit in it (ncurses' does
        // not, and the shell says so); that is the command's own failure,
        // which changes nothing.
        OddStream{"small_stack", "ulimit -s 64", PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT, END_OF_INPUT,
                  {}, true}),
    [](const testing::TestParamInfo<OddStream>& info) { return info.param.name; });

// Standard input is a pipe of this test's own, set non-blocking; each line
// is typed only once the program waits for it, so that every read finds the
// pipe empty first.
class NonBlockingStdin : public testing::TestWithParam<harness::Build> {};

TEST_P(NonBlockingStdin, IsWaitedFor) {
    const harness::Build build = GetParam();
    const std::string prompt = harness::through_pipes(build, "> ");
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    fcntl(input[0], F_SETFL, O_NONBLOCK);
    harness::Launch launch = harness::ditwell_launch(make_workdir(), false, {}, build);
    launch.input = harness::Stdio::null_device();
    launch.extra_fds = {{STDIN_FILENO, input[0]}};
    harness::Child session = harness::spawn(launch);
    close(input[0]);
    wait_for(session, prompt);
    for (std::string_view line : {"hi!\n", "e\n"}) {
        const size_t seen = session.out.size();
        ASSERT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        wait_for(session, prompt, seen);
    }
    close(input[1]);
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, harness::through_pipes(build, PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT));
    EXPECT_EQ(run.err, harness::through_pipes(build, END_OF_INPUT));
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, NonBlockingStdin, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

}  // namespace
