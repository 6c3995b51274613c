// Watches how late a thread wakes, once a millisecond, while a test runs:
// how long the machine, busy with other work or stalled itself, kept a
// thread waiting that asked to run. A timing test whose figures are off
// while this was long cannot tell the program's lateness from the machine's.
#pragma once

#include <atomic>
#include <thread>

namespace harness {

class StallWatch {
public:
    // At real-time priority (where allowed) it sees the machine itself
    // stall; at the ordinary priority the program's threads have, it also
    // sees them kept waiting by other work.
    enum class Priority { real_time, ordinary };

    explicit StallWatch(Priority priority);
    ~StallWatch();  // stops
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Stops watching and returns the longest it woke late, in ms.
    double stop();

private:
    std::atomic<bool> done_{false};
    double longest_ms_ = 0;
    std::thread thread_;
};

}  // namespace harness
