// How recorded beeps keep to their grid, with stalls of the stream told
// apart from errors of placement.
//
// A stall is the stream running dry on its way to the sound server: the
// server plays silence until it has more, and everything mixed after that
// sounds later by as long. So a stall lengthens one interval between
// neighbouring beeps and no later interval gives it back. A beep placed
// late lengthens the interval before it and shortens the one after; a
// placement that jitters does both at random.
#pragma once

#include <cstddef>
#include <vector>

struct OnsetErrors {
    std::vector<double> error;       // each onset less its place, from the first beep's
    std::vector<bool> after_stall;   // a stall lies between this beep and the one before
    size_t stalls = 0;
    double stalled = 0;              // the stalls' total length
    double worst = 0, mean = 0;      // of |error|
    double worst_interval = 0;       // largest |interval error| over intervals with no stall
    double drift = 0;                // error of the last onset
};

// `onsets` and `ideal` in seconds, one per beep, in the same order. An
// interval counts as stalled when it is longer than its place by more than
// `threshold` and every later beep (there must be one) stays that much
// later, to within `threshold`; or when the beep that opens it was
// lengthened by silence inside it (`lengthened`, seconds per beep, may be
// empty) by as much, to within `threshold`.
OnsetErrors onset_errors(const std::vector<double>& onsets, const std::vector<double>& ideal,
                         double threshold, const std::vector<double>& lengthened = {});
