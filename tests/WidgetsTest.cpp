/*
 * Runs the presentation behaviours Blink, Effect, Number and PopAnimation on bare nodes, without
 * the game around them. Each test adds a node, attaches the behaviour and runs frames of known
 * length, then reads the node's colour, text, sprite or children. The animations go by game time,
 * which is the sum of the frame lengths, so the expected values can be worked out from frame
 * counts. The wall clock here is never advanced.
 */
#include <gtest/gtest.h>

#include "core/Game.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Engine.h"
#include "platform/resources/ResourceCatalog.h"
#include "presentation/Blink.h"
#include "presentation/Effect.h"
#include "presentation/Number.h"
#include "presentation/PopAnimation.h"
#include "support/ShippedResources.h"

namespace vornel {
namespace {

class Widgets : public ::testing::Test {
  protected:
    // Declared first, so it is in place before the engine and its nodes and outlives them.
    testing::ShippedResources resources;
    Node& AddNode(const char* name) { return engine.root().AddChild(std::make_unique<Node>(name)); }
    // Runs frames of 1/60 s until the game clock reaches `t`.
    void RunUntil(double t) {
        while (engine.time() + 1e-9 < t) engine.RunFrame(1.0 / 60.0);
    }
    SeededRandom random{1};
    ManualWallClock clock{UtcTime{}};
    Engine engine{random, clock};
};

TEST_F(Widgets, BlinkIsATriangleWaveOnTheGameClock) {
    Node& button = AddNode("Free Button");
    Blink& blink = button.AddBehaviour<Blink>();
    blink.StartBlink("Images/bt_free_fire");
    blink.StartBlink("Images/bt_free_fire");
    // Two starts with the same picture must leave a single cover; the assert also guards the index
    // on the next line.
    ASSERT_EQ(button.children().size(), 1u);
    Node& cover = *button.children()[0];
    EXPECT_EQ(cover.name(), "Blink Cover");

    // The wave has a period of 1 s: 0 on the whole second, 0.5 at a quarter, 1 at the half. Hence
    // 1 at 12.5 s and 0 at 13.0 s.
    for (int i = 0; i < 750; ++i) engine.RunFrame(1.0 / 60.0);  // 12.5 s
    EXPECT_NEAR(cover.image->color.a, 1.0f, 1e-4);
    for (int i = 0; i < 30; ++i) engine.RunFrame(1.0 / 60.0);  // 13.0 s
    EXPECT_NEAR(cover.image->color.a, 0.0f, 1e-4);
    EXPECT_NEAR(Blink::AlphaAt(0.25), 0.5f, 1e-6);

    // Held down: hidden until the pointer comes up.
    engine.RunFrame(0.25);
    blink.OnPointerDown();
    EXPECT_EQ(cover.image->color.a, 0.0f);
    engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(cover.image->color.a, 0.0f);
    blink.OnPointerUp();
    engine.RunFrame(1.0 / 60.0);
    // The clock is now near 13.28 s, where the wave stands at about 0.57. The limit of 0.4 shows
    // that the wave kept going while hidden; one restarted at release would still be close to 0.
    EXPECT_GT(cover.image->color.a, 0.4f);
}

TEST_F(Widgets, BlinkPauseDoesNothingBeforeStart) {
    Blink& blink = AddNode("b").AddBehaviour<Blink>();
    blink.PauseBlink();
    EXPECT_FALSE(blink.isPaused);
}

TEST_F(Widgets, EffectFlashesForTwoSecondsThenRemovesItsCover) {
    Node& reelCover = AddNode("Reel Cover");
    Effect& effect = reelCover.AddBehaviour<Effect>(engine);
    engine.RunFrame(1.0 / 60.0);
    effect.RunEffect("Images/reel_cover_on");
    // Game time is already 1/60 s, so this runs exactly one frame, the effect's first.
    RunUntil(1.0 / 60.0 * 2);
    ASSERT_EQ(reelCover.children().size(), 1u);
    Node* cover = reelCover.children()[0].get();
    EXPECT_NEAR(cover->image->color.a, 0.1f, 1e-4);  // the floor on its first frame

    // Entry k belongs to frame k + 2, so entry 58 is frame 60, at 1.0 s, and entry 112 is frame
    // 114, at 1.9 s. The 120 entries are frames 2 to 121; the cover goes in frame 122. `cover`
    // dangles after that, which is why the children are checked before it is read.
    std::vector<float> alpha;  // per frame, from the second frame on
    for (int f = 2; f <= 130; ++f) {
        engine.RunFrame(1.0 / 60.0);
        if (!reelCover.children().empty()) alpha.push_back(cover->image->color.a);
    }
    EXPECT_NEAR(alpha.at(58), 1.0f, 1e-3);   // timer 1.0 s after 60 frames
    EXPECT_NEAR(alpha.at(112), 0.1f, 1e-3);  // 1.9 s
    EXPECT_NEAR(alpha.at(118), 0.1f, 1e-3);  // still the floor up to 2 s
    // The cover is gone on the first frame that starts with more than 2 s elapsed.
    EXPECT_EQ(alpha.size(), 120u);
    EXPECT_TRUE(reelCover.children().empty());
    EXPECT_FALSE(effect.isRunningEffect);
}

TEST_F(Widgets, EffectRestartKeepsOneCover) {
    Node& reelCover = AddNode("Reel Cover");
    Effect& effect = reelCover.AddBehaviour<Effect>(engine);
    effect.RunEffect("Images/reel_cover_on");
    engine.RunFrame(0.5);
    // Restarting half a second in sets the timer back to 0 and must not stack a second cover on
    // the first.
    effect.RunEffect("Images/reel_cover_on");
    EXPECT_EQ(reelCover.children().size(), 1u);
    EXPECT_EQ(effect._timer, 0.0f);
}

TEST_F(Widgets, NumberCountsUpInGrowingStepsEverySixthFrame) {
    Node& label = AddNode("Credit Label");
    label.text.emplace();
    // Attaching Number discards this text and shows 0.
    label.text->text = "1,000";
    Number& number = label.AddBehaviour<Number>();
    EXPECT_EQ(label.text->text, "0");
    number.SetNumber(1234);
    EXPECT_EQ(label.text->text, "1234");  // never group separators

    struct Case {
        std::int64_t by;
        int steps;
        std::vector<std::int64_t> firstSteps;
    };
    // The step depends on what is left. From 1001: one of 321 leaves 680, four of 123 leave 188,
    // three of 31 leave 95, four of 13 leave 43, eleven of 3 leave 10, then ten of 1, 33 in all.
    // From 100: four of 13, thirteen of 3 and nine of 1 make 26.
    for (const Case& c :
         {Case{1001, 33, {321, 123, 123, 123}}, Case{100, 26, {13, 13, 13, 13, 3}}}) {
        number.SetNumber(0);
        int audio = 0, done = 0;
        std::vector<std::int64_t> values;
        number.SetNumberWithAnimation(
            c.by, [&] { ++done; },
            [&] {
                ++audio;
                // The step callback runs after `_current` has moved, so the differences between
                // entries are the step sizes.
                values.push_back(number._current);
            });
        // Room for 40 steps where at most 33 are needed; the spare frames would show a step too
        // many or a second end callback.
        for (int frame = 0; frame < 6 * 40; ++frame) engine.RunFrame(1.0 / 60.0);
        SCOPED_TRACE(c.by);
        EXPECT_EQ(audio, c.steps);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(number._current, c.by);
        EXPECT_EQ(label.text->text, std::to_string(c.by));
        for (std::size_t i = 0; i < c.firstSteps.size(); ++i) {
            EXPECT_EQ(values[i] - (i ? values[i - 1] : 0), c.firstSteps[i]) << "step " << i;
        }
    }
}

// The steps go by game time: a count-up lasts as long at any frame rate, and
// a long frame takes the steps it spans instead of one.
TEST(NumberTiming, ACountUpLastsTheSameGameTimeAtAnyFrameRate) {
    struct Rate {
        const char* name;
        double frame;
        int longFrame;  // this frame lasts 0.25 s (0: none)
    };
    // The long frame takes the clock from 0.65 s to 0.90 s and so spans several steps. Taking just
    // one of them would end the count late.
    for (const Rate& r :
         {Rate{"30 fps", 1.0 / 30, 0}, Rate{"60 fps", 1.0 / 60, 0}, Rate{"144 fps", 1.0 / 144, 0},
          Rate{"60 fps, a 0.25 s frame", 1.0 / 60, 40}}) {
        SCOPED_TRACE(r.name);
        SeededRandom random{1};
        ManualWallClock clock{UtcTime{}};
        Engine engine{random, clock};
        Node& label = engine.root().AddChild(std::make_unique<Node>("Credit Label"));
        label.text.emplace();
        Number& number = label.AddBehaviour<Number>();
        int steps = 0;
        double doneAt = 0;
        number.SetNumberWithAnimation(
            100, [&] { doneAt = engine.time(); }, [&] { ++steps; });
        // A `doneAt` of 0 means not finished yet, which works because the count cannot end at time
        // 0. The frame limit keeps a count that never ends from hanging the test.
        for (int frame = 1; doneAt == 0 && frame < 5000; ++frame) {
            engine.RunFrame(frame == r.longFrame ? 0.25 : r.frame);
        }
        EXPECT_EQ(steps, 26);
        // 26 steps of 0.1 s, on the first frame that reaches the last one.
        EXPECT_GE(doneAt, 2.6 - 1e-9);
        // The end may come late by less than one ordinary frame, the long frame being over well
        // before 2.6 s.
        EXPECT_LT(doneAt, 2.6 + r.frame);
    }
}

TEST(NumberSteps, ChangeExactlyAtTheirThresholds) {
    // Both sides of each threshold. The smallest amount in each band is still no less than its
    // step (11 takes 3, 51 takes 13, 1001 takes 321), so a count lands on its target without
    // overshooting.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1001, 321}, {1000, 123}, {301, 123}, {300, 31}, {101, 31}, {100, 13},
        {51, 13},    {50, 3},     {11, 3},    {10, 1},   {1, 1},
    };
    for (const auto& [left, step] : cases) EXPECT_EQ(Number::StepFor(left), step) << left;
}

TEST_F(Widgets, NumberJumpsDownAtOnceAndIgnoresTheSameValue) {
    Node& label = AddNode("Credit Label");
    label.text.emplace();
    Number& number = label.AddBehaviour<Number>();
    number.SetNumber(500);
    int done = 0, audio = 0;
    // Going down takes no steps: the text changes and the end callback runs within the call, with
    // no step callback. Setting the value already shown calls neither, so `done` stays at 1.
    number.SetNumberWithAnimation(
        200, [&] { ++done; }, [&] { ++audio; });
    EXPECT_EQ(label.text->text, "200");
    EXPECT_EQ(done, 1);
    number.SetNumberWithAnimation(
        200, [&] { ++done; }, [&] { ++audio; });
    for (int i = 0; i < 30; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(audio, 0);
}

TEST_F(Widgets, NumberCallbackMaySetTheNextCountUp) {
    Node& label = AddNode("Credit Label");
    label.text.emplace();
    Number& number = label.AddBehaviour<Number>();
    std::vector<std::string> seen;
    const std::string tag(64, 'x');  // lives in the closure's heap storage
    number.SetNumberWithAnimation(
        5,
        [&, tag] {
            // This replaces the stored callback while it is still running. The use of `tag` two
            // lines on fails if the running closure was freed with it.
            number.SetNumberWithAnimation(
                8, [&, tag] { seen.push_back("second " + tag.substr(0, 1)); }, nullptr);
            seen.push_back("first " + tag.substr(0, 1));
        },
        nullptr);
    // Five steps to 5 and three more to 8 take 48 frames; 72 are run.
    for (int i = 0; i < 6 * 12; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"first x", "second x"}));
    EXPECT_EQ(label.text->text, "8");
}

TEST_F(Widgets, ResultTitleShowsTheNamedPictureAndGoesAtTheEnd) {
    Node& view = AddNode("GameView");
    Node& title = view.AddChild(MakeResultTitle(engine));
    PopAnimation* pop = title.GetBehaviour<PopAnimation>();
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(pop->triplewild);
    ASSERT_NE(pop->triple, pop->triplewild);
    pop->ShowUp("triplewild");
    EXPECT_EQ(title.image->sprite, pop->triplewild);
    // An unknown name leaves the current picture in place.
    pop->SetSprite("nonsense");
    EXPECT_EQ(title.image->sprite, pop->triplewild);

    // The handle tells whether the title still exists without touching it; `title` and `pop`
    // dangle once it has removed itself.
    const auto alive = title.lifetime();
    for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_FALSE(alive.expired());
    EXPECT_NEAR(title.image->color.a, 1.0f, 1e-4);
    // At 1 s the title is still opaque; by 130 frames, about 2.17 s, it has to be gone from its
    // parent too.
    for (int i = 0; i < 70; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(view.children().empty());
}

}  // namespace
}  // namespace vornel
