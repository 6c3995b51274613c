/*
 * Runs one shell script on construction with "setup" and on destruction with "cleanup"; a failed
 * setup is kept as text instead of being thrown.
 */
#include "wine_prefix.h"

#include <chrono>
#include <exception>
#include <string_view>

#include "ditwell_launch.h"
#include "paths.h"
#include "process.h"

namespace harness {

namespace {

using namespace std::chrono_literals;

// Runs the script for `action`; what it said when it failed, or nothing.
std::string run_script(std::string_view action) {
    Launch launch;
    launch.argv = {"/bin/bash", paths::wine_prefix_script, std::string(action), paths::wine_prefix};
    launch.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    try {
        const Ran ran = run(launch, "", 120s);
        if (ran.exit.exit_code == 0) return {};
        return "wine_prefix.sh " + std::string(action) + " failed: " + ran.err;
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

WinePrefix::WinePrefix() : trouble_(run_script("setup")) {}

// The returned text is dropped here. That run_script catches a std::exception from run matters
// most in this place: one leaving a destructor would end the program.
WinePrefix::~WinePrefix() { run_script("cleanup"); }

}  // namespace harness
