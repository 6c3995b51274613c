// The dialogue end to end: the built program run through pipes, as a
// script would drive it, and on a terminal, as a person would.
#include <gtest/gtest.h>

#include <string>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace {

TEST(Dialogue, AcceptsAndRefusesLinesInTurn) {
    const Finished run = run_ditwell(make_workdir(), "Hi\nhello!\n\nSOS\na\tb\n");
    EXPECT_EQ(run.out, PROMPT + shown("•••• ••") + PROMPT + REFUSAL + PROMPT + shown("") +
                           PROMPT + shown("••• --- •••") + PROMPT + REFUSAL + PROMPT);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Dialogue, QuitIsTextLikeAnyOther) {
    const Finished run = run_ditwell(make_workdir(), "QUIT\n  \n");
    EXPECT_EQ(run.out, PROMPT + shown("--•- ••- •• -") + PROMPT + shown("╱ ╱") + PROMPT);
    EXPECT_EQ(run.exit_code, 1);
}

struct Ending {
    const char* name;
    std::string input;
    std::string out;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class Endings : public testing::TestWithParam<Ending> {};

// However the input ends, every typed line is answered first, and the
// program then ends with a failure status and one line on stderr.
TEST_P(Endings, AnswerEveryLineThenFail) {
    const Finished run = run_ditwell(make_workdir(), GetParam().input);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Input, Endings,
    testing::Values(
        Ending{"at_once", "", PROMPT},
        Ending{"after_a_line", "e\n", PROMPT + shown("•") + PROMPT},
        Ending{"inside_an_accepted_line", "e", PROMPT + shown("•") + PROMPT},
        Ending{"inside_a_refused_line", "x!", PROMPT + REFUSAL + PROMPT},
        Ending{"after_an_empty_line", "\n", PROMPT + shown("") + PROMPT}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

struct BadLine {
    const char* name;
    std::string line;
};

void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class BadInput : public testing::TestWithParam<BadLine> {};

// A bad line is refused as a whole, and the line after it is read intact.
TEST_P(BadInput, IsRefusedAndTheNextLineStillCounts) {
    const Finished run = run_ditwell(make_workdir(), GetParam().line + "\ne\n");
    EXPECT_EQ(run.out, PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT);
    EXPECT_EQ(run.err, END_OF_INPUT);
    EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadInput,
    testing::Values(
        BadLine{"invalid_utf8", "ab\xFF\xFE" "cd"},
        BadLine{"truncated_utf8", "ab\xE2\x80"},
        BadLine{"nul", std::string("ab\0cd", 5)},
        BadLine{"escape_sequence", "\x1B[2Jab"},
        BadLine{"carriage_return", "ab\r"},
        BadLine{"bell_and_backspace", "a\a\bb"},
        BadLine{"ctrl_d_byte", "ab\x04"},
        BadLine{"megabyte_of_punctuation", std::string(1 << 20, '!')},
        BadLine{"megabyte_of_letters_then_one_bad_byte", std::string(1 << 20, 'e') + "\xFF"},
        BadLine{"megabyte_without_a_break_in_utf8", std::string(1 << 19, '\xC3') + "e"}),
    [](const testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// On a terminal the line discipline echoes what is typed and turns each line
// feed into CR LF; the rest must be the program's bytes exactly.
TEST(Terminal, ShowsTheDialogueExactly) {
    Session session = start_ditwell(make_workdir(), true);
    wait_for(session, on_terminal(PROMPT));
    for (const char* line : {"Hi\n", "Hi!\n"}) {
        const size_t seen = session.out.size();
        type(session, line);
        wait_for(session, on_terminal(PROMPT), seen);  // the next prompt
    }
    type(session, "\x04");  // Ctrl+D on an empty line: end of input
    const Finished run = finish(session);
    // What was typed is echoed; the diagnostic starts a line of its own.
    EXPECT_EQ(run.out, on_terminal(PROMPT + "Hi\n" + shown("•••• ••") + PROMPT + "Hi!\n" + REFUSAL +
                                   PROMPT + "\n" + END_OF_INPUT));
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
