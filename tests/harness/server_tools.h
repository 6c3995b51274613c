// What the sound servers of the tests share in their own code: finding their
// programs, starting them so that they never outlive the test, and reading
// what they wrote.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace harness {

// Ends a server or tool politely first, so that a recorder can write out
// what it holds and a daemon can take its sockets down.
inline constexpr std::chrono::seconds GRACE{5};

// The program's full path, looked up on the test's own PATH, so that a
// missing package is named in the failure rather than showing up as an
// exec error. Throws std::runtime_error naming `packages` if it is not there.
std::filesystem::path find_program(const std::string& name, const std::string& packages);

// A daemon or tool: no input, the default SIGPIPE it expects, and SIGTERM
// if this process dies first, so that a crashed or killed test run does not
// leave a daemon behind that never exits on its own.
Launch tool_launch(std::vector<std::string> argv, std::vector<std::string> env);

// Starts a daemon or a recorder, a process that runs until it is stopped.
// When DITWELL_SERVER_PIDS names a file, a line with its process id and
// program is added to it, so that whoever runs the tests can check
// afterwards that none of them outlived the run.
Child start_server_process(const Launch& launch);

// Runs a tool to its end within 10 s and returns what it printed on standard
// output. Throws std::runtime_error, with all it printed, if it fails or
// hangs.
std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env);

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

// The end of a long log, for a failure message.
std::string tail(const std::string& text, size_t size = 6000);

}  // namespace harness
