// Against a real sound server, whose library opens descriptors of its own:
// a standard stream closed at start keeps its number from them, and a good
// start leaves nothing on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "pulse_server.h"
#include "through_shell.h"

namespace {

struct Start {
    const char* name;
    std::string shell_setup;
    std::string out;
    std::string err;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class ThroughPulseAudio : public testing::TestWithParam<Start> {};

TEST_P(ThroughPulseAudio, StreamsStayWhatTheyWere) {
    std::optional<PulseServer> server;
    try {
        server.emplace();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    std::vector<std::string> env = server->client_env();
    env.push_back("SDL_AUDIODRIVER=pulseaudio");
    const std::filesystem::path workdir = make_workdir();
    const harness::Ran run = run_program(
        through_shell(harness::ditwell_launch(workdir, false, env), GetParam().shell_setup), "hi!\ne\n");
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ThroughPulseAudio,
    testing::Values(
        Start{"as_usual", "", PROMPT + REFUSAL + PROMPT + shown("•") + PROMPT, END_OF_INPUT},
        Start{"stdin_closed", "exec <&-", PROMPT, END_OF_INPUT},
        Start{"stdout_closed", "exec >&-", "",
              "ditwell: cannot write standard output: Bad file descriptor\n"}),
    [](const testing::TestParamInfo<Start>& info) { return info.param.name; });

}  // namespace
