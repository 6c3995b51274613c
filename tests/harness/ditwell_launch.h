// The built program as tests and benchmarks start it: in a fixed
// environment, so that what it does does not depend on who runs it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace harness {

// Which build of the program runs: this machine's own, the portable Linux
// one that the packages carry (static libraries, built in a Debian 11
// root), the same for 64-bit ARM under qemu's user-mode emulation, or the
// Windows one (ditwell.exe) under Wine, in the tests' private Wine prefix.
enum class Build { native, portable, aarch64, windows };

// The native build, and the portable, aarch64 and Windows ones when the
// tree was configured with DITWELL_PORTABLE_EXE, DITWELL_AARCH64_EXE (with
// DITWELL_AARCH64_SYSROOT) and DITWELL_WINDOWS_EXE.
const std::vector<Build>& builds_under_test();

// The builds under test that run on Linux: all but the Windows one.
std::vector<Build> linux_builds();

// "native", "portable", "aarch64" or "windows", for test names and reports.
std::string build_name(Build build);

// True for a build that runs under emulation, instructions translated as
// it goes: its start-up and its answers are many times slower than a
// native program's, so bounds that assume native speed widen for it.
bool emulated(Build build);

// PATH, TERM=dumb (so the clear command writes nothing),
// SDL_AUDIODRIVER=dummy, LC_ALL=C, a status of 86 for a sanitizer's
// finding and leaks.supp for LeakSanitizer; `extra` adds to or overrides
// them.
std::vector<std::string> ditwell_environment(const std::vector<std::string>& extra = {});

// The program in `workdir`, on pipes or on a terminal. The Windows build
// runs as `wine ditwell.exe`, with Wine's settings added to the
// environment; the aarch64 one as `qemu-aarch64-static -L SYSROOT ditwell`,
// its C library and sound libraries read from an unpacked Debian 11 arm64
// root.
Launch ditwell_launch(const std::filesystem::path& workdir, bool on_terminal,
                      const std::vector<std::string>& extra_env = {}, Build build = Build::native);

// What the program writes to a pipe or file, as `build` writes it: the
// Windows build's C library ends each line with CR LF there.
std::string through_pipes(Build build, std::string_view text);

// `text` with each clip path in it ("assets/fx/...") as the program names
// it in a diagnostic: whole, from the root of `workdir`, so that a user who
// did not choose the folder finds the file. Under Wine the root is drive Z:
// and the separators are backslashes.
std::string with_whole_clip_paths(Build build, const std::filesystem::path& workdir, std::string_view text);

// A fresh working folder holding assets/fx with both clips.
TempFolder make_ditwell_workdir();

}  // namespace harness
