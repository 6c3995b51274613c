// The clear command runs as a child of its own: Ctrl+C ends the program
// while it runs, and nothing of the program's comes out before it is done.
// A stand-in `clear` ahead on PATH makes it slow and visible.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "dialogue_texts.h"
#include "ditwell_process.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Puts an executable `clear` with `body` into workdir/bin and returns the
// PATH setting that finds it first.
std::string stand_in_clear(const fs::path& workdir, const std::string& body) {
    fs::create_directories(workdir / "bin");
    const fs::path script = workdir / "bin/clear";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
    return "PATH=" + (workdir / "bin").string() + ":/usr/bin:/bin";
}

// A clear command that runs until it is stopped, and leaves its process id
// in clear.pid (its working directory is the program's) once it runs.
const char LINGERING_CLEAR[] =
    "echo $$ > clear.pid.part && mv clear.pid.part clear.pid\n"
    "exec sleep 30 </dev/null >/dev/null 2>&1\n";

// Waits for the stand-in to have started; returns its process id.
pid_t wait_for_clear(const fs::path& workdir) {
    const Clock::time_point give_up = Clock::now() + 20s;
    while (Clock::now() < give_up) {
        pid_t pid = 0;
        if (std::ifstream(workdir / "clear.pid") >> pid) return pid;
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the clear command did not start";
    return -1;
}

struct Interruption {
    const char* name;
    bool on_terminal;
    std::string out;
    std::string err;
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.name; }

class InterruptDuringClear : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptDuringClear, EndsTheProgram) {
    const fs::path workdir = make_workdir();
    const std::string path = stand_in_clear(workdir, LINGERING_CLEAR);
    harness::Child session = start_ditwell(workdir, GetParam().on_terminal, {path});
    const pid_t clear = wait_for_clear(workdir);
    // On a terminal Ctrl+C reaches the whole foreground group, the clear
    // command with it. A signal to the program's id reaches the program
    // only, and it is pending there once kill returns; the clear command,
    // whose shell holds the program's output open, is then stopped by its id
    // (with SIGINT, which the shell does not report).
    if (GetParam().on_terminal) {
        type(session, "\x03");
    } else {
        kill(session.pid, SIGINT);
        if (clear > 0) kill(clear, SIGINT);
    }
    const harness::Ran run = finish(session);
    if (GetParam().on_terminal && clear > 0) kill(clear, SIGINT);
    EXPECT_EQ(run.exit.exit_code, 130);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Clear, InterruptDuringClear,
    testing::Values(Interruption{"through_pipes", false, "", "ditwell: interrupted\n"},
                    Interruption{"on_a_terminal", true, "^C\r\nditwell: interrupted\r\n", ""}),
    [](const testing::TestParamInfo<Interruption>& info) { return info.param.name; });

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
    EXPECT_EQ(run.out, harness::with_whole_clip_paths(harness::Build::native, workdir, GetParam().out));
    EXPECT_EQ(run.exit.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Clear, SlowClear,
    testing::Values(
        Start{"then_the_prompt", [](const fs::path&) {},
              "CLEARED" + on_terminal(PROMPT) + "\r\nditwell: end of input\r\n"},
        Start{"then_a_failure", [](const fs::path& fx) { fs::remove(fx / "short_beep.mp3"); },
              "CLEARED\r\nditwell: cannot open assets/fx/short_beep.mp3: No such file or "
              "directory\r\n"}),
    [](const testing::TestParamInfo<Start>& info) { return info.param.name; });

}  // namespace
