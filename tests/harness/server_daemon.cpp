/*
 * Makes a private folder for a daemon, starts it with its output going to a log there, and polls
 * until it answers. A derived class such as PulseServer builds its environment from
 * private_folders(), fills client_env_ and then calls start(), whose probe may need those client
 * settings. The destructor stops the daemon while its folder still exists.
 */
#include "server_daemon.h"

#include <stdexcept>
#include <thread>

#include "server_tools.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace harness;

ServerDaemon::ServerDaemon(const std::string& folder_prefix) : folder_(folder_prefix) {
    fs::create_directories(runtime());
    fs::create_directories(folder() / "home" / ".config");
    // Clients refuse a runtime folder that others may enter.
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
}

ServerDaemon::~ServerDaemon() { stop(daemon_, GRACE); }

std::vector<std::string> ServerDaemon::private_folders() const {
    return {
        "HOME=" + (folder() / "home").string(),
        "XDG_RUNTIME_DIR=" + runtime().string(),
        "XDG_CONFIG_HOME=" + (folder() / "home" / ".config").string(),
    };
}

void ServerDaemon::start(std::vector<std::string> command, std::vector<std::string> env,
                         const std::function<bool()>& answers) {
    const std::string name = fs::path(command.at(0)).filename().string();
    Launch launch = tool_launch(command, std::move(env));
    launch.output = launch.errors = Stdio::to_file(folder() / "daemon.log");
    daemon_ = start_server_process(launch);
    const auto give_up = Clock::now() + 20s;
    for (;;) {
        // Checked before each probe, so a daemon that dies on a bad option is reported with its
        // log at once instead of after 20 s.
        if (reap_within(daemon_, 0ms))
            throw std::runtime_error(name + " ended at start-up:\n" + tail(log()));
        try {
            if (answers()) return;
        } catch (const std::runtime_error&) {
            // Not listening yet.
        }
        // Tested only after a probe has failed, so a slow probe can stretch the wait past 20 s.
        if (Clock::now() > give_up) {
            stop(daemon_, GRACE);
            throw std::runtime_error(name + " did not answer within 20 s:\n" + tail(log()));
        }
        std::this_thread::sleep_for(50ms);
    }
}

std::string ServerDaemon::log() const { return read_text(folder() / "daemon.log"); }
