#include "pulse_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

namespace {

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The tools are looked up once, on the test's own PATH, so that a missing
// package is named in the failure rather than showing up as an exec error.
fs::path find_program(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error(name + " is not installed (Debian packages pulseaudio and "
                             "pulseaudio-utils provide the daemon, pactl and parec)");
}

// The daemon and its tools: no input, the default SIGPIPE they expect, and
// SIGTERM if this process dies first, so that a crashed or killed test run
// does not leave a daemon behind that never exits on its own.
Launch tool_launch(std::vector<std::string> argv, std::vector<std::string> env) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.env = std::move(env);
    launch.input = Stdio::null_device();
    launch.die_with_parent = true;
    launch.default_sigpipe = true;
    return launch;
}

// Ends a tool politely first, so parec can write out what it holds.
constexpr auto GRACE = 5s;

std::string tail(const std::string& text, size_t size = 6000) {
    return text.size() <= size ? text : "...\n" + text.substr(text.size() - size);
}

std::atomic<int> recordings_made{0};

}  // namespace

PulseServer::PulseServer() : folder_("ditwell-pulse-") {
    const fs::path runtime = folder() / "runtime";
    const fs::path home = folder() / "home";
    fs::create_directories(runtime);
    fs::create_directories(home / ".config");
    fs::create_directories(folder() / "state");
    // libpulse refuses a runtime folder that others may enter.
    chmod(runtime.c_str(), 0700);
    // Both sides get a configuration file of their own, so nothing in
    // /etc/pulse or the user's folder changes how this daemon behaves, and
    // no client ever starts a daemon of the usual kind by itself.
    const fs::path daemon_conf = folder() / "daemon.conf";
    const fs::path client_conf = folder() / "client.conf";
    write_text(daemon_conf, "; Built-in defaults; the command line sets the rest.\n");
    write_text(client_conf, "autospawn = no\n");
    const fs::path socket = runtime / "native";

    const std::vector<std::string> private_folders = {
        "HOME=" + home.string(),
        "XDG_RUNTIME_DIR=" + runtime.string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
    };
    std::vector<std::string> daemon_env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LC_ALL=C",
        "PULSE_RUNTIME_PATH=" + runtime.string(),
        "PULSE_STATE_PATH=" + (folder() / "state").string(),
        "PULSE_CONFIG=" + daemon_conf.string(),
    };
    daemon_env.insert(daemon_env.end(), private_folders.begin(), private_folders.end());
    client_env_ = {
        "PULSE_SERVER=unix:" + socket.string(),
        "PULSE_CLIENTCONFIG=" + client_conf.string(),
    };
    client_env_.insert(client_env_.end(), private_folders.begin(), private_folders.end());

    // -n skips default.pa, which would look for sound cards and a session
    // bus; the two modules loaded instead are all the daemon needs. As root
    // it warns that it is meant to run as a user, and runs. It stays in the
    // foreground so the id we fork is the daemon's, keeps no pid file (the
    // folder is ours alone) and never exits by itself: the test ends it.
    // Real-time and raised priorities are off: they need privileges that a
    // container may lack, and the test must hold without them.
    command_ = {
        find_program("pulseaudio").string(),
        "-n",
        "--daemonize=no",
        "--system=false",
        "--use-pid-file=false",
        "--exit-idle-time=-1",
        "--disallow-exit",
        "--realtime=false",
        "--high-priority=false",
        "--log-target=stderr",
        "--log-level=info",
        "-L",
        "module-null-sink sink_name=" + std::string(SINK) + " rate=" + std::to_string(RATE) +
            " channels=2",
        "-L",
        "module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1",
    };
    Launch launch = tool_launch(command_, daemon_env);
    launch.output = launch.errors = Stdio::to_file(folder() / "daemon.log");
    daemon_ = spawn(launch);

    // It answers once the sink is there; until then pactl cannot connect.
    // Leaving by an exception stops the daemon and removes the folder.
    const auto give_up = Clock::now() + 20s;
    for (;;) {
        if (reap_within(daemon_, 0ms))
            throw std::runtime_error("pulseaudio ended at start-up:\n" + tail(log()));
        if (fs::exists(socket)) {
            try {
                if (pactl({"list", "short", "sinks"}).find(SINK) != std::string::npos) return;
            } catch (const std::runtime_error&) {
                // Not listening yet.
            }
        }
        if (Clock::now() > give_up)
            throw std::runtime_error("pulseaudio did not answer within 20 s:\n" + tail(log()));
        std::this_thread::sleep_for(50ms);
    }
}

