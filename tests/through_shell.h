// The program started the way a shell script would set it up: /bin/sh runs
// `setup` (closing or redirecting a standard stream, setting a ulimit) and
// then puts the program (with its arguments: Wine and ditwell.exe) in its
// place with exec.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ditwell_launch.h"

// The whole command line goes to exec, so that `wine ditwell.exe` keeps
// its program.
inline harness::Launch through_shell(harness::Launch launch, const std::string& setup) {
    if (setup.empty()) return launch;
    std::vector<std::string> argv = {"/bin/sh", "-c", setup + "\nexec \"$@\"", "sh"};
    argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
    launch.argv = std::move(argv);
    return launch;
}
