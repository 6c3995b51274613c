// The dialogue end to end: the built program run through pipes, as a
// script would drive it, and on a terminal, as a person would. Every case
// runs on every build under test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "dialogue_texts.h"
#include "other_builds.h"
#include "paths.h"
#include "ditwell_process.h"
#include "screen_text.h"

namespace {

using harness::Build;
using harness::through_pipes;

class Dialogue : public testing::TestWithParam<Build> {};

// The session the README shows at its top, typed through a pipe: what it
// shows after each "> " is what the user typed, its last "> " was answered
// by the end of input, and the line after it is the diagnostic.
struct Example {
    std::string input, out, err;
};

Example readme_example() {
    std::ifstream readme(harness::paths::readme);
    std::string line;
    while (std::getline(readme, line) && line != "```") {}
    std::vector<std::string> lines;
    while (std::getline(readme, line) && line != "```") lines.push_back(line);
    Example example;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("> ")) {
            example.out += lines[i] + "\n";
        } else if (i + 2 == lines.size()) {
            example.out += "> ";
            example.err = lines[i + 1] + "\n";
            break;
        } else {
            example.out += "> ";
            example.input += lines[i].substr(2) + "\n";
        }
    }
    return example;
}

TEST_P(Dialogue, IsWhatTheReadmeShows) {
    const Build build = GetParam();
    const Example example = readme_example();
    ASSERT_FALSE(example.input.empty()) << "no example session at the top of " << harness::paths::readme;
    run_and_expect(make_workdir(), example.input, {example.out, example.err}, {}, build);
}

