// The built program as tests and benchmarks start it: in a fixed
// environment, so that what it does does not depend on who runs it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace harness {

// A build of the program as the tests run it: this tree's own ("native"),
// or one of the other builds of scripts/builds.tsv whose program is there
// (the portable Linux ones, the Windows one), read from that table when
// the tree is configured.
struct Build {
    std::string name;  // "native", or the table's name for it
    std::string program;
    // What runs the program where it cannot run by itself: Wine's loader,
    // or qemu's user-mode emulator with its options and the root whose
    // libraries it reads (-L).
    std::vector<std::string> runner;
    bool under_wine = false;  // the Windows build, in the tests' Wine prefix
    // Instructions translated as it goes: its start-up and its answers are
    // many times slower than a native program's, so bounds that assume
    // native speed widen for it.
    bool emulated = false;
    bool crlf = false;  // ends lines with CR LF on a pipe or in a file
    // How many steps of a sample its MP3 decoder may round away from this
    // machine's (another machine's vector unit rounds otherwise).
    int rounding = 0;
    // Why the tests cannot run it here, whether its program is there or not.
    std::string unrunnable;
    bool operator==(const Build&) const = default;
};

// How a test's parameter shows it.
inline void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

// This tree's own program.
const Build& native_build();

// The native build, then every other build of the table that can run here
// and whose program is there.
const std::vector<Build>& builds_under_test();

// The builds under test that run on Linux: all but the Windows one.
std::vector<Build> linux_builds();

// The portable program of this machine, which runs without emulation, or
// nullptr when it is not under test.
const Build* portable_build();

// The Windows program under Wine, or nullptr when it is not under test.
const Build* wine_build();

// The build's name as a test's name may have it: letters, digits and _.
std::string build_name(const Build& build);

// Why `build` is not under test, or nothing when it is.
std::string why_not_under_test(const Build& build);

// PATH, TERM=dumb (so the clear command writes nothing),
// SDL_AUDIODRIVER=dummy, LC_ALL=C, a status of 86 for a sanitizer's
// finding and leaks.supp for LeakSanitizer; `extra` adds to or overrides
// them.
std::vector<std::string> ditwell_environment(const std::vector<std::string>& extra = {});

// The program in `workdir`, on pipes or on a terminal, behind its runner.
// The Windows build runs as `wine ditwell.exe`, with Wine's settings added
// to the environment; another machine's as `qemu-<machine>-static ... -L
// ROOT ditwell`, its C library and sound libraries read from a root of
// this machine's Debian release (scripts/runner.sh).
Launch ditwell_launch(const std::filesystem::path& workdir, bool on_terminal,
                      const std::vector<std::string>& extra_env = {}, const Build& build = native_build());

// What the program writes to a pipe or file, as `build` writes it: the
// Windows build's C library ends each line with CR LF there.
std::string through_pipes(const Build& build, std::string_view text);

// `text` with each clip path in it ("assets/fx/...") as the program names
// it in a diagnostic: whole, from the root of `workdir`, so that a user who
// did not choose the folder finds the file. Under Wine the root is drive Z:
// and the separators are backslashes.
std::string with_whole_clip_paths(const Build& build, const std::filesystem::path& workdir,
                                  std::string_view text);

// A fresh working folder holding assets/fx with both clips.
TempFolder make_ditwell_workdir();

}  // namespace harness
