// The program end to end, through pipes, as a user's script would run it.
#include <gtest/gtest.h>

#include "ditwell_process.h"

namespace {

const std::string PROMPT = "Enter text [a-z0-9]:\n> ";
const std::string RULE = std::string(56, '-') + "\n";
const std::string REFUSAL = "Text contains chars that are not defined in the morse book.\n";

std::string shown(const std::string& morse) { return "Morse code: " + morse + "\n" + RULE; }

TEST(Dialogue, AcceptsAndRefusesLinesInTurn) {
    const Finished run = run_ditwell(make_workdir(), "Hi\nhello!\n\nSOS\n");
    EXPECT_EQ(run.out, PROMPT + shown("•••• ••") + PROMPT + REFUSAL + PROMPT + shown("") +
                           PROMPT + shown("••• --- •••") + PROMPT);
    EXPECT_EQ(run.err, "ditwell: end of input\n");
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
