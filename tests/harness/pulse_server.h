// A private PulseAudio daemon with one null sink, and a recording of what
// that sink plays: real audio output for tests and benchmarks, on machines
// with no sound card, no session bus and no login session, run as root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "temp_folder.h"

class PulseServer {
public:
    // Rate of the null sink, and of recordings of it. It is the rate ditwell
    // asks for, so its beeps reach the sink without resampling.
    static constexpr int RATE = 44100;
    static constexpr char SINK[] = "ditwell_null";

    // Starts the daemon in a fresh temporary folder and returns once it
    // answers. Throws std::runtime_error, with the daemon's log, if it does
    // not.
    PulseServer();
    // Stops the daemon (by the process id it was started with) and removes
    // its folder.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Settings that send a client to this daemon and to no other, and keep
    // it from reading or writing the user's sound settings.
    const std::vector<std::string>& client_env() const { return client_env_; }

    // Runs pactl against this daemon; returns what it printed. Throws if it
    // fails or hangs.
    std::string pactl(const std::vector<std::string>& args) const;

    // True when process `pid` has an uncorked stream on the sink and the
    // sink is running.
    bool playing(pid_t pid) const;

    // The daemon's messages so far.
    std::string log() const;

    // The command line the daemon was started with, for reports.
    const std::vector<std::string>& command() const { return command_; }

    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    harness::TempFolder folder_;  // declared first, so it goes after the daemon
    harness::Child daemon_;
    std::vector<std::string> command_;
    std::vector<std::string> client_env_;
};

// parec on the sink's monitor, writing mono signed 16-bit samples at
// PulseServer::RATE to a file in the server's folder.
class Recording {
public:
    explicit Recording(const PulseServer& server);
    ~Recording();  // stops parec if stop() was not called
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Samples written so far.
    size_t samples() const;

    // Waits until samples have come in without a break, at about the pace
    // of real time, for `span`. The sink only produces samples while it
    // mixes, so this shows that the daemon is serving its streams. Returns
    // false if that has not happened within `limit`.
    bool wait_steady(std::chrono::milliseconds span, std::chrono::milliseconds limit) const;

    // Everything recorded so far, while parec goes on.
    std::vector<int16_t> contents() const;

    // Stops parec and returns everything it recorded.
    std::vector<int16_t> stop();

    // parec's messages so far.
    std::string errors() const;

private:
    std::filesystem::path file_;
    std::filesystem::path error_file_;
    harness::Child parec_;
};
