// Where nodes are in design units and where design units land on the screen.

#include <gtest/gtest.h>

#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"

namespace vornel {
namespace {

TEST(Geometry, AChildIsPlacedAndScaledByEveryAncestor) {
    Node root("Scene");
    Node& panel = root.AddChild(std::make_unique<Node>("Panel"));
    panel.localPosition = {100, 50, 0};
    panel.localScale = {2, 0.5f, 1};
    Node& icon = panel.AddChild(std::make_unique<Node>("Icon"));
    icon.localPosition = {10, 20, 0};
    icon.localScale = {-1, 1, 1};  // mirrored: the size stays positive
    icon.size = {30, 40};

    const WorldRect r = WorldRectOf(icon);
    EXPECT_EQ(r.centre, (Vec2{120, 60}));
    EXPECT_EQ(r.size, (Vec2{60, 20}));
    EXPECT_EQ(WorldTransformOf(icon).scale, (Vec2{-2, 0.5f}));
    EXPECT_FLOAT_EQ(r.left(), 90);
    EXPECT_FLOAT_EQ(r.top(), 70);
}

TEST(Geometry, RectanglesHoldTheirEdgesAndEmptyOnesHoldNothing) {
    const WorldRect r{{0, 0}, {10, 4}};
    EXPECT_TRUE(r.Contains({5, 2}));
    EXPECT_TRUE(r.Contains({-5, -2}));
    EXPECT_FALSE(r.Contains({5.01f, 0}));
    EXPECT_FALSE(r.Contains({0, -2.01f}));
    EXPECT_FALSE((WorldRect{{0, 0}, {0, 4}}).Contains({0, 0}));

    const WorldRect overlap = r.Intersect({{5, 0}, {4, 10}});
    EXPECT_EQ(overlap.centre, (Vec2{4, 0}));
    EXPECT_EQ(overlap.size, (Vec2{2, 4}));
    const WorldRect apart = r.Intersect({{20, 0}, {4, 4}});
    EXPECT_EQ(apart.size.x, 0);
    EXPECT_FALSE(apart.Contains(apart.centre));
}

TEST(Geometry, AnotherWindowShapeKeepsThePictureShapeWithBars) {
    struct Case {
        int w, h;
        IntRect content;
        float pixelsPerUnit;
    };
    // The game started at 540 x 960 showing 1136 design units of height.
    const float ortho = 568.0f, aspect = 540.0f / 960.0f;
    for (const Case c : {
             Case{540, 960, {0, 0, 540, 960}, 960.0f / 1136.0f},
             Case{1080, 1920, {0, 0, 1080, 1920}, 1920.0f / 1136.0f},
             Case{1000, 960, {230, 0, 540, 960}, 960.0f / 1136.0f},  // bars left and right
             Case{540, 1200, {0, 120, 540, 960}, 960.0f / 1136.0f},  // bars above and below
         }) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ScreenMapping m = ScreenMapping::Fit(c.w, c.h, aspect, ortho);
        EXPECT_EQ(m.content, c.content);
        EXPECT_NEAR(m.pixelsPerUnit, c.pixelsPerUnit, 1e-5f);
        // The centre of design space is the centre of the window, y up.
        EXPECT_EQ(m.ToPixels({0, 0}), (Vec2{c.w * 0.5f, c.h * 0.5f}));
        const Vec2 top = m.ToPixels({0, ortho});
        EXPECT_NEAR(top.y, static_cast<float>(c.content.y), 0.01f);
        const Vec2 back = m.ToDesign(m.ToPixels({-120, 300}));
        EXPECT_NEAR(back.x, -120, 1e-3f);
        EXPECT_NEAR(back.y, 300, 1e-3f);
    }
}

TEST(Geometry, NeighbouringRectanglesShareTheirPixelEdge) {
    // At a fractional scale, rounding each rectangle's own position and size
    // would leave gaps between cells or overlap them.
    const ScreenMapping m = ScreenMapping::Fit(540, 960, 540.0f / 960.0f, 568.0f);
    for (int i = 0; i < 20; ++i) {
        const float y = 80.0f * static_cast<float>(i);
        const IntRect a = m.ToPixelRect({{0, y}, {75, 80}});
        const IntRect b = m.ToPixelRect({{0, y + 80}, {75, 80}});
        EXPECT_EQ(b.y + b.h, a.y) << "cell " << i;
    }
}

}  // namespace
}  // namespace vornel
