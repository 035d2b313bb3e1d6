#pragma once

// The parts of a frame that differ from the frame before, kept as a few
// rectangles. A rectangle inside one already held adds nothing; two whose
// bounding box is hardly larger than what they cover together become that
// box (the cells of a reel, one under the other, become one strip); past the
// limit, the two whose merging adds the fewest pixels are merged. So the
// rectangles cover at least every pixel added, a few more at most where
// merging paid, and a frame redraws each rectangle once.

#include <cstddef>
#include <vector>

#include "platform/engine/Geometry.h"

namespace vornel {

class DamageRegion {
  public:
    explicit DamageRegion(std::size_t limit = 8) : limit_(limit < 1 ? 1 : limit) {}

    void Add(const IntRect& r);
    void Clear() { rects_.clear(); }
    bool empty() const { return rects_.empty(); }
    const std::vector<IntRect>& rects() const { return rects_; }
    // Pixels covered, a pixel under two rectangles counted twice.
    long area() const;

  private:
    std::size_t limit_;
    std::vector<IntRect> rects_;
};

}  // namespace vornel
