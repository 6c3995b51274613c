#include "pulse_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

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

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `argv` with exactly `env`, standard input from /dev/null and its
// output into the given descriptors. The child is sent SIGTERM if this
// process dies first, so that a crashed or killed test run does not leave a
// daemon behind that never exits on its own.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int out_fd, int err_fd) {
    const std::vector<char*> args = c_strings(argv);
    const std::vector<char*> envp = c_strings(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(125);
        // The test ignores SIGPIPE for its own sake; the tools expect the default.
        signal(SIGPIPE, SIG_DFL);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int open_output(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string());
    return fd;
}

// Ends a child that this process started, by its id: politely first, so
// parec can write out what it holds, then for good.
void stop_process(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto give_up = SteadyClock::now() + 5s;
    int status = 0;
    while (SteadyClock::now() < give_up) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string tail(const std::string& text, size_t size = 6000) {
    return text.size() <= size ? text : "...\n" + text.substr(text.size() - size);
}

std::atomic<int> recordings_made{0};

}  // namespace

PulseServer::PulseServer() {
    char name[] = "/tmp/ditwell-pulse-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = name;
    const fs::path runtime = folder_ / "runtime";
    const fs::path home = folder_ / "home";
    fs::create_directories(runtime);
    fs::create_directories(home / ".config");
    fs::create_directories(folder_ / "state");
    // libpulse refuses a runtime folder that others may enter.
    chmod(runtime.c_str(), 0700);
    // Both sides get a configuration file of their own, so nothing in
    // /etc/pulse or the user's folder changes how this daemon behaves, and
    // no client ever starts a daemon of the usual kind by itself.
    const fs::path daemon_conf = folder_ / "daemon.conf";
    const fs::path client_conf = folder_ / "client.conf";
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
        "PULSE_STATE_PATH=" + (folder_ / "state").string(),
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
    const int log_fd = open_output(folder_ / "daemon.log");
    pid_ = spawn(command_, daemon_env, log_fd, log_fd);
    close(log_fd);

    // It answers once the sink is there; until then pactl cannot connect.
    const auto give_up = SteadyClock::now() + 20s;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            const std::string why = "pulseaudio ended at start-up:\n" + tail(log());
            fs::remove_all(folder_);
            throw std::runtime_error(why);
        }
        if (fs::exists(socket)) {
            try {
                if (pactl({"list", "short", "sinks"}).find(SINK) != std::string::npos) return;
            } catch (const std::runtime_error&) {
                // Not listening yet.
            }
        }
        if (SteadyClock::now() > give_up) {
            const std::string why = "pulseaudio did not answer within 20 s:\n" + tail(log());
            stop_process(pid_);
            fs::remove_all(folder_);
            throw std::runtime_error(why);
        }
        std::this_thread::sleep_for(50ms);
    }
}

PulseServer::~PulseServer() {
    stop_process(pid_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PulseServer::log() const { return read_text(folder_ / "daemon.log"); }

std::string PulseServer::pactl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {find_program("pactl").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    env.insert(env.end(), client_env_.begin(), client_env_.end());
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = spawn(argv, env, pipe_fds[1], pipe_fds[1]);
    close(pipe_fds[1]);
    std::string out;
    const auto give_up = SteadyClock::now() + 10s;
    bool open = true;
    while (open && SteadyClock::now() < give_up) {
        pollfd watched{pipe_fds[0], POLLIN, 0};
        if (poll(&watched, 1, 100) <= 0) continue;
        char chunk[8192];
        const ssize_t got = read(pipe_fds[0], chunk, sizeof chunk);
        if (got > 0) out.append(chunk, static_cast<size_t>(got));
        open = got > 0 || (got < 0 && errno == EINTR);
    }
    close(pipe_fds[0]);
    if (open) {
        stop_process(pid);
        throw std::runtime_error("pactl hung:\n" + out);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("pactl failed:\n" + out);
    return out;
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
    const int out_fd = open_output(file_);
    const int err_fd = open_output(error_file_);
    pid_ = spawn(argv, env, out_fd, err_fd);
    close(out_fd);
    close(err_fd);
}

Recording::~Recording() { stop_process(pid_); }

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
    const auto started = SteadyClock::now();
    auto run_since = started, last_growth = started;
    size_t run_start = samples(), seen = run_start;
    while (SteadyClock::now() - started < limit) {
        std::this_thread::sleep_for(10ms);
        const auto now = SteadyClock::now();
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
    stop_process(pid_);
    pid_ = -1;
    return contents();
}

std::string Recording::errors() const { return read_text(error_file_); }
