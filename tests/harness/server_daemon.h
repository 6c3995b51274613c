// What the sound servers of the tests have in common: a daemon in a
// temporary folder of its own, with its messages in daemon.log there, and
// settings for its clients. The daemon is stopped by its process id before
// the folder goes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process.h"
#include "sound_server.h"
#include "temp_folder.h"

class ServerDaemon : public SoundServer {
public:
    ~ServerDaemon() override;
    ServerDaemon(const ServerDaemon&) = delete;
    ServerDaemon& operator=(const ServerDaemon&) = delete;

    const std::vector<std::string>& client_env() const override { return client_env_; }
    std::string log() const override;
    const std::filesystem::path& folder() const override { return folder_.path(); }

    // The daemon's process id, for tests that kill or stop it.
    pid_t pid() const { return daemon_.pid; }

protected:
    // Makes the folder, with a runtime folder and a home in it.
    explicit ServerDaemon(const std::string& folder_prefix);

    std::filesystem::path runtime() const { return folder() / "runtime"; }

    // HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME in the folder, for the daemon
    // and its clients alike: nothing the user has set up is read or changed.
    std::vector<std::string> private_folders() const;

    // Starts `command` and returns once `answers()` is true; it may also
    // throw std::runtime_error for "not yet". Throws std::runtime_error,
    // with the daemon's log, if the daemon ends first or does not answer
    // within 20 s; the daemon is stopped then.
    void start(std::vector<std::string> command, std::vector<std::string> env,
               const std::function<bool()>& answers);

    std::vector<std::string> client_env_;

private:
    harness::TempFolder folder_;  // declared first, so it goes after the daemon
    harness::Child daemon_;
};
