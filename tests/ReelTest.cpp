/*
 * Drives one reel through start, top speed, stop and settling by running engine frames one fixed
 * tick long, then reads the reel's state directly. ReelTest hangs a Reel on a node and gathers its
 * callbacks in gaps and stops, while ItemTest hangs a lone Item and follows its highlight pulse.
 * SpinReel and StopReel take effect after the ticks of the next frame, so a test runs one frame
 * before it looks at the result. Stops are requested 150 ticks or more after a start, past the 123
 * ticks the reel needs to reach top speed.
 */
#include <gtest/gtest.h>

#include "core/ReelStrips.h"
#include "platform/engine/Engine.h"
#include "reels/Item.h"
#include "reels/Reel.h"

namespace vornel {
namespace {

// One fixed tick per frame, so tick numbers can be read off the frame count.
constexpr double kTick = 0.005;

class ReelTest : public ::testing::Test {
  protected:
    // The engine's fixed step must equal kTick, otherwise a frame would hold no tick or several
    // and the tick counts below would no longer match. The column is built with strip position 5
    // as the saved one.
    ReelTest() {
        engine.SetFixedTimeStep(0.005f);
        Node& n = engine.root().AddChild(std::make_unique<Node>("Reel_0"));
        reel = &n.AddBehaviour<Reel>(engine);
        reel->InitReel(0, kReelStrips[0], 5);
        // The first callback keeps the gap of a stop, the distance in steps from the centre cell
        // to the target; the second counts finished stops.
        reel->SetCallbacks([this](int gap, int) { gaps.push_back(gap); }, [this](int) { ++stops; },
                           nullptr);
    }
    // List position 2 lies on the centre line only once the reel has spun; in a freshly built
    // column that is position 1.
    int Centre() const { return reel->_items[2]->GetIndex(); }
    float Y(int k) const { return reel->_items[k]->node().localPosition.y; }
    // Frames until the reel's start sequence has run (it runs after the ticks of its frame).
    void Start() {
        reel->SpinReel(0);
        engine.RunFrame(kTick);
        ASSERT_TRUE(reel->isSpinning);
        ASSERT_EQ(reel->speed, Reel::kStartSpeed);
    }
    // Leaves the reel at rest on target. The loop also waits for _stop to go back to -1, and its
    // limit of 2000 ticks keeps a reel that never stops from hanging the test.
    void SpinAndStopAt(int target) {
        Start();
        for (int i = 0; i < 150; ++i) engine.RunFrame(kTick);
        reel->StopReel(0, target);
        for (int i = 0; i < 2000 && (reel->isSpinning || reel->_stop >= 0); ++i)
            engine.RunFrame(kTick);
    }
    // The layout after a stop: list position 2 at y 0 and 80 units between rows, so position 0 is
    // at -160 and position 4 at 160. These values are exact in a float, so plain equality will do.
    void CheckRestLayout() const {
        for (int k = 0; k < static_cast<int>(reel->_items.size()); ++k) {
            ASSERT_EQ(Y(k), static_cast<float>(k - 2) * 80.0f) << "list position " << k;
        }
    }

