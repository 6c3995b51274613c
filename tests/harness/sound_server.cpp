/*
 * Records what a server's sink plays and judges from the growth of that recording whether the sink
 * is mixing. A Recording starts the server's recorder in its constructor, and the waiting methods
 * poll the size of the file it writes. wait_until_playing() joins two views: first the server must
 * report the stream as playing, then the recording must grow steadily.
 */
#include "sound_server.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "server_tools.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::atomic<int> recordings_made{0};

}  // namespace

harness::Awaited read_until_connected(const SoundServer& server, harness::Child& program,
                                      std::string_view text, size_t from,
                                      Clock::time_point deadline) {
    for (;;) {
        // Reads in slices of at most 100 ms, so that connect() gets a turn between them while the
        // text has not come.
        const auto awaited =
            harness::read_until(program, text, from, std::min(deadline, Clock::now() + 100ms));
        if (awaited != harness::Awaited::timed_out || Clock::now() >= deadline) return awaited;
        server.connect(program.pid);
    }
}

std::string wait_until_playing(const SoundServer& server, const Recording& recording, pid_t pid) {
    const auto give_up = Clock::now() + 30s;
    while (!server.playing(pid)) {
        if (Clock::now() > give_up) return "the program's stream never started playing";
        std::this_thread::sleep_for(20ms);
    }
    if (!recording.wait_steady(1s, 30s)) return "the sink stalled after the program connected";
    std::this_thread::sleep_for(300ms);
    return {};
}

Recording::Recording(const SoundServer& server) {
    const int number = recordings_made++;
    file_ = server.folder() / ("monitor-" + std::to_string(number) + ".raw");
    error_file_ = server.folder() / ("recorder-" + std::to_string(number) + ".log");
    recorder_ = server.start_recorder(file_, error_file_);
}

Recording::~Recording() { harness::stop(recorder_, harness::GRACE); }

size_t Recording::samples() const {
    std::error_code error;
    const auto size = fs::file_size(file_, error);
    // No file yet counts as no samples, and a half-written sample is rounded off: 5 bytes are 2
    // samples.
    return error ? 0 : size / sizeof(int16_t);
}

bool Recording::record_more(std::chrono::milliseconds span, std::chrono::milliseconds limit) const {
    // A span of 250 ms asks for 44100 * 250 / 1000 = 11025 samples beyond those already there.
    const size_t enough = samples() + static_cast<size_t>(SoundServer::RATE * span.count() / 1000);
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (samples() < enough) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool Recording::wait_steady(std::chrono::milliseconds span, std::chrono::milliseconds limit) const {
    // The recorders hand over samples every 20-50 ms; a pause several times
    // that long means the server has stopped mixing, and the count starts
    // again.
    constexpr auto PAUSE = 200ms;
    // The 0.8 leaves room for samples that arrive in lumps: a span of 1 s wants 35280 samples of
    // the nominal 44100.
    const auto wanted = static_cast<size_t>(0.8 * SoundServer::RATE *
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
            // Repeated at each poll while the pause lasts, so the new run starts close to when
            // samples return.
            run_since = now;
            run_start = count;
        }
        // Time alone would accept a slow trickle, and the count alone a burst of buffered samples.
        if (now - run_since >= span && count - run_start >= wanted) return true;
    }
    return false;
}

std::vector<int16_t> Recording::contents() const {
    // The recorder may be part-way through writing a sample; that half is
    // left out.
    const std::string bytes = harness::read_text(file_);
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

std::vector<int16_t> Recording::stop() {
    // The recorder must end before the file is read, so that samples it still holds are written
    // out.
    harness::stop(recorder_, harness::GRACE);
    return contents();
}

std::string Recording::errors() const { return harness::read_text(error_file_); }
