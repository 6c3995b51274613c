#include "ditwell_launch.h"

namespace fs = std::filesystem;

namespace harness {

std::vector<std::string> ditwell_environment(const std::vector<std::string>& extra) {
    // Once started, the program's own stderr is the null device, and its
    // failures end with status 1: a sanitizer's finding in the sanitizer
    // build must stand out by a status of its own.
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=dumb",
                                    "SDL_AUDIODRIVER=dummy", "LC_ALL=C",
                                    "ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=exitcode=86"};
    for (const std::string& setting : extra) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(env, [&](const std::string& s) { return s.starts_with(name); });
        env.push_back(setting);
    }
    return env;
}

Launch ditwell_launch(const fs::path& workdir, bool on_terminal,
                      const std::vector<std::string>& extra_env) {
    Launch launch;
    launch.argv = {DITWELL_BINARY};
    launch.env = ditwell_environment(extra_env);
    launch.workdir = workdir;
    launch.on_terminal = on_terminal;
    return launch;
}

TempFolder make_ditwell_workdir() {
    TempFolder workdir("ditwell-test-");
    fs::create_directories(workdir.path() / "assets/fx");
    for (const char* clip : {"short_beep.mp3", "long_beep.mp3"})
        fs::copy_file(fs::path(DITWELL_ASSETS) / clip, workdir.path() / "assets/fx" / clip);
    return workdir;
}

}  // namespace harness
