#include "onset_errors.h"

#include <algorithm>
#include <cmath>

OnsetErrors onset_errors(const std::vector<double>& onsets, const std::vector<double>& ideal,
                         double threshold, const std::vector<double>& lengthened) {
    OnsetErrors r;
    const size_t n = std::min(onsets.size(), ideal.size());
    if (n == 0) return r;
    for (size_t k = 0; k < n; ++k) r.error.push_back(onsets[k] - onsets[0] - (ideal[k] - ideal[0]));
    // The smallest error from each beep to the end of the line.
    std::vector<double> lowest_from(n);
    lowest_from[n - 1] = r.error[n - 1];
    for (size_t k = n - 1; k-- > 0;) lowest_from[k] = std::min(r.error[k], lowest_from[k + 1]);

    r.after_stall.assign(n, false);
    double total = 0;
    for (size_t k = 0; k < n; ++k) {
        total += std::abs(r.error[k]);
        r.worst = std::max(r.worst, std::abs(r.error[k]));
        if (k == 0) continue;
        const double step = r.error[k] - r.error[k - 1];
        // The last interval has no later beep to show that the shift
        // stayed; only a stall seen inside the beep before tells.
        const bool stayed = k + 1 < n && lowest_from[k] - r.error[k - 1] > threshold;
        const bool seen_inside = k - 1 < lengthened.size() && lengthened[k - 1] > step - threshold;
        if (step > threshold && (stayed || seen_inside)) {
            r.after_stall[k] = true;
            ++r.stalls;
            r.stalled += step;
        } else {
            r.worst_interval = std::max(r.worst_interval, std::abs(step));
        }
    }
    r.mean = total / static_cast<double>(n);
    r.drift = r.error[n - 1];
    return r;
}
