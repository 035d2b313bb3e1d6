#pragma once

// The frame-to-frame times of a window run, for --frame-stats. They are
// counted by the hundredth of a millisecond, so a run of any length (a soak of
// hours) holds one entry per distinct time, a few thousand at most, not one per
// frame; the quantiles are those of the sorted times to that hundredth.

#include <cstddef>
#include <cstdint>
#include <map>

namespace vornel {

class FrameIntervals {
  public:
    void Add(double ms);
    std::int64_t count() const { return count_; }
    // The time at rank q × count of the sorted times (the last for q near 1);
    // 0 with none.
    double Quantile(double q) const;
    double longest() const { return longest_; }
    // The distinct times held.
    std::size_t distinct() const { return counts_.size(); }

  private:
    std::map<std::int64_t, std::int64_t> counts_;  // hundredths of a ms -> frames
    std::int64_t count_ = 0;
    double longest_ = 0.0;
};

}  // namespace vornel
