// A private PulseAudio daemon with one null sink: real audio output for
// tests and benchmarks, on machines with no sound card, no session bus and
// no login session, run as root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "server_daemon.h"

class PulseServer : public ServerDaemon {
public:
    static constexpr char SINK[] = "ditwell_null";

    // Starts the daemon in a fresh temporary folder and returns once it
    // answers. Throws std::runtime_error, with the daemon's log, if it does
    // not.
    PulseServer();

    std::string name() const override { return "PulseAudio"; }

    // Runs pactl against this daemon; returns what it printed. Throws if it
    // fails or hangs.
    std::string pactl(const std::vector<std::string>& args) const;

    // True when process `pid` has an uncorked stream on the sink and the
    // sink is running.
    bool playing(pid_t pid) const override;

    // parec on the sink's monitor.
    harness::Child start_recorder(const std::filesystem::path& samples,
                                  const std::filesystem::path& messages) const override;
};
