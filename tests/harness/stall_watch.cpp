/*
 * A thread sleeps to one tick after another and keeps the longest delay, in milliseconds, by which
 * it woke late; stop() ends it and returns that delay.
 */
#include "stall_watch.h"

#include "monotonic_clock.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace harness {

StallWatch::StallWatch(Priority priority) {
    thread_ = std::thread([this, priority] {
        if (priority == Priority::real_time) {
            const sched_param param{sched_get_priority_max(SCHED_FIFO)};
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        }
        for (Nanos tick = monotonic_now() + MS; !done_; tick += MS) {
            const timespec t{static_cast<time_t>(tick / 1'000'000'000), static_cast<long>(tick % 1'000'000'000)};
            // A signal can end the sleep early; the target is an absolute time, so sleeping again
            // does not shift it.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
            }
            const Nanos woke = monotonic_now();
            longest_ms_ = std::max(longest_ms_, static_cast<double>(woke - tick) / MS);
            tick = std::max(tick, woke - MS);  // one late wake counted once, not as many missed ticks
        }
    });
}

StallWatch::~StallWatch() { stop(); }

double StallWatch::stop() {
    done_ = true;
    // After the join the thread no longer writes longest_ms_, so it can be read; a second call
    // just returns the value again.
    if (thread_.joinable()) thread_.join();
    return longest_ms_;
}

}  // namespace harness
