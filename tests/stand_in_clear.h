// A stand-in for the clear command that the program runs at start, put
// ahead on its PATH, to make the command slow, lasting or visible.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// Puts an executable `clear` with the shell script `body` into workdir/bin
// and returns the PATH setting that finds it first.
std::string stand_in_clear(const std::filesystem::path& workdir, const std::string& body);

// A clear command that runs until it is stopped, and leaves its process id
// in clear.pid (its working directory is the program's) once it runs.
inline constexpr char LINGERING_CLEAR[] =
    "echo $$ > clear.pid.part && mv clear.pid.part clear.pid\n"
    "exec sleep 30 </dev/null >/dev/null 2>&1\n";

// Waits for LINGERING_CLEAR to have started in `workdir`; returns its
// process id, or -1 (failing the test) after 20 s.
pid_t wait_for_clear(const std::filesystem::path& workdir);
