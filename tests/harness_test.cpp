// The process harness itself, with small system programs as children: what
// the end-to-end tests and benchmarks take for granted about it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "process.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

namespace {

Launch launch_of(std::vector<std::string> argv) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    return launch;
}

TEST(Harness, FeedsAndDrainsFarMoreThanAPipeHolds) {
    std::string input;
    // The lines are numbered so that a lost, repeated or reordered chunk shows up as a difference.
    // At 4 MiB the text is far beyond a pipe's buffer: if all input were written before any output
    // was read, cat would block on its full output and both sides would wait for each other.
    for (int i = 0; input.size() < (4u << 20); ++i) input += "line " + std::to_string(i) + "\n";
    const Ran ran = run(launch_of({"/bin/cat"}), input, 60s);
    EXPECT_EQ(ran.out, input);
    EXPECT_EQ(ran.exit.exit_code, 0);
    EXPECT_FALSE(ran.exit.stopped);
}

TEST(Harness, GivesExactlyTheEnvironmentAndFolderAskedFor) {
    Launch env = launch_of({"/usr/bin/env"});
    env.env = {"B=2", "A=1"};
    // B stands before A to show that the order given is kept; an inherited variable would appear
    // as an extra line.
    EXPECT_EQ(run(env, "", 20s).out, "B=2\nA=1\n");

    const TempFolder folder("ditwell-harness-");
    Launch pwd = launch_of({"/bin/pwd"});
    pwd.workdir = folder;
    // With no PWD in its environment, pwd prints the path with symbolic links resolved, so the
    // expected path is resolved too.
    EXPECT_EQ(run(pwd, "", 20s).out, fs::canonical(folder.path()).string() + "\n");
}

TEST(Harness, TerminalHasTheWindowSizeAskedFor) {
    Launch launch = launch_of({"/bin/stty", "size"});
    launch.on_terminal = true;
    launch.window = {30, 100, 0, 0};
    Child child = spawn(launch);
    const Exit exit = finish_child(child, Clock::now() + 20s);
    // stty prints rows before columns, and the terminal turns the newline into "\r\n".
    EXPECT_EQ(child.out, "30 100\r\n");
    EXPECT_EQ(exit.exit_code, 0);
}

TEST(Harness, ExtraDescriptorsReachTheChild) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Launch launch = launch_of({"/bin/sh", "-c", "echo through three >&3"});
    launch.extra_fds = {{3, fds[1]}};
    Child child = spawn(launch);
    // While this copy of the writing end stays open, the read below could never see the end of the
    // pipe and would hang if the child wrote nothing.
    close(fds[1]);
    EXPECT_EQ(reap(child).exit_code, 0);
    char got[64] = {};
    // 13 characters and the newline make 14.
    EXPECT_EQ(read(fds[0], got, sizeof got - 1), 14);
    EXPECT_STREQ(got, "through three\n");
    close(fds[0]);
}

TEST(Harness, OutputAndErrorsCanShareAFile) {
    const TempFolder folder("ditwell-harness-");
    Launch launch = launch_of({"/bin/sh", "-c", "echo out; echo err >&2; echo out again"});
    launch.input = Stdio::null_device();
    launch.output = launch.errors = Stdio::to_file(folder.path() / "log");
    Child child = spawn(launch);
    EXPECT_EQ(reap(child).exit_code, 0);
    std::ostringstream log;
    log << std::ifstream(folder.path() / "log").rdbuf();
    // The order holds only if both streams share one file position; two independent ones, both
    // starting at 0, would overwrite each other.
    EXPECT_EQ(log.str(), "out\nerr\nout again\n");
}

TEST(Harness, AProgramThatCannotRunIsAnError) {
    EXPECT_THROW(spawn(launch_of({"/no/such/program"})), std::runtime_error);
    Launch elsewhere = launch_of({"/bin/true"});
    elsewhere.workdir = "/no/such/folder";
    EXPECT_THROW(spawn(elsewhere), std::runtime_error);
}

TEST(Harness, StopEndsAChildThatIgnoresSigterm) {
    // "ready" is printed after the trap is set, so waiting for it keeps a SIGTERM from arriving
    // early and ending the shell without SIGKILL.
    Child child = spawn(launch_of({"/bin/sh", "-c", "trap '' TERM; echo ready; read line"}));
    ASSERT_EQ(read_until(child, "ready", 0, Clock::now() + 20s), Awaited::seen);
    const Exit exit = stop(child, 200ms);
    EXPECT_TRUE(exit.stopped);
    EXPECT_EQ(exit.signal, SIGKILL);
    EXPECT_EQ(child.pid, -1);
}

TEST(Harness, ReadingStopsWhereTheOutputEnds) {
    Child child = spawn(launch_of({"/bin/sh", "-c", "echo partial"}));
    EXPECT_EQ(read_until(child, "never written", 0, Clock::now() + 20s), Awaited::ended);
    EXPECT_EQ(reap(child).exit_code, 0);
}

TEST(Harness, TempFolderGoesWithItsContents) {
    fs::path path;
    {
        const TempFolder folder("ditwell-harness-");
        path = folder.path();
        std::ofstream(path / "file") << "x";
        // Without this check, a folder that was never made would pass the test below.
        ASSERT_TRUE(fs::exists(path / "file"));
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
