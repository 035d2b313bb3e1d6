/*
 * Collects frame times in a histogram and finds a quantile by adding up its counts in ascending
 * order.
 */
#include "app/FrameIntervals.h"

#include <algorithm>
#include <cmath>

namespace vornel {

void FrameIntervals::Add(double ms) {
    ++counts_[std::llround(std::max(ms, 0.0) * 100.0)];
    ++count_;
    longest_ = std::max(longest_, ms);
}

double FrameIntervals::Quantile(double q) const {
    if (count_ == 0) return 0.0;
    // With 200 frames, q 0.5 gives rank 100, and q 1 is capped at 199.
    const auto rank =
        std::min(count_ - 1, static_cast<std::int64_t>(q * static_cast<double>(count_)));
    std::int64_t below = 0;
    for (const auto& [hundredths, frames] : counts_) {
        below += frames;
        if (below > rank) return static_cast<double>(hundredths) / 100.0;
    }
    return longest_;
}

}  // namespace vornel
