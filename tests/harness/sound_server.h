// What the audio tests and benchmarks ask of a sound server of their own,
// whichever it is: settings that send a client to it, whether a program's
// stream is being played, and a recording of what its one sink plays.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

class SoundServer {
public:
    // Rate of the sink, and of recordings of it. It is the rate ditwell asks
    // for, so its beeps reach the sink without resampling.
    static constexpr int RATE = 44100;

    virtual ~SoundServer() = default;

    // For reports: "PulseAudio", "PipeWire".
    virtual std::string name() const = 0;

    // Settings that send a client to this server and to no other, and keep
    // it from reading or writing the user's sound settings.
    virtual const std::vector<std::string>& client_env() const = 0;

    // Connects the output streams of process `pid` to the sink, as a
    // desktop's session manager does. Nothing to do for a server that
    // connects new streams itself.
    virtual void connect(pid_t /*pid*/) const {}

    // True when process `pid` has a stream that the sink is playing; it is
    // connected first where that is needed.
    virtual bool playing(pid_t pid) const = 0;

    // The server's messages so far.
    virtual std::string log() const = 0;

    // Its private folder, removed with it.
    virtual const std::filesystem::path& folder() const = 0;

    // Starts a recorder of the sink: mono signed 16-bit samples at RATE
    // into `samples`, its messages into `messages`. Used by Recording.
    virtual harness::Child start_recorder(const std::filesystem::path& samples,
                                          const std::filesystem::path& messages) const = 0;
};

// Reads `program`'s output until `text` occurs at or after byte `from`, as
// harness::read_until does, connecting its streams meanwhile: a program may
// write nothing until its audio output is open, and through PipeWire's
// PulseAudio protocol that waits for its stream to be linked.
harness::Awaited read_until_connected(const SoundServer& server, harness::Child& program,
                                      std::string_view text, size_t from,
                                      Clock::time_point deadline);

class Recording;

// Waits for process `pid`'s stream to be playing, then for the sink to have
// mixed without a break for a second since, and a little more: a server can
// take over a second to serve a new stream, and a line typed in that time
// is played bunched up or late. Returns what went wrong, or nothing.
std::string wait_until_playing(const SoundServer& server, const Recording& recording, pid_t pid);

// A recording of what the server's sink plays, in a file in its folder.
class Recording {
public:
    explicit Recording(const SoundServer& server);
    ~Recording();  // stops the recorder if stop() was not called
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Samples written so far.
    size_t samples() const;

    // Waits until samples have come in without a break, at about the pace
    // of real time, for `span`. The sink only produces samples while it
    // mixes, so this shows that the server is serving its streams. Returns
    // false if that has not happened within `limit`.
    bool wait_steady(std::chrono::milliseconds span, std::chrono::milliseconds limit) const;

    // Waits until `span` more of sound has been recorded: what a line's last
    // beep leaves in the server's buffers once its prompt is back. False if
    // that has not come within `limit`.
    bool record_more(std::chrono::milliseconds span,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // Everything recorded so far, while the recorder goes on.
    std::vector<int16_t> contents() const;

    // Stops the recorder and returns everything it recorded.
    std::vector<int16_t> stop();

    // The recorder's messages so far.
    std::string errors() const;

private:
    std::filesystem::path file_;
    std::filesystem::path error_file_;
    harness::Child recorder_;
};
