// The machine's monotonic clock in nanoseconds, as the threads that freeze
// the machine or watch it stall read it: a plain count, cheap to compare
// from a real-time thread.
#pragma once

#include <time.h>

#include <cstdint>

namespace harness {

using Nanos = std::int64_t;
inline constexpr Nanos MS = 1'000'000;

inline Nanos monotonic_now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Nanos{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace harness