PulseServer::~PulseServer() { stop(daemon_, GRACE); }

std::string PulseServer::log() const { return read_text(folder() / "daemon.log"); }

std::string PulseServer::pactl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {find_program("pactl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    env.insert(env.end(), client_env_.begin(), client_env_.end());
    const Ran ran = run(tool_launch(argv, env), "", 10s);
    if (ran.exit.stopped) throw std::runtime_error("pactl hung:\n" + ran.out + ran.err);
    if (ran.exit.exit_code != 0) throw std::runtime_error("pactl failed:\n" + ran.out + ran.err);
    return ran.out;
}

bool PulseServer::playing(pid_t pid) const {
    const std::string inputs = pactl({"list", "sink-inputs"});
    const std::string owner = "application.process.id = \"" + std::to_string(pid) + "\"";
    bool uncorked = false;
    for (size_t at = inputs.find("Sink Input #"); at != std::string::npos;) {
        const size_t next = inputs.find("Sink Input #", at + 1);
        const std::string block = inputs.substr(at, next == std::string::npos ? next : next - at);
        if (block.find(owner) != std::string::npos && block.find("Corked: no") != std::string::npos)
            uncorked = true;
        at = next;
    }
    if (!uncorked) return false;
    std::istringstream sinks(pactl({"list", "short", "sinks"}));
    for (std::string line; std::getline(sinks, line);)
        if (line.find(SINK) != std::string::npos && line.find("RUNNING") != std::string::npos)
            return true;
    return false;
}

Recording::Recording(const PulseServer& server) {
    const int number = recordings_made++;
    file_ = server.folder() / ("monitor-" + std::to_string(number) + ".raw");
    error_file_ = server.folder() / ("parec-" + std::to_string(number) + ".log");
    // A short fragment makes parec hand over samples every 20 ms rather than
    // in the default two-second lumps, so the file shows when the sink
    // stops mixing. It does not affect where a sample lands in the file.
    const std::vector<std::string> argv = {
        find_program("parec").string(),
        "--device=" + std::string(PulseServer::SINK) + ".monitor",
        "--raw",
        "--format=s16le",
        "--rate=" + std::to_string(PulseServer::RATE),
        "--channels=1",
        "--latency-msec=20",
    };
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    env.insert(env.end(), server.client_env().begin(), server.client_env().end());
    Launch launch = tool_launch(argv, env);
    launch.output = Stdio::to_file(file_);
    launch.errors = Stdio::to_file(error_file_);
    parec_ = spawn(launch);
}

Recording::~Recording() { harness::stop(parec_, GRACE); }

size_t Recording::samples() const {
    std::error_code error;
    const auto size = fs::file_size(file_, error);
    return error ? 0 : size / sizeof(int16_t);
}

bool Recording::wait_steady(std::chrono::milliseconds span, std::chrono::milliseconds limit) const {
    // parec hands over a fragment every 20 ms or so; a pause ten times that
    // long means the daemon has stopped mixing, and the count starts again.
    constexpr auto PAUSE = 200ms;
    const auto wanted = static_cast<size_t>(0.8 * PulseServer::RATE *
                                            std::chrono::duration<double>(span).count());
    const auto started = Clock::now();
    auto run_since = started, last_growth = started;
    size_t run_start = samples(), seen = run_start;
    while (Clock::now() - started < limit) {
        std::this_thread::sleep_for(10ms);
        const auto now = Clock::now();
        const size_t count = samples();
        if (count > seen) {
            seen = count;
            last_growth = now;
        } else if (now - last_growth > PAUSE) {
            run_since = now;
            run_start = count;
        }
        if (now - run_since >= span && count - run_start >= wanted) return true;
    }
    return false;
}

std::vector<int16_t> Recording::contents() const {
    // parec may be part-way through writing a sample; that half is left out.
    const std::string bytes = read_text(file_);
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

std::vector<int16_t> Recording::stop() {
    harness::stop(parec_, GRACE);
    return contents();
}

std::string Recording::errors() const { return read_text(error_file_); }
