// Standard output that cannot be written ends the program at the first
// write that fails: one line on stderr, status 1, nothing more read or
// played. With SIGPIPE at its default the kernel's silent end stays.
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>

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

class FailingOutput : public testing::TestWithParam<BrokenOutput> {};

TEST_P(FailingOutput, EndsAtTheFirstWrite) {
    harness::Launch launch = through_shell(harness::ditwell_launch(make_workdir(), false),
                                           GetParam().shell_setup);
    launch.default_sigpipe = GetParam().default_sigpipe;
    Session session = start_program(launch);
    if (GetParam().reader_gone) close(std::exchange(session.output, -1));
    type(session, "e\nhi!\ne\n");
    const Finished run = finish(session);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.signal, GetParam().signal);
    if (GetParam().signal == 0) {
        EXPECT_EQ(run.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stdout, FailingOutput,
    testing::Values(
        BrokenOutput{"full_disk", "exec >/dev/full", false, false,
                     "ditwell: cannot write standard output: No space left on device\n", 0},
        BrokenOutput{"closed", "exec >&-", false, false,
                     "ditwell: cannot write standard output: Bad file descriptor\n", 0},
        BrokenOutput{"reader_gone_with_sigpipe_ignored", "", true, false,
                     "ditwell: cannot write standard output: Broken pipe\n", 0},
        BrokenOutput{"reader_gone_with_sigpipe_at_its_default", "", true, true, "", SIGPIPE}),
    [](const testing::TestParamInfo<BrokenOutput>& info) { return info.param.name; });

// The reader goes away in the middle of the dialogue: the next answer is the
// first write that fails, and the program ends there.
TEST(FailingOutput, EndsInTheMiddleOfTheDialogue) {
    Session session = start_ditwell(make_workdir(), false);
    wait_for(session, PROMPT);
    type(session, "e\n");
    wait_for(session, PROMPT, PROMPT.size());
    const std::string shown_before = session.out;
    close(std::exchange(session.output, -1));
    type(session, "t\ne\n");
    const Finished run = finish(session);
    EXPECT_EQ(shown_before, PROMPT + shown("•") + PROMPT);
    EXPECT_EQ(run.err, "ditwell: cannot write standard output: Broken pipe\n");
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
