// Calmer motion: the switch in the settings is stored and comes back, the
// environment can ask for it, and with it the covers, the winning cells and
// the big-win title stop moving while the game pays the same at the same
// frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "app/StateDump.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "presentation/Effect.h"
#include "presentation/Motion.h"
#include "storage/SecurityPrefs.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"
#include "support/TimeZone.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

CommandLine Options(const fs::path& dir) {
    CommandLine options = testing::QuietGame(dir, 67);
    options.now = UtcTime{sys_days{year{2026} / 12 / 23} + hours{10}};
    return options;
}

void Walk(const Node& node, const std::function<void(const Node&)>& visit) {
    visit(node);
    for (const auto& child : node.children()) Walk(*child, visit);
}

struct Observed {
    // Per frame: balance, spinning, win: what the player is paid and when.
    std::vector<std::tuple<std::int64_t, bool, std::int32_t>> timeline;
    std::set<float> coverAlphas, cellAlphas, cellScales, titleScales;
};

class ReduceMotion : public testing::ScratchDirTest {
  protected:
    ReduceMotion() : ScratchDirTest("vornel-motion-") {}
};

// The README's picture: a x50 win from a spin at frame 20, asked calm (or not)
// by the environment.
Observed PlayTheBigWin(const fs::path& dir, bool calm) {
    const testing::ScopedEnv asked("VORNEL_REDUCE_MOTION", calm ? "1" : "0");
    Observed seen;
    {
        GameApp app(Options(dir));
        for (int frame = 1; frame <= 420; ++frame) {
            if (frame == 20) {
                EXPECT_TRUE(app.Press("Spin Button"));
            }
            app.RunFrames(1);
            const Game& g = app.game();
            seen.timeline.emplace_back(g._credit, g.isSpinning, g._win);
            Walk(app.engine().root(), [&](const Node& n) {
                if (n.name() == "Effect Cover" && n.image) seen.coverAlphas.insert(n.image->color.a);
                if (n.name() == "Effect" && n.image && n.parent() != nullptr) {
                    seen.cellAlphas.insert(n.image->color.a);
                    seen.cellScales.insert(n.parent()->localScale.x);
                }
                if (n.name() == "Result Title") seen.titleScales.insert(n.localScale.x);
            });
        }
        EXPECT_EQ(app.game().reduceMotion, calm);
    }
    return seen;
}

TEST_F(ReduceMotion, StillEffectsWithTheSamePaymentsAtTheSameFrames) {
    const Observed lively = PlayTheBigWin(dir / "lively", false);
    const Observed calm = PlayTheBigWin(dir / "calm", true);
    ASSERT_GE(std::get<2>(lively.timeline.back()), 1000) << "the seed no longer gives the big win";

    // Moving without, still with: one alpha for the covers and the cells, one
    // size for the cells and the title.
    EXPECT_GT(lively.coverAlphas.size(), 10u);
    EXPECT_GT(lively.cellScales.size(), 3u);
    EXPECT_GT(lively.titleScales.size(), 3u);
    EXPECT_EQ(calm.coverAlphas, std::set<float>{Effect::kSteadyAlpha});
    EXPECT_EQ(calm.cellAlphas, std::set<float>{1.0f});
    EXPECT_EQ(calm.cellScales.size(), 1u);
    EXPECT_EQ(calm.titleScales, std::set<float>{1.0f});

    EXPECT_EQ(calm.timeline, lively.timeline);
}

TEST_F(ReduceMotion, TheSwitchIsStoredShownInTheDumpAndComesBack) {
    const testing::ScopedEnv notAsked("VORNEL_REDUCE_MOTION", "0");
    const auto press = [](GameApp& app, std::string_view name) {
        ASSERT_TRUE(app.Press(name)) << name;
        app.RunFrames(1);
    };
    {
        GameApp app(Options(dir));
        app.RunFrames(2);
        EXPECT_FALSE(app.game().reduceMotion);
        press(app, "Setting Button");
        Node* button = FindTopmostNamed(app.engine().root(), "Reduce Motion");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->image->sprite->path, "Images/bt_gray");
        press(app, "Reduce Motion");
        EXPECT_TRUE(app.game().reduceMotion);
        EXPECT_TRUE(motion::reduced);
        EXPECT_EQ(button->image->sprite->path, "Images/bt_green");
        EXPECT_EQ(SecurityPrefs::GetString("reduceMotion", ""), "True");
        EXPECT_EQ(StateDump(app)["state"]["reduceMotion"], true);
    }
    {
        GameApp app(Options(dir));
        app.RunFrames(2);
        EXPECT_TRUE(app.game().reduceMotion);
        press(app, "Setting Button");
        EXPECT_EQ(FindTopmostNamed(app.engine().root(), "Reduce Motion")->image->sprite->path,
                  "Images/bt_green");
        press(app, "Reduce Motion");
        EXPECT_FALSE(app.game().reduceMotion);
        EXPECT_FALSE(motion::reduced);
        EXPECT_EQ(SecurityPrefs::GetString("reduceMotion", ""), "False");
    }
}

}  // namespace
}  // namespace vornel
