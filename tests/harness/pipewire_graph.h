// A private PipeWire graph with one null sink, serving native PipeWire
// clients and PulseAudio clients (through its own PulseAudio protocol
// module): real audio output for tests and benchmarks, on machines with no
// sound card, session manager, session bus or login session, run as root.
// The graph's configuration is tests/harness/pipewire.conf. Its client
// settings serve native clients and PulseAudio clients alike, so that
// SDL_AUDIODRIVER picks the way in.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "server_daemon.h"

class PipeWireGraph : public ServerDaemon {
public:
    static constexpr char SINK[] = "ditwell_null";

    // Starts the daemon in a fresh temporary folder and returns once the
    // sink's ports are there and PulseAudio clients can connect. Throws
    // std::runtime_error, with the daemon's log, if that does not happen.
    PipeWireGraph();

    std::string name() const override { return "PipeWire"; }

    // Runs pw-link, pw-dump or another PipeWire tool against this graph;
    // returns what it printed. Throws if it fails or hangs.
    std::string tool(const std::string& name, const std::vector<std::string>& args) const;

    // Links each output port of process `pid` that is not linked yet to the
    // sink's playback port of the same channel: the graph has no session
    // manager to do it.
    void connect(pid_t pid) const override;

    // True when process `pid` has an output stream, connected as above, that
    // is running.
    bool playing(pid_t pid) const override;

    // pw-record, linked to the sink's left monitor port (the beeps are the
    // same in both channels; two links into one port would add them up).
    harness::Child start_recorder(const std::filesystem::path& samples,
                                  const std::filesystem::path& messages) const override;

private:
    std::vector<std::string> tool_env_;
};
