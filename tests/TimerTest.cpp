/*
 * Drives a Timer with a hand-set wall clock and checks what it writes to its label and when it
 * calls back. SetTimer takes the deadline, label, callback, prefix and format; after that each
 * Step moves the clock and runs one frame, in which the timer compares the clock with its
 * deadline. A `_status` of -1 marks a finished timer, and Reset arms it again with the settings it
 * already has.
 */
#include <gtest/gtest.h>

#include "freecredits/Timer.h"
#include "platform/engine/Engine.h"

namespace vornel {
namespace {

using namespace std::chrono_literals;

class TimerTest : public ::testing::Test {
  protected:
    // The root owns both nodes; `label` and `timer` only point into the tree and dangle once their
    // node is destroyed.
    TimerTest() {
        label = &engine.root().AddChild(std::make_unique<Node>("Hourly Label"));
        label->text.emplace();
        label->text->text = "before";
        timer = &engine.root()
                     .AddChild(std::make_unique<Node>("Hourly Button"))
                     .AddBehaviour<Timer>(clock);
    }
    // Advances the wall clock and runs one frame.
    void Step(Ticks by) {
        // The clock moves first so that the frame sees the new time. The frame is 1/60 s long
        // whatever `by` is, so only the wall clock can bring a deadline closer. A negative `by`
        // sets the clock back.
        clock.Advance(by);
        engine.RunFrame(1.0 / 60.0);
    }
    const std::string& Text() const { return label->text->text; }

    SeededRandom random{1};
    // Half a second into a second, so second boundaries are easy to see.
    ManualWallClock clock{UtcTicks{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}} +
                          500ms};
    // Declared after `random` and `clock`, which it is built from: members are built in
    // declaration order and destroyed in reverse.
    Engine engine{random, clock};
    Node* label = nullptr;
    Timer* timer = nullptr;
    int calls = 0;
};

TEST_F(TimerTest, FormatsTheTimeOfDayPartOfTheSpan) {
    struct Case {
        Ticks span;
        const char* format;
        const char* text;
    };
    // Fractions are cut, not rounded: 3.9 s prints as 03 and 59.5 s as 59. Whole days drop out, so
    // 26 h prints as 02:00:00.
    for (const Case& c :
         {Case{1h + 2min + 3900ms, "hh\\:mm\\:ss", "01:02:03"},
          Case{59500ms, "hh\\:mm\\:ss", "00:00:59"}, Case{1h + 2min + 3900ms, "mm\\:ss", "02:03"},
          Case{26h, "hh\\:mm\\:ss", "02:00:00"}, Case{0s, "mm\\:ss", "00:00"}}) {
        EXPECT_EQ(Timer::FormatSpan(c.span, c.format), c.text) << c.format;
    }
}

TEST_F(TimerTest, DeadlineNowCallsAtOnceAndLeavesTheLabel) {
    timer->SetTimer(
        clock.UtcNowTicks(), label, [&] { ++calls; }, "", "hh\\:mm\\:ss");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer->_status, -1);
    EXPECT_EQ(Text(), "before");
    Step(2s);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, RefreshesOncePerSecondAndFinishesOnTheBoundaryAfterTheDeadline) {
    // Counted in seconds of the clock, the timer is set at 0.5 for a deadline at 2.0. The steps
    // reach 0.6, 1.1, 1.8 and 2.2; only 1.1 and 2.2 enter a new second, so only those frames act.
    timer->SetTimer(
        clock.UtcNowTicks() + 1500ms, label, [&] { ++calls; }, "Next Video in ", "mm\\:ss");
    EXPECT_EQ(Text(), "Next Video in 00:01");
    Step(100ms);  // same second: no refresh
    EXPECT_EQ(Text(), "Next Video in 00:01");
    Step(500ms);  // 0.9 s left, a new second
    EXPECT_EQ(Text(), "Next Video in 00:00");
    Step(700ms);  // 0.2 s after the deadline, still in the deadline's second
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Text(), "Next Video in 00:00");
    Step(400ms);  // first frame of the next second
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(timer->_status, -1);
}

TEST_F(TimerTest, ResetRestartsOnlyATimerThatWasSet) {
    // With no SetTimer before it, Reset has no label or callback to work with and leaves the
    // status at 0.
    timer->Reset(clock.UtcNowTicks() + 10s);
    EXPECT_EQ(timer->_status, 0);
    EXPECT_EQ(Text(), "before");

    timer->SetTimer(
        clock.UtcNowTicks() + 1s, label, [&] { ++calls; }, "", "hh\\:mm\\:ss");
    Step(2s);
    ASSERT_EQ(calls, 1);
    timer->Reset(clock.UtcNowTicks() + 3h);
    EXPECT_EQ(Text(), "03:00:00");
    Step(3h + 1s);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, ACallbackMaySetTheNextDeadline) {
    // At 64 characters the string lives on the heap, so reading it after Reset shows that the
    // running closure was not destroyed by the re-arming.
    const std::string tag(64, 'h');
    timer->SetTimer(
        clock.UtcNowTicks() + 1s, label,
        [this, tag] {
            ++calls;
            if (calls == 1) timer->Reset(clock.UtcNowTicks() + 1h);
            EXPECT_EQ(tag.size(), 64u);
        },
        "", "hh\\:mm\\:ss");
    Step(2s);
    EXPECT_EQ(calls, 1);
    // Finishing normally clears the label; here the text set by the callback's Reset has to
    // survive the end of the first countdown.
    EXPECT_EQ(Text(), "01:00:00");
    Step(1h + 1s);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, ADestroyedLabelDoesNotStopTheCallback) {
    timer->SetTimer(
        clock.UtcNowTicks() + 2s, label, [&] { ++calls; }, "", "hh\\:mm\\:ss");
    // From here on `label` dangles, so the test counts calls and no longer uses Text().
    engine.DestroyNow(*label);
    Step(1s);
    Step(2s);
    EXPECT_EQ(calls, 1);
    timer->Reset(clock.UtcNowTicks() + 1s);  // the old label is gone: still no crash
    Step(2s);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, AClockSetBackWaitsAndADestroyedTimerNeverCalls) {
    timer->SetTimer(
        clock.UtcNowTicks() + 10s, label, [&] { ++calls; }, "", "hh\\:mm\\:ss");
    Step(-1h);
    EXPECT_EQ(Text(), "00:00:10");  // unchanged while the clock is behind
    // Together with the hour back this is 20 s after the start, past the 10 s deadline.
    Step(1h + 20s);
    EXPECT_EQ(calls, 1);

    timer->SetTimer(
        clock.UtcNowTicks() + 2s, label, [&] { ++calls; }, "", "hh\\:mm\\:ss");
    engine.DestroyNow(timer->node());
    Step(5s);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vornel
