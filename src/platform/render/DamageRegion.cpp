#include "platform/render/DamageRegion.h"

#include <limits>

namespace vornel {

namespace {

long Area(const IntRect& r) {
    return r.empty() ? 0 : long{r.w} * r.h;
}

// What drawing the bounding box of both costs beyond drawing what they cover.
long Waste(const IntRect& a, const IntRect& b) {
    return Area(a.Union(b)) - (Area(a) + Area(b) - Area(a.Intersect(b)));
}

// Merged when the box is at most this much larger than the pixels it holds:
// one rectangle to draw costs less than two that nearly touch.
bool WorthMerging(const IntRect& a, const IntRect& b) {
    const long covered = Area(a) + Area(b) - Area(a.Intersect(b));
    return Waste(a, b) * 8 <= covered;
}

bool Contains(const IntRect& outer, const IntRect& inner) {
    return outer.Intersect(inner) == inner;
}

}  // namespace

void DamageRegion::Add(const IntRect& r) {
    if (r.empty()) return;
    for (const IntRect& held : rects_) {
        if (Contains(held, r)) return;
    }
    IntRect grown = r;
    // A merged box can make others worth merging with it in turn.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            if (Contains(grown, rects_[i]) || WorthMerging(grown, rects_[i])) {
                grown = grown.Union(rects_[i]);
                rects_[i] = rects_.back();
                rects_.pop_back();
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(grown);
    while (rects_.size() > limit_) {
        std::size_t bi = 0, bj = 1;
        long best = std::numeric_limits<long>::max();
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            for (std::size_t j = i + 1; j < rects_.size(); ++j) {
                const long waste = Waste(rects_[i], rects_[j]);
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        }
        rects_[bi] = rects_[bi].Union(rects_[bj]);
        rects_[bj] = rects_.back();
        rects_.pop_back();
    }
}

long DamageRegion::area() const {
    long sum = 0;
    for (const IntRect& r : rects_) sum += Area(r);
    return sum;
}

}  // namespace vornel
