// The program started the way a shell script would set it up: /bin/sh runs
// `setup` (closing or redirecting a standard stream, setting a ulimit) and
// then puts the program in its place with exec.
#pragma once

#include <string>

#include "ditwell_launch.h"

inline harness::Launch through_shell(harness::Launch launch, const std::string& setup) {
    if (setup.empty()) return launch;
    launch.argv = {"/bin/sh", "-c", setup + "\nexec \"$0\"", launch.argv.at(0)};
    return launch;
}
