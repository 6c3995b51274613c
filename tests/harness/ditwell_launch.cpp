/*
 * Turns a build of the program into something a test can start: its command line, environment and
 * working folder. The list of builds that can run here is worked out once and kept, and the
 * functions that pick a build all read that list, so a pointer they return stays valid while tests
 * run. Launching puts the build's runner before the program and merges three layers of settings, a
 * later one replacing an earlier one of the same name: the fixed defaults, Wine's own, then the
 * caller's. The two text functions turn expected output into what a given build writes.
 */
#include "ditwell_launch.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "dialogue_texts.h"
#include "other_builds.h"
#include "paths.h"
#include "wine_lock.h"

namespace fs = std::filesystem;

namespace harness {

namespace {

// Wine's settings for a program of the Windows build: the prefix that the
// tests' set-up made (tests/win32/wine_prefix.sh), and the settings every
// Wine process of the tests gets (tests/win32/wine.env).
std::vector<std::string> wine_settings() {
    // Read once and kept. If the file cannot be read the exception leaves the static unmade, so
    // the next call tries again.
    static const std::vector<std::string> settings = [] {
        std::vector<std::string> all = {std::string("WINEPREFIX=") + paths::wine_prefix};
        std::ifstream file(paths::wine_env_file);
        if (!file) throw std::runtime_error(std::string("cannot read ") + paths::wine_env_file);
        for (std::string line; std::getline(file, line);)
            if (!line.empty() && line[0] != '#') all.push_back(line);
        return all;
    }();
    return settings;
}

}  // namespace

const Build& native_build() {
    static const Build native{.name = "native", .program = paths::program, .runner = {}, .unrunnable = {}};
    return native;
}

const std::vector<Build>& builds_under_test() {
    static const std::vector<Build> builds = [] {
        // The native build goes in without the check, so the list is never empty and its first
        // entry is always this tree's own program.
        std::vector<Build> all = {native_build()};
        for (const Build& other : other_builds())
            if (why_not_under_test(other).empty()) all.push_back(other);
        return all;
    }();
    return builds;
}

std::vector<Build> linux_builds() {
    // A copy, since the erasing below must not touch the shared list.
    std::vector<Build> builds = builds_under_test();
    std::erase_if(builds, [](const Build& build) { return build.under_wine; });
    return builds;
}

const Build* portable_build() {
    for (const Build& build : builds_under_test())
        if (build != native_build() && !build.under_wine && !build.emulated) return &build;
    return nullptr;
}

const Build* wine_build() {
    for (const Build& build : builds_under_test())
        if (build.under_wine) return &build;
    return nullptr;
}

std::string why_not_under_test(const Build& build) {
    // A reason from the table comes before the look for the file: a build that cannot run here is
    // reported so even when its program exists.
    if (!build.unrunnable.empty()) return build.unrunnable;
    if (!fs::exists(build.program)) return build.program + " is not built (test.sh builds it)";
    return {};
}

std::string build_name(const Build& build) {
    std::string name = build.name;
    // The cast matters because isalnum is undefined for a negative char. Names that differ only in
    // punctuation come out the same: "a-b" and "a.b" both give "a_b".
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::vector<std::string> ditwell_environment(const std::vector<std::string>& extra) {
    // Once started, the program's own stderr is the null device, and its
    // failures end with status 1: a sanitizer's finding in the sanitizer
    // build must stand out by a status of its own. Leaks of the audio
    // libraries' own are not the program's.
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=dumb",
                                    "SDL_AUDIODRIVER=dummy", "LC_ALL=C",
                                    "ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=exitcode=86",
                                    std::string("LSAN_OPTIONS=suppressions=") + paths::leak_suppressions};
    for (const std::string& setting : extra) {
        // The name keeps its "=", so that "TERM=xterm" replaces "TERM=dumb" but would leave a
        // "TERMINFO=..." alone. Each setting must therefore contain "=": without one the name is
        // empty and matches every entry.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(env, [&](const std::string& s) { return s.starts_with(name); });
        env.push_back(setting);
    }
    return env;
}

Launch ditwell_launch(const fs::path& workdir, bool on_terminal,
                      const std::vector<std::string>& extra_env, const Build& build) {
    Launch launch;
    // An empty runner leaves the program itself as the first argument; otherwise it follows the
    // runner's options.
    launch.argv = build.runner;
    launch.argv.push_back(build.program);
    if (build.under_wine) {
        share_wine_prefix();
        std::vector<std::string> env = wine_settings();
        // The caller's settings go last, because the last setting of a name wins.
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        launch.env = ditwell_environment(env);
    } else {
        launch.env = ditwell_environment(extra_env);
    }
    launch.workdir = workdir;
    launch.on_terminal = on_terminal;
    return launch;
}

std::string through_pipes(const Build& build, std::string_view text) {
    // The same line ends as a terminal's.
    return build.crlf ? on_terminal(text) : std::string(text);
}

std::string with_whole_clip_paths(const Build& build, const fs::path& workdir, std::string_view text) {
    constexpr std::string_view CLIPS = "assets/fx/";
    std::string result;
    for (size_t at; (at = text.find(CLIPS)) != std::string_view::npos;) {
        result += text.substr(0, at);
        // A path ends at a colon, a blank or a line end. In the workdir /tmp/w, "assets/fx/a.mp3:
        // bad" becomes "/tmp/w/assets/fx/a.mp3: bad", and under Wine "Z:\tmp\w\assets\fx\a.mp3:
        // bad".
        size_t end = text.find_first_of(": \r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string whole = (workdir / text.substr(at, end - at)).string();
        if (build.under_wine) {
            std::replace(whole.begin(), whole.end(), '/', '\\');
            whole = "Z:" + whole;
        }
        result += whole;
        // Only the unread rest is searched again; the whole path just written contains
        // "assets/fx/" too and must not be expanded twice.
        text.remove_prefix(end);
    }
    return result + std::string(text);
}

TempFolder make_ditwell_workdir() {
    TempFolder workdir("ditwell-test-");
    fs::create_directories(workdir.path() / "assets/fx");
    for (const char* clip : {"short_beep.mp3", "long_beep.mp3"})
        fs::copy_file(fs::path(paths::assets) / clip, workdir.path() / "assets/fx" / clip);
    return workdir;
}

}  // namespace harness
