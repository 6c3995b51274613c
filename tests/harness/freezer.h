// Stands in for a machine that now and then runs no program at all for a
// while, as a virtual machine whose host is busy does: a thread at real-time
// priority stops a sound server and its client together (SIGSTOP, by their
// process ids) for a set time, again and again, and continues them.
// Between freezes it wakes every millisecond, which shows how long the
// machine itself stalled on its own.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace harness {

struct Freezes {
    int count = 0;
    double longest_ms = 0;     // the longest freeze as it really lasted, its overrun included
    double machine_stall_ms = 0;  // the longest the thread woke late between freezes
    bool real_time = false;    // whether the thread got SCHED_FIFO
};

class Freezer {
public:
    // Freezes `pids` for `length` at a time, the starts `every_min` to
    // `every_max` apart (a fixed pseudo-random sequence, so that freezes
    // fall at every point of the audio's cycle, and the same from run to run).
    Freezer(std::vector<pid_t> pids, std::chrono::milliseconds length,
            std::chrono::milliseconds every_min = std::chrono::milliseconds(300),
            std::chrono::milliseconds every_max = std::chrono::milliseconds(500));
    ~Freezer();  // stops, leaving every process running
    Freezer(const Freezer&) = delete;
    Freezer& operator=(const Freezer&) = delete;

    // Stops freezing and tells how it went.
    Freezes stop();

private:
    void run();

    std::vector<pid_t> pids_;
    std::chrono::milliseconds length_, every_min_, every_max_;
    std::atomic<bool> done_{false};
    Freezes freezes_;
    std::thread thread_;
};

}  // namespace harness
