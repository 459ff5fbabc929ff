/*
 * Checks the time estimate and the progress line with fixed numbers, starting no run and reading
 * no clock, so the expected values are exact.
 */
#include "cli/run_progress.h"

#include <gtest/gtest.h>

#include "runner/time_left.h"

namespace tervanta {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(TimeLeft, FollowsThePaceOfTheProcessedGranulesAndCountsDownBetweenThem) {
    EXPECT_EQ(EstimateTimeLeft(seconds(10), milliseconds(0), 0, 5), std::nullopt);
    // Two granules in 10 seconds make 5 each, so three more take 15. Four seconds later 11 remain.
    EXPECT_EQ(EstimateTimeLeft(seconds(10), milliseconds(0), 2, 3), seconds(15));
    EXPECT_EQ(EstimateTimeLeft(seconds(10), seconds(4), 2, 3), seconds(11));
    EXPECT_EQ(EstimateTimeLeft(seconds(10), seconds(40), 2, 3), seconds(0)) << "never below nothing";
    EXPECT_EQ(EstimateTimeLeft(seconds(10), milliseconds(0), 4, 0), seconds(0));
}

TEST(ProgressBar, ShowsCountsFailuresElapsedAndTimeLeft) {
    RunProgress progress;
    progress.total = 120;
    progress.done = 30;
    progress.failed = 2;
    progress.elapsed = seconds(252);
    // The bar has 24 cells: 30 of 120 fills 6. The 252 seconds show as 0:04:12, and an unset
    // estimate gets words instead of a time.
    EXPECT_EQ(ProgressBarLine(progress),
              "[######------------------] 30 of 120 done, 2 failed, 0:04:12 elapsed, time left not known yet");
    progress.timeLeft = seconds(3 * 3600 + 61);
    EXPECT_EQ(ProgressBarLine(progress),
              "[######------------------] 30 of 120 done, 2 failed, 0:04:12 elapsed, 3:01:01 left");
    progress.done = 120;
    EXPECT_TRUE(ProgressBarLine(progress).starts_with("[########################] 120 of 120"));
}

}  // namespace
}  // namespace tervanta