INSTANTIATE_TEST_SUITE_P(Builds, Dialogue, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

// Every other build of scripts/builds.tsv is under test, or says why not:
// a tree that cannot run one runs fewer tests, and shows it here.
class OtherBuild : public testing::TestWithParam<Build> {};

TEST_P(OtherBuild, IsUnderTest) {
    const Build& build = GetParam();
    if (const std::string why = harness::why_not_under_test(build); !why.empty()) GTEST_SKIP() << why;
    run_and_expect(make_workdir(), "e\n", {PROMPT + shown("•") + PROMPT, END_OF_INPUT}, {}, build);
}

INSTANTIATE_TEST_SUITE_P(Builds, OtherBuild, testing::ValuesIn(harness::other_builds()), build_test_name);
// The sanitizer tree tests its own program alone.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OtherBuild);

struct Conversation {
    const char* name;
    std::string input;
    std::string out;
};

void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

class Conversations : public testing::TestWithParam<std::tuple<Build, Conversation>> {};

// Every typed line is answered in turn, however the input ends, and the
// program then ends with a failure status and one line on stderr.
TEST_P(Conversations, AnswerEveryLineThenFail) {
    const auto& [build, ending] = GetParam();
    run_and_expect(make_workdir(), ending.input, {ending.out, END_OF_INPUT}, {}, build);
}

INSTANTIATE_TEST_SUITE_P(
    Input, Conversations,
    testing::Combine(
        testing::ValuesIn(harness::builds_under_test()),
        testing::Values(
            Conversation{"lines_accepted_and_refused_in_turn", "Hi\nhello!\n\nSOS\na\tb\n",
                         PROMPT + shown("•••• ••") + PROMPT + REFUSAL + PROMPT + shown("") + PROMPT +
                             shown("••• --- •••") + PROMPT + REFUSAL + PROMPT},
            Conversation{"quit_is_text_like_any_other", "QUIT\n  \n",
                         PROMPT + shown("--•- ••- •• -") + PROMPT + shown("╱ ╱") + PROMPT},
            // Lower-casing is ICU's, with its own case tables on both
            // systems: the Kelvin sign is a k, and U+0130 (I with a dot
            // above) becomes an i and a combining dot, which the book lacks.
            Conversation{"lower_casing_beyond_ascii", "\u212A\n\u0130\n",
                         PROMPT + shown("-•-") + PROMPT + REFUSAL + PROMPT},
            Conversation{"ending_at_once", "", PROMPT},
            Conversation{"ending_after_a_line", "e\n", PROMPT + shown("•") + PROMPT},
            Conversation{"ending_inside_an_accepted_line", "e", PROMPT + shown("•") + PROMPT},
            Conversation{"ending_inside_a_refused_line", "x!", PROMPT + REFUSAL + PROMPT},
            Conversation{"ending_after_an_empty_line", "\n", PROMPT + shown("") + PROMPT})),
    build_and_case_name<Conversation>);

struct BadLine {
    const char* name;
    std::string line;
};

void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class BadInput : public testing::TestWithParam<std::tuple<Build, BadLine>> {};

// A bad line is refused as a whole, and the line after it is read intact.
TEST_P(BadInput, IsRefusedAndTheNextLineStillCounts) {
    const auto& [build, bad] = GetParam();
    run_and_expect(make_workdir(), bad.line + "\ne\n", {PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT, END_OF_INPUT},
                   {}, build);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadInput,
    testing::Combine(
        testing::ValuesIn(harness::builds_under_test()),
        testing::Values(
            BadLine{"invalid_utf8", "ab\xFF\xFE" "cd"},
            BadLine{"truncated_utf8", "ab\xE2\x80"},
            BadLine{"nul", std::string("ab\0cd", 5)},
            BadLine{"escape_sequence", "\x1B[2Jab"},
            BadLine{"carriage_return_inside", "a\rb"},
            BadLine{"bell_and_backspace", "a\a\bb"},
            BadLine{"ctrl_d_byte", "ab\x04"},
            BadLine{"ctrl_z_byte", "ab\x1A"},
            BadLine{"megabyte_of_punctuation", std::string(1 << 20, '!')},
            BadLine{"megabyte_of_letters_then_one_bad_byte", std::string(1 << 20, 'e') + "\xFF"},
            BadLine{"megabyte_without_a_break_in_utf8", std::string(1 << 19, '\xC3') + "e"})),
    build_and_case_name<BadLine>);

// A carriage return before the line feed: on Windows the two are one line
// end, as files and pipes there have them; on Linux the CR is a character
// of the line, which the book lacks.
TEST_P(Dialogue, CarriageReturnBeforeLineFeed) {
    const Build build = GetParam();
    const std::string answer = build.under_wine ? shown("•- -•••") : REFUSAL;
    run_and_expect(make_workdir(), "ab\r\ne\n", {PROMPT + answer + PROMPT + shown("•") + PROMPT, END_OF_INPUT}, {},
                   build);
}

class Terminal : public testing::TestWithParam<Build> {};

// On a Linux terminal the line discipline echoes what is typed and turns
// each line feed into CR LF; the rest must be the program's bytes exactly.
// Wine's console draws its own screen on the terminal instead, so there the
// screen must show the dialogue exactly, echo included; Enter is a CR, and
// the end of input Ctrl+Z and Enter.
TEST_P(Terminal, ShowsTheDialogueExactly) {
    const Build build = GetParam();
    const bool windows = build.under_wine;
    harness::Child session = start_ditwell(make_workdir(), true, {}, build);
    // A prompt is there once its first line is drawn.
    const std::string prompt = windows ? PROMPT_LINE : on_terminal(PROMPT);
    const std::string enter = windows ? "\r" : "\n";
    wait_for(session, prompt);
    for (const std::string line : {"Hi", "Hi!"}) {
        const size_t seen = session.out.size();
        if (windows) wait_for_console_to_read_keys(session);
        type(session, line + enter);
        wait_for(session, prompt, seen);  // the next prompt
    }
    if (windows) {
        pass_signal_keys_on(session);
        type(session, "\x1a\r");
    } else {
        type(session, "\x04");  // Ctrl+D on an empty line: end of input
    }
    const harness::Ran run = finish(session);
    const std::string dialogue = PROMPT + "Hi\n" + shown("•••• ••") + PROMPT + "Hi!\n" + REFUSAL + PROMPT;
    if (windows) {
        const winsize window = harness::Launch{}.window;
        // Enter after Ctrl+Z has started a new line already, and the
        // diagnostic starts one of its own on a terminal all the same.
        EXPECT_EQ(screen_text(run.out, window.ws_row, window.ws_col),
                  dialogue + "^Z\n\n" + END_OF_INPUT)
            << run.out;
    } else {
        // What was typed is echoed; the diagnostic starts a line of its own.
        EXPECT_EQ(run.out, on_terminal(dialogue + "\n" + END_OF_INPUT));
    }
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, Terminal, testing::ValuesIn(harness::builds_under_test()),
                         build_test_name);

}  // namespace
