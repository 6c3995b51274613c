/*
 * Finds and launches the programs that the sound servers need, and reads what they write.
 * tool_launch() sets the common launch settings; run_tool() uses it for commands that end by
 * themselves, while long-running ones go through start_server_process(), which can also note their
 * process ids.
 */
#include "server_tools.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace harness {

fs::path find_program(const std::string& name, const std::string& packages) {
    const char* path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry, as in "/bin::/usr/bin", means the current folder.
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error(name + " is not installed (Debian packages " + packages + ")");
}

Launch tool_launch(std::vector<std::string> argv, std::vector<std::string> env) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.env = std::move(env);
    launch.input = Stdio::null_device();
    launch.die_with_parent = true;
    launch.default_sigpipe = true;
    return launch;
}

Child start_server_process(const Launch& launch) {
    Child child = spawn(launch);
    if (const char* list = getenv("DITWELL_SERVER_PIDS"); list != nullptr && *list != '\0') {
        std::ofstream out(list, std::ios::app);
        out << child.pid << ' ' << fs::path(launch.argv.at(0)).filename().string() << '\n';
    }
    return child;
}

std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const Ran ran = run(tool_launch(argv, env), "", 10s);
    const std::string name = fs::path(argv.at(0)).filename().string();
    // Tested first, so that a tool ended at the 10 s limit is reported as hung and not as failed
    // with some exit code.
    if (ran.exit.stopped) throw std::runtime_error(name + " hung:\n" + ran.out + ran.err);
    if (ran.exit.exit_code != 0) throw std::runtime_error(name + " failed:\n" + ran.out + ran.err);
    return ran.out;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, not an exception, so a log can be asked
    // for before it exists.
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string tail(const std::string& text, size_t size) {
    // With the default size, a text of 10000 bytes gives its last 6000 after a "..." line.
    return text.size() <= size ? text : "...\n" + text.substr(text.size() - size);
}

}  // namespace harness