    // random and clock have to be declared before engine, which is constructed from them.
    SeededRandom random{1};
    ManualWallClock clock{UtcTime{}};
    Engine engine{random, clock};
    Reel* reel = nullptr;
    std::vector<int> gaps;
    int stops = 0;
};

TEST_F(ReelTest, BuildsTheColumnWithTheSavedPositionOnTheCentreLine) {
    // The column has one item per strip position, starting one before the saved position: item k
    // shows (4 + k) % 38, so item 37 shows 41 % 38 = 3.
    ASSERT_EQ(reel->_items.size(), 38u);
    EXPECT_EQ(reel->_items[1]->GetIndex(), 5);
    EXPECT_EQ(Y(1), 0.0f);
    EXPECT_EQ(reel->_items[0]->GetIndex(), 4);
    EXPECT_EQ(reel->_items[2]->GetIndex(), 6);
    EXPECT_EQ(reel->_items[0]->node().name(), "Reel_0_4");
    EXPECT_EQ(reel->_items[1]->node().localScale, (Vec3{0.95f, 0.95f, 0.95f}));
    EXPECT_EQ(reel->_items[37]->GetIndex(), 3);  // wraps around the strip
}

TEST_F(ReelTest, KicksBackReachesTopSpeedAndStepsInSixOrSevenTicks) {
    Start();
    int tick = 0, zeroAt = 0, topAt = 0;
    float maxSpeed = 0;
    std::vector<int> wraps;
    int front = reel->_items[0]->GetIndex();
    while (tick < 400) {
        engine.RunFrame(kTick);
        ++tick;
        // The start speed is negative, the kick back; this catches the first tick on which the
        // reel moves forward.
        if (zeroAt == 0 && reel->speed > 0) zeroAt = tick;
        if (topAt == 0 && reel->speed == Reel::kTopSpeed) topAt = tick;
        maxSpeed = std::max(maxSpeed, reel->speed);
        // A step is complete when another cell becomes the front of the list, so a changed index
        // marks the tick of a wrap.
        if (reel->_items[0]->GetIndex() != front) {
            front = reel->_items[0]->GetIndex();
            wraps.push_back(tick);
        }
    }
    EXPECT_EQ(zeroAt, 23);
    EXPECT_EQ(topAt, 123);
    EXPECT_LE(maxSpeed, Reel::kTopSpeed);
    // At top speed every step takes 6 ticks, 0.03 s: the stop timing relies on it.
    for (std::size_t i = 1; i < wraps.size(); ++i) {
        // Steps that began before top speed was reached take longer, so they are left out.
        if (wraps[i - 1] <= topAt) continue;
        EXPECT_EQ(wraps[i] - wraps[i - 1], 6) << "at tick " << wraps[i];
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(ReelTest, StopsExactlyOnTheDrawnPositionAndReportsTheGap) {
    Start();
    for (int i = 0; i < 200; ++i) engine.RunFrame(kTick);
    for (const int target : {17, 8, 0, 37}) {
        reel->StopReel(0, target);
        engine.RunFrame(kTick);  // the stop takes effect after this frame's ticks
        ASSERT_EQ(gaps.size(), 1u);
        const int gap = gaps.back();
        // Steps forward from the centre cell, wrapped into 0 to 37: from centre 30 to target 8 it
        // is (8 - 30 + 38) % 38 = 16. Centre() is read after the frame in which the stop took
        // effect, the same position the reel measured from.
        const int expected = (target - Centre() + 38) % 38;
        EXPECT_EQ(gap, expected);
        float lastSpeed = reel->speed;
        for (int i = 0; i < 2000 && reel->isSpinning; ++i) {
            engine.RunFrame(kTick);
            EXPECT_LE(reel->speed, Reel::kTopSpeed);
            lastSpeed = reel->speed;
        }
        (void)lastSpeed;
        ASSERT_FALSE(reel->isSpinning);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(Centre(), target);
        // The neighbours follow the strip around its end: target 0 has 37 below it, target 37 has
        // 0 above it.
        EXPECT_EQ(reel->_items[1]->GetIndex(), (target + 37) % 38);
        EXPECT_EQ(reel->_items[3]->GetIndex(), (target + 1) % 38);
        CheckRestLayout();
        EXPECT_EQ(reel->_stop, -1);
        // Clears the records so that the next target again expects exactly one gap and one stop,
        // then brings the reel back to top speed.
        gaps.clear();
        stops = 0;
        Start();
        for (int i = 0; i < 150; ++i) engine.RunFrame(kTick);
    }
}

TEST_F(ReelTest, StopOnTheCellThatBeganTheStepStopsAtTheNextTick) {
    Start();
    for (int i = 0; i < 200; ++i) engine.RunFrame(kTick);
    // Right after a wrap: the next tick is mid-step and cannot wrap again.
    for (int front = reel->_items[0]->GetIndex(); front == reel->_items[0]->GetIndex();) {
        // Runs until the front cell changes, so the test knows where in the step the reel is,
        // whatever tick it started from.
        engine.RunFrame(kTick);
    }
    engine.RunFrame(kTick);
    ASSERT_NE(Y(2), 0.0f);
    // The target is the cell that was on the centre line when the step began, so the gap is 0 and
    // the reel must not go around the whole strip to reach it.
    reel->StopReel(0, Centre());
    engine.RunFrame(kTick);
    EXPECT_EQ(gaps, std::vector<int>{0});
    engine.RunFrame(kTick);
    EXPECT_FALSE(reel->isSpinning);
    CheckRestLayout();  // the step in progress is undone
}

TEST_F(ReelTest, AStopOneOrTwoStepsAwayEntersTheSlowBandAtOnce) {
    Start();
    for (int i = 0; i < 200; ++i) engine.RunFrame(kTick);
    // The frame that takes in the request may still complete a step first, so the gap is one or
    // two. The second frame is the first whose ticks run with the stop set, and it must already be
    // below top speed.
    reel->StopReel(0, (Centre() + 2) % 38);
    engine.RunFrame(kTick);
    engine.RunFrame(kTick);
    EXPECT_LT(reel->speed, Reel::kTopSpeed);
}

TEST_F(ReelTest, SettlingMovesTheColumnOneRowWithoutACallback) {
    SpinAndStopAt(20);
    CheckRestLayout();
    reel->StartAdjust(1);
    ASSERT_TRUE(reel->isAdjusting);
    int ticks = 0;
    while (reel->isAdjusting && ticks < 1000) {
        engine.RunFrame(kTick);
        ++ticks;
    }
    EXPECT_FALSE(reel->isAdjusting);
    // 0.3 s is 60 ticks; the tolerance allows two ticks either way.
    EXPECT_NEAR(ticks * kTick, 0.3, 0.011);
    EXPECT_EQ(Y(0), -80.0f);  // (0 + 1 - 2) x 80
    // Row offsets honour the move: row 0 is now list position 1.
    EXPECT_EQ(reel->ItemAtRow(0), reel->_items[1]);

    Start();
    reel->StartAdjust(-1);  // ignored while spinning
    // The refused call must leave the earlier adjustment of 1 in place, not overwrite it with -1.
    EXPECT_EQ(reel->_adjust, 1);
    EXPECT_FALSE(reel->isAdjusting);
}

TEST_F(ReelTest, HighlightsOnlyAtRestButAlwaysStop) {
    reel->RunEffect(0);
    Item* rowZero = reel->ItemAtRow(0);  // before the first spin: the row above the line
    EXPECT_TRUE(rowZero->isRunningEffect);
    Start();  // the start ends the row-0 highlight
    EXPECT_FALSE(rowZero->isRunningEffect);
    // While the reel spins the request is dropped, so no cell lights up in the moving column.
    reel->RunEffect(0);
    EXPECT_FALSE(reel->ItemAtRow(0)->isRunningEffect);
}

class ItemTest : public ::testing::Test {
  protected:
    ItemTest() {
        Node& n = engine.root().AddChild(std::make_unique<Node>("Reel_0_0"));
        n.localScale = {0.95f, 0.95f, 0.95f};
        item = &n.AddBehaviour<Item>(engine);
        item->SetType(3);
    }
    SeededRandom random{1};
    ManualWallClock clock{UtcTime{}};
    Engine engine{random, clock};
    Item* item = nullptr;
};

TEST_F(ItemTest, OnePulseSwellsTheCellAndFadesTheCoverInAndOut) {
    item->StopEffect();  // at rest: nothing changes
    EXPECT_EQ(item->node().localScale, (Vec3{0.95f, 0.95f, 0.95f}));

    item->RunEffect();
    // The second call while the effect runs must not add a second cover.
    item->RunEffect();
    ASSERT_EQ(item->node().children().size(), 1u);
    EXPECT_EQ(item->cover->name(), "Effect");

    // Halfway through the 0.5 s pulse: the scale has gone from 0.95 to its peak of 1 and the cover
    // from clear to opaque. The next quarter second takes both back.
    engine.RunFrame(0.25);
    EXPECT_FLOAT_EQ(item->node().localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(item->cover->image->color.a, 1.0f);
    engine.RunFrame(0.25);
    EXPECT_FLOAT_EQ(item->node().localScale.x, 0.95f);
    EXPECT_FLOAT_EQ(item->cover->image->color.a, 0.0f);
    engine.RunFrame(0.01);  // starts at exactly 0.5: still advances
    EXPECT_TRUE(item->isRunningEffect);
    // This frame starts at 0.51, past the end, so it ends the effect, removes the cover and
    // restores the exact resting scale.
    engine.RunFrame(0.01);
    EXPECT_FALSE(item->isRunningEffect);
    EXPECT_TRUE(item->node().children().empty());
    EXPECT_EQ(item->node().localScale, (Vec3{0.95f, 0.95f, 0.95f}));
}

}  // namespace
}  // namespace vornel
