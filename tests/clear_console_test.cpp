// The clear command runs as a child of its own: nothing of the program's
// comes out before it is done (Ctrl+C while it runs: interrupt_test). A
// stand-in `clear` ahead on PATH makes it slow and visible.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "dialogue_texts.h"
#include "ditwell_process.h"
#include "stand_in_clear.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// What a slow clear command writes comes first, even when the sound starts
// (or fails to) meanwhile: seen on a terminal, where both streams meet.
struct Start {
    const char* name;
    std::function<void(const fs::path& fx)> spoil;
    std::string out;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class SlowClear : public testing::TestWithParam<Start> {};

TEST_P(SlowClear, ComesBeforeAnythingElse) {
    const fs::path workdir = make_workdir();
    GetParam().spoil(workdir / "assets/fx");
    const std::string path = stand_in_clear(workdir, "sleep 0.3\nprintf CLEARED\n");
    harness::Child session = start_ditwell(workdir, true, {path});
    type(session, "\x04");  // read once the prompt is there: the end of input
    const harness::Ran run = finish(session);
    EXPECT_EQ(run.out, harness::with_whole_clip_paths(harness::native_build(), workdir, GetParam().out));
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Clear, SlowClear,
    testing::Values(
        Start{"then_the_prompt", [](const fs::path&) {},
              "CLEARED" + on_terminal(PROMPT + "\n" + END_OF_INPUT)},
        Start{"then_a_failure", [](const fs::path& fx) { fs::remove(fx / "short_beep.mp3"); },
              "CLEARED\r\nditwell: cannot open assets/fx/short_beep.mp3: No such file or "
              "directory\r\n"}),
    [](const testing::TestParamInfo<Start>& info) { return info.param.name; });

}  // namespace
