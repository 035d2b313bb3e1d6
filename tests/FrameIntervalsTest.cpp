// --frame-stats over a run of any length: counted times, the quantiles of the
// sorted ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/FrameIntervals.h"

namespace vornel {
namespace {

TEST(FrameIntervals, QuantilesAreThoseOfTheSortedTimes) {
    // Frames of a window run: paced ones, a few late, the slow first ones.
    std::vector<double> times;
    for (int i = 0; i < 500; ++i) times.push_back(16.67 + (i % 7) * 0.01);
    for (int i = 0; i < 30; ++i) times.push_back(50.0);
    times.push_back(112.345);
    times.push_back(81.0);
    FrameIntervals counted;
    for (double t : times) counted.Add(t);
    std::sort(times.begin(), times.end());
    for (const double q : {0.0, 0.5, 0.9, 0.95, 0.99, 0.999}) {
        SCOPED_TRACE(q);
        const auto rank = std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()));
        EXPECT_NEAR(counted.Quantile(q), times[rank], 0.005);
    }
    EXPECT_EQ(counted.count(), 532);
    EXPECT_EQ(counted.longest(), 112.345) << "the longest as it was";
    EXPECT_EQ(FrameIntervals().Quantile(0.5), 0.0);
}

TEST(FrameIntervals, AnHourOfFramesHoldsOneEntryPerDistinctTime) {
    FrameIntervals counted;
    for (int i = 0; i < 216'000; ++i) counted.Add(16.0 + (i % 100) * 0.01);
    EXPECT_EQ(counted.count(), 216'000);
    EXPECT_NEAR(counted.Quantile(0.5), 16.5, 0.005);
    EXPECT_EQ(counted.distinct(), 100u);
}

}  // namespace
}  // namespace vornel
