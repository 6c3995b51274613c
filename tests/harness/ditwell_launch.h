// The built program as tests and benchmarks start it: in a fixed
// environment, so that what it does does not depend on who runs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_folder.h"

namespace harness {

// PATH, TERM=dumb (so the clear command writes nothing),
// SDL_AUDIODRIVER=dummy, LC_ALL=C and a status of 86 for a sanitizer's
// finding; `extra` adds to or overrides them.
std::vector<std::string> ditwell_environment(const std::vector<std::string>& extra = {});

// The program in `workdir`, on pipes or on a terminal.
Launch ditwell_launch(const std::filesystem::path& workdir, bool on_terminal,
                      const std::vector<std::string>& extra_env = {});

// A fresh working folder holding assets/fx with both clips.
TempFolder make_ditwell_workdir();

}  // namespace harness
