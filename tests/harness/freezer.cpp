/*
 * A background thread alternates between one-millisecond ticks, which measure how late the machine
 * wakes it, and freezes, which stop and continue the given processes. Its results are read only
 * after it has been joined, so they need no lock.
 */
#include "freezer.h"

#include "monotonic_clock.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace harness {

namespace {

void sleep_until(Nanos when) {
    const timespec t{static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)};
    // The deadline is absolute, so a sleep cut short by a signal resumes without growing longer.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

void signal_all(const std::vector<pid_t>& pids, int signal) {
    for (pid_t pid : pids) kill(pid, signal);
}

}  // namespace

Freezer::Freezer(std::vector<pid_t> pids, std::chrono::milliseconds length,
                 std::chrono::milliseconds every_min, std::chrono::milliseconds every_max)
    : pids_(std::move(pids)), length_(length), every_min_(every_min), every_max_(every_max) {
    thread_ = std::thread([this] { run(); });
}

Freezer::~Freezer() { stop(); }

Freezes Freezer::stop() {
    // The thread looks at this flag once a tick, so a freeze under way runs to its end first. A
    // second call finds nothing to join and returns the same figures.
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return freezes_;
}

void Freezer::run() {
    // Above the server and the program, so that a freeze ends on time
    // whatever they do; as root this is allowed, elsewhere it runs as it is.
    const sched_param param{sched_get_priority_max(SCHED_FIFO)};
    freezes_.real_time = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    std::minstd_rand random(19);
    std::uniform_int_distribution<Nanos> gap(every_min_.count() * MS, every_max_.count() * MS);
    const Nanos length = length_.count() * MS;
    Nanos tick = monotonic_now();
    Nanos next_freeze = tick + gap(random);
    while (!done_) {
        // The last tick is cut short to land on the freeze's start.
        tick = std::min(tick + MS, next_freeze);
        sleep_until(tick);
        const Nanos woke = monotonic_now();
        freezes_.machine_stall_ms = std::max(freezes_.machine_stall_ms, static_cast<double>(woke - tick) / MS);
        if (tick < next_freeze) continue;
        signal_all(pids_, SIGSTOP);
        // Counted from the real waking, so a late start does not shorten the freeze.
        sleep_until(woke + length);
        signal_all(pids_, SIGCONT);
        const Nanos held = monotonic_now() - woke;
        ++freezes_.count;
        // What it ran over is in longest_ms: the freeze itself grew.
        freezes_.longest_ms = std::max(freezes_.longest_ms, static_cast<double>(held) / MS);
        // Starting afresh keeps the freeze out of machine_stall_ms. The next gap runs from here: a
        // 50 ms freeze and a 300 ms gap put starts 350 ms apart.
        tick = monotonic_now();
        next_freeze = tick + gap(random);
    }
    signal_all(pids_, SIGCONT);
}

}  // namespace harness
