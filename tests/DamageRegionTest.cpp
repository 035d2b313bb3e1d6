// Where a frame changed, as a few rectangles: every pixel added stays
// covered, neighbours merge into their box, and the limit holds.

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/DamageRegion.h"

namespace vornel {
namespace {

// Right and bottom edges are exclusive: {0, 0, 10, 10} covers x from 0 to 9, so rectangles that
// merely touch share no pixel.
bool Covered(const DamageRegion& region, int x, int y) {
    for (const IntRect& r : region.rects()) {
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    }
    return false;
}

TEST(DamageRegionTest, CoversWhatWasAddedWithFewRectangles) {
    struct Case {
        const char* what;
        std::vector<IntRect> added;
        std::size_t rects;  // how many remain
        long area;          // what they cover
    };
    const std::vector<Case> cases{
        {"nothing, or an empty rectangle", {{5, 5, 0, 9}}, 0, 0},
        {"one inside another", {{0, 0, 50, 50}, {10, 10, 5, 5}}, 1, 2500},
        {"the cells of a reel, one under the other",
         {{0, 0, 100, 40}, {0, 40, 100, 40}, {0, 80, 100, 40}},
         1,
         12000},
        {"two far apart stay two", {{0, 0, 10, 10}, {500, 500, 10, 10}}, 2, 200},
        {"a box that joins two makes a third merge",
         {{0, 0, 10, 100}, {20, 0, 10, 100}, {10, 0, 10, 100}},
         1,
         3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamageRegion region;
        for (const IntRect& r : c.added) region.Add(r);
        EXPECT_EQ(region.rects().size(), c.rects);
        // Area is that of the merged boxes. In the last case the strips starting at x = 0, 10 and
        // 20 become one box of 30 x 100, hence 3000.
        EXPECT_EQ(region.area(), c.area);
        for (const IntRect& r : c.added) {
            // An empty rectangle has no pixel to look up: for {5, 5, 0, 9} the last column would
            // come out as x = 4.
            if (r.empty()) continue;
            EXPECT_TRUE(Covered(region, r.x, r.y) && Covered(region, r.x + r.w - 1, r.y + r.h - 1));
        }
    }
}

TEST(DamageRegionTest, PastItsLimitMergesTheClosestAndStillCoversEverything) {
    DamageRegion region(3);
    std::vector<IntRect> added;
    // Each square is 20 wide and starts at least 86 pixels after the one before, so no two overlap
    // or touch. Staying at three rectangles therefore depends on the limit alone.
    for (int i = 0; i < 12; ++i) {
        added.push_back({i * 100 + (i % 3) * 7, (i * 37) % 200, 20, 20});
        region.Add(added.back());
        ASSERT_LE(region.rects().size(), 3u);
    }
    // Checked pixel by pixel after the last Add, because a late merge could lose a square that was
    // covered earlier.
    for (const IntRect& r : added) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) ASSERT_TRUE(Covered(region, x, y));
        }
    }
    region.Clear();
    EXPECT_TRUE(region.empty());
}

}  // namespace
}  // namespace vornel
