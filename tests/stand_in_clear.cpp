/*
 * Puts a shell script in place of the clear command and polls for the process id that a lasting
 * one writes to its working directory.
 */
#include "stand_in_clear.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string stand_in_clear(const fs::path& workdir, const std::string& body) {
    fs::create_directories(workdir / "bin");
    const fs::path script = workdir / "bin/clear";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
    // The system folders stay behind it for the commands the script calls, such as mv and sleep.
    return "PATH=" + (workdir / "bin").string() + ":/usr/bin:/bin";
}

pid_t wait_for_clear(const fs::path& workdir) {
    const Clock::time_point give_up = Clock::now() + 20s;
    while (Clock::now() < give_up) {
        pid_t pid = 0;
        // A file not there yet fails the read and is tried again.
        if (std::ifstream(workdir / "clear.pid") >> pid) return pid;
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the clear command did not start";
    return -1;
}
