// Runs the built program as a user would: through pipes, or on a terminal,
// in a working directory of the test's making. The GoogleTest side of the
// harness (tests/harness/process.h): what goes wrong there fails the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ditwell_launch.h"
#include "process.h"

#ifndef __has_feature
#define __has_feature(x) 0
#endif
// Whether this tree's own build runs under AddressSanitizer, which reserves
// terabytes of address space and doubles what the program keeps: its
// memory is no measure of the program's.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// A fresh working directory holding assets/fx with both clips. It is removed
// when the test that made it ends (one made outside a test, when the test
// program ends).
std::filesystem::path make_workdir();

// Runs the program with `input` on its standard input and waits for it to
// end; a run that had to be killed fails the test. What it wrote is in
// `out` and `err` (empty on a terminal: there it is all in `out`), how it
// ended in `exit`. `env` adds to (or overrides) the test environment: TERM=dumb, so the
// clear command writes nothing, and SDL_AUDIODRIVER=dummy.
// `build` says which build runs: the one under Wine is ditwell.exe
// under Wine. A run of it that shows Wine's own trouble as it ends (its
// client losing the server, or the process killed as Wine tears it down)
// is made again, up to twice.
harness::Ran run_ditwell(const std::filesystem::path& workdir, std::string_view input,
                     const std::vector<std::string>& env = {},
                     const harness::Build& build = harness::native_build());

// The program running, for a test to type into and watch
// (harness::Child: its pid, streams, and what it has written so far).
harness::Child start_ditwell(const std::filesystem::path& workdir, bool on_terminal,
                      const std::vector<std::string>& env = {},
                      const harness::Build& build = harness::native_build());

// Test names for a parameter that is a build: the build's name.
std::string build_test_name(const testing::TestParamInfo<harness::Build>& info);

// Test names for a build and a case with a `name`: "windows_at_once".
template <typename Case>
std::string build_and_case_name(const testing::TestParamInfo<std::tuple<harness::Build, Case>>& info) {
    return harness::build_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

// The same for any program, started as `launch` says: for instance
// harness::ditwell_launch(...) with another argv, more descriptors or a
// terminal of another size. (Started without waiting: harness::spawn.)
harness::Ran run_program(const harness::Launch& launch, std::string_view input);

// What a run must write and how it must end. The texts are written once,
// as a pipe shows them on Linux; `build`'s own line ends are added when
// they are compared.
struct Expected {
    std::string out;
    std::string err;
    int exit_code = 1;
};

// Checks `run` against `expected` byte for byte, and that no signal ended
// it; `context` names the case in a failure.
void expect_ran(const harness::Ran& run, const Expected& expected,
                const harness::Build& build = harness::native_build(), std::string_view context = {});

// Runs the program on `input` (run_ditwell) and checks it (expect_ran).
harness::Ran run_and_expect(const std::filesystem::path& workdir, std::string_view input,
                            const Expected& expected, const std::vector<std::string>& env = {},
                            const harness::Build& build = harness::native_build());

// Sends SIGINT to the program by its id, as Ctrl+C does where there is no
// terminal, and lets it end by its own handler with its input still open
// (under Wine an end of input at the same moment could win); fails the
// test unless it ends within 20 s with status 130. `with`, when given, is
// another process of the program's that gets SIGINT too, as the whole
// foreground group does from a terminal (the clear command). Returns how it
// ended.
harness::Ran interrupt_expecting_130(harness::Child& session, pid_t with = -1);

void type(harness::Child& session, std::string_view text);

// Has the terminal pass Ctrl+C and Ctrl+Z to the program as the keys they
// are, as a Windows console takes them, rather than raise SIGINT and
// SIGTSTP. Wine's console leaves the terminal's signal keys on.
void pass_signal_keys_on(harness::Child& session);

// Waits until Wine's console has taken the terminal over (set it raw, with
// no echo of its own), which it does once the program first reads: keys
// typed before that would be echoed by the terminal, and Enter would reach
// the console as a line feed, which ends no line there.
void wait_for_console_to_read_keys(harness::Child& session);

// Reads output until `text` occurs at or after byte `from` of session.out,
// for at most `limit`. Returns nothing once it is seen, or why it was not
// (the output ended, or the wait gave up), with all the output so far.
std::string await_output(harness::Child& session, std::string_view text, size_t from,
                         std::chrono::milliseconds limit);

// As await_output, and returns when `text` was first seen; fails the test
// when it was not.
Clock::time_point wait_for(harness::Child& session, std::string_view text, size_t from = 0,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));

// Types "SOS" at a program on a terminal, waits for its rule and 0.3 s into
// the beeps, then presses Ctrl+C; fails the test unless the program ends
// within 1 s, far less than the rest of the line would sound, with status
// 130. Returns how it ended.
harness::Ran press_ctrl_c_during_sos(harness::Child& session, const harness::Build& build);

// Closes the input, reads what is left and waits for the program to end.
harness::Ran finish(harness::Child& session);
