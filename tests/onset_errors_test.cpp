// Stalls told apart from misplaced beeps, on made-up onsets: a grid of
// 0.2 s and 0.4 s steps like a played line, disturbed in known ways.
#include <gtest/gtest.h>

#include <vector>

#include "onset_errors.h"

namespace {

constexpr double THRESHOLD = 0.001;
const std::vector<double> GRID = {0, 0.2, 0.4, 1.0, 1.4, 1.8, 2.6, 2.8, 3.0};

std::vector<double> disturbed(const std::vector<double>& by) {
    std::vector<double> onsets = GRID;
    for (size_t k = 0; k < onsets.size(); ++k) onsets[k] += 1.5 + by[k];  // recording starts earlier
    return onsets;
}

struct Case {
    const char* name;
    std::vector<double> by;  // added to each onset
    size_t stalls;
    double stalled, worst, worst_interval, drift;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OnsetErrorsOf : public testing::TestWithParam<Case> {};

// The last interval lengthened by silence found inside the beep before it.
TEST(OnsetErrors, StallInsideTheLastButOneBeepCounts) {
    std::vector<double> lengthened(GRID.size(), 0);
    const std::vector<double> late_last = disturbed({0, 0, 0, 0, 0, 0, 0, 0, .020});
    EXPECT_EQ(onset_errors(late_last, GRID, THRESHOLD, lengthened).stalls, 0u);
    lengthened[GRID.size() - 2] = .020;
    const OnsetErrors r = onset_errors(late_last, GRID, THRESHOLD, lengthened);
    EXPECT_EQ(r.stalls, 1u);
    EXPECT_NEAR(r.worst_interval, 0, 1e-9);
    // Silence inside a beep that explains only part of the step does not.
    lengthened[GRID.size() - 2] = .005;
    EXPECT_EQ(onset_errors(late_last, GRID, THRESHOLD, lengthened).stalls, 0u);
}

TEST_P(OnsetErrorsOf, TellsStallsFromMisplacedBeeps) {
    const Case& c = GetParam();
    const OnsetErrors r = onset_errors(disturbed(c.by), GRID, THRESHOLD);
    EXPECT_EQ(r.stalls, c.stalls);
    EXPECT_NEAR(r.stalled, c.stalled, 1e-9);
    EXPECT_NEAR(r.worst, c.worst, 1e-9);
    EXPECT_NEAR(r.worst_interval, c.worst_interval, 1e-9);
    EXPECT_NEAR(r.drift, c.drift, 1e-9);
    ASSERT_EQ(r.error.size(), GRID.size());
    for (size_t k = 0; k < GRID.size(); ++k) EXPECT_NEAR(r.error[k], c.by[k] - c.by[0], 1e-9) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Onsets, OnsetErrorsOf,
    testing::Values(
        Case{"on_the_grid", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        // The stream ran dry for 10 ms after the third beep.
        Case{"one_stall", {0, 0, 0, .010, .010, .010, .010, .010, .010}, 1, .010, .010, 0, .010},
        Case{"two_stalls", {0, 0, .004, .004, .004, .004, .024, .024, .024}, 2, .024, .024, 0, .024},
        // One beep 5 ms late: the interval after it gives the time back.
        Case{"one_late_beep", {0, 0, 0, 0, .005, 0, 0, 0, 0}, 0, 0, .005, .005, 0},
        // Late by a pass at random, as when a start waits for the next pass.
        Case{"jitter", {.003, .011, 0, .007, .002, .011, .005, 0, .009}, 0, 0, .008, .011, .006},
        // A last beep late is no stall: nothing after it shows the shift stayed.
        Case{"last_beep_late", {0, 0, 0, 0, 0, 0, 0, 0, .007}, 0, 0, .007, .007, .007},
        // Below the threshold nothing counts as a stall.
        Case{"tiny_shift", {0, 0, 0, .0005, .0005, .0005, .0005, .0005, .0005}, 0, 0, .0005, .0005,
             .0005}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
