// A last line ended by Ctrl+D rather than Enter, on a terminal: the first
// Ctrl+D hands the typed text over, the second ends the input. The line is
// answered on a fresh line, and the program then ends without reading again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace {

struct Typing {
    const char* name;
    std::vector<std::string> turns;  // each typed once the prompt is there
    std::string out;  // after the first prompt
};

void PrintTo(const Typing& t, std::ostream* os) { *os << t.name; }

class LastLine : public testing::TestWithParam<Typing> {};

TEST_P(LastLine, IsAnsweredThenTheProgramEnds) {
    harness::Child session = start_ditwell(make_workdir(), true);
    size_t seen = 0;
    for (const std::string& turn : GetParam().turns) {
        wait_for(session, "> ", seen);
        seen = session.out.size();
        type(session, turn);
    }
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, on_terminal(PROMPT) + GetParam().out);
    EXPECT_EQ(run.exit.exit_code, 1);
}

const std::string ENDING = on_terminal(PROMPT) + "\r\nditwell: end of input\r\n";

INSTANTIATE_TEST_SUITE_P(
    Terminal, LastLine,
    testing::Values(
        Typing{"accepted", {"sos\x04\x04"}, "sos\r\n" + on_terminal(shown("••• --- •••")) + ENDING},
        Typing{"refused", {"hi!\x04\x04"}, "hi!\r\n" + on_terminal(REFUSAL) + ENDING},
        Typing{"after_a_whole_line", {"e\n", "t\x04\x04"},
               "e\r\n" + on_terminal(shown("•") + PROMPT) + "t\r\n" + on_terminal(shown("-")) + ENDING},
        // One Ctrl+D inside a line hands over what was typed so far; the
        // line goes on until Enter.
        Typing{"handed_over_in_two_parts", {"so\x04s\n", "\x04"},
               "sos\r\n" + on_terminal(shown("••• --- •••")) + ENDING}),
    [](const testing::TestParamInfo<Typing>& info) { return info.param.name; });

}  // namespace
