// Standard output that cannot be written ends the program at the first
// write that fails: one line on stderr, status 1, nothing more read or
// played. With SIGPIPE at its default the kernel's silent end stays.
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "through_shell.h"

namespace {

struct BrokenOutput {
    const char* name;
    std::string shell_setup;  // done to the program's streams before it starts
    bool reader_gone;         // standard output is a pipe nobody reads any more
    bool default_sigpipe;
    std::string err;
    int signal;
};

void PrintTo(const BrokenOutput& b, std::ostream* os) { *os << b.name; }

const char BROKEN_PIPE[] = "ditwell: cannot write standard output: Broken pipe\n";

class FailingOutput : public testing::TestWithParam<std::tuple<harness::Build, BrokenOutput>> {};

// Windows has no SIGPIPE: a pipe whose reader has gone is a failed write
// there whatever the signal's setting.
TEST_P(FailingOutput, EndsAtTheFirstWrite) {
    const auto& [build, broken] = GetParam();
    const bool windows = build.under_wine;
    harness::Launch launch =
        through_shell(harness::ditwell_launch(make_workdir(), false, {}, build), broken.shell_setup);
    launch.default_sigpipe = broken.default_sigpipe;
    harness::Child session = harness::spawn(launch);
    if (broken.reader_gone) close(std::exchange(session.output, -1));
    type(session, "e\nhi!\ne\n");
    const harness::Ran run = finish(session);
    const int signal = windows ? 0 : broken.signal;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, harness::through_pipes(build, signal == 0 && broken.err.empty() ? BROKEN_PIPE : broken.err));
    EXPECT_EQ(run.exit.signal, signal);
    if (signal == 0) {
        EXPECT_EQ(run.exit.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stdout, FailingOutput,
    testing::Combine(
        testing::ValuesIn(harness::builds_under_test()),
        testing::Values(
            BrokenOutput{"full_disk", "exec >/dev/full", false, false,
                         "ditwell: cannot write standard output: No space left on device\n", 0},
            BrokenOutput{"closed", "exec >&-", false, false,
                         "ditwell: cannot write standard output: Bad file descriptor\n", 0},
            BrokenOutput{"reader_gone_with_sigpipe_ignored", "", true, false, BROKEN_PIPE, 0},
            BrokenOutput{"reader_gone_with_sigpipe_at_its_default", "", true, true, "", SIGPIPE})),
    build_and_case_name<BrokenOutput>);

// A file that reaches `ulimit -f` ends the program by SIGXFSZ at its
// default, silently, as SIGPIPE does; Windows has neither (under Wine the
// signal ends Wine itself, which says nothing of Windows).
INSTANTIATE_TEST_SUITE_P(
    StdoutOnLinux, FailingOutput,
    testing::Combine(testing::ValuesIn(harness::linux_builds()),
                     testing::Values(BrokenOutput{"file_past_its_size_limit", "ulimit -f 0\nexec >output.txt", false,
                                                  false, "", SIGXFSZ})),
    build_and_case_name<BrokenOutput>);

// The reader goes away in the middle of the dialogue: the next answer is the
// first write that fails, and the program ends there.
class ReaderGone : public testing::TestWithParam<harness::Build> {};

TEST_P(ReaderGone, InTheMiddleOfTheDialogueEndsThere) {
    const harness::Build build = GetParam();
    const std::string prompt = harness::through_pipes(build, PROMPT);
    harness::Child session = start_ditwell(make_workdir(), false, {}, build);
    wait_for(session, prompt);
    type(session, "e\n");
    wait_for(session, prompt, prompt.size());
    const std::string shown_before = session.out;
    close(std::exchange(session.output, -1));
    type(session, "t\ne\n");
    const harness::Ran run = finish(session);
    EXPECT_EQ(shown_before, harness::through_pipes(build, PROMPT + shown("•") + PROMPT));
    EXPECT_EQ(run.err, harness::through_pipes(build, BROKEN_PIPE));
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReaderGone, testing::ValuesIn(harness::builds_under_test()), build_test_name);

}  // namespace
