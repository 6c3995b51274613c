#include "pulse_server.h"

#include <sstream>
#include <stdexcept>
#include <thread>

#include "server_tools.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

namespace {

const char PACKAGES[] = "pulseaudio and pulseaudio-utils provide the daemon, pactl and parec";

}  // namespace

PulseServer::PulseServer() : ServerDaemon("ditwell-pulse-") {
    fs::create_directories(folder() / "state");
    // Both sides get a configuration file of their own, so nothing in
    // /etc/pulse or the user's folder changes how this daemon behaves, and
    // no client ever starts a daemon of the usual kind by itself.
    const fs::path daemon_conf = folder() / "daemon.conf";
    const fs::path client_conf = folder() / "client.conf";
    write_text(daemon_conf, "; Built-in defaults; the command line sets the rest.\n");
    write_text(client_conf, "autospawn = no\n");
    // ALSA programs of this daemon's clients reach it through ALSA's
    // PulseAudio plugin, as on a desktop that runs PulseAudio.
    write_text(folder() / "home" / ".asoundrc", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    const fs::path socket = runtime() / "native";

    const std::vector<std::string> folders = private_folders();
    std::vector<std::string> daemon_env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "LC_ALL=C",
        "PULSE_RUNTIME_PATH=" + runtime().string(),
        "PULSE_STATE_PATH=" + (folder() / "state").string(),
        "PULSE_CONFIG=" + daemon_conf.string(),
    };
    daemon_env.insert(daemon_env.end(), folders.begin(), folders.end());
    client_env_ = {
        "PULSE_SERVER=unix:" + socket.string(),
        "PULSE_CLIENTCONFIG=" + client_conf.string(),
    };
    client_env_.insert(client_env_.end(), folders.begin(), folders.end());

    // -n skips default.pa, which would look for sound cards and a session
    // bus; the two modules loaded instead are all the daemon needs. As root
    // it warns that it is meant to run as a user, and runs. It stays in the
    // foreground so the id we fork is the daemon's, keeps no pid file (the
    // folder is ours alone) and never exits by itself: the test ends it.
    // Real-time and raised priorities are off: they need privileges that a
    // container may lack, and the test must hold without them.
    std::vector<std::string> command = {
        find_program("pulseaudio", PACKAGES).string(),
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
    // It answers once the sink is there; until then pactl cannot connect.
    start(std::move(command), std::move(daemon_env), [&] {
        return fs::exists(socket) &&
               pactl({"list", "short", "sinks"}).find(SINK) != std::string::npos;
    });
}

std::string PulseServer::pactl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {find_program("pactl", PACKAGES).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    env.insert(env.end(), client_env_.begin(), client_env_.end());
    return run_tool(argv, env);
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

Child PulseServer::start_recorder(const fs::path& samples, const fs::path& messages) const {
    // A short fragment makes parec hand over samples every 20 ms rather than
    // in the default two-second lumps, so the file shows when the sink
    // stops mixing. It does not affect where a sample lands in the file.
    const std::vector<std::string> argv = {
        find_program("parec", PACKAGES).string(),
        "--device=" + std::string(SINK) + ".monitor",
        "--raw",
        "--format=s16le",
        "--rate=" + std::to_string(RATE),
        "--channels=1",
        "--latency-msec=20",
    };
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    env.insert(env.end(), client_env_.begin(), client_env_.end());
    Launch launch = tool_launch(argv, env);
    launch.output = Stdio::to_file(samples);
    launch.errors = Stdio::to_file(messages);
    return start_server_process(launch);
}
