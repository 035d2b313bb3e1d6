#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "presentation/Blink.h"
#include "presentation/Number.h"
#include "reels/Item.h"
#include "reels/Reel.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

using ::testing::Contains;
using testing::GameFixture;

class GameView : public GameFixture {};

TEST_F(GameView, LaysTheMachineOutFromTheSafeArea) {
    struct Case {
        const char* name;
        ScreenMetrics screen;
        float H, T, M;
    };
    // 640 x 1136: the frame is 1136 high, T = 48; the buttons sit 110 above the frame's bottom.
    // At 320 dpi the banner is taller: its top decides M and S turns negative (overlap).
    for (const Case& c :
         {Case{"design screen", ScreenMetrics::FullScreen(640, 1136, 160), 1136, 48, -458},
          Case{"tall banner", ScreenMetrics::FullScreen(640, 1136, 320), 1136, 48, 170.4f - 568},
          Case{"notch", {1080, 2400, {0, 60, 1080, 2220}, 420}, 1225.78f, 92.89f, -502.89f}}) {
        SCOPED_TRACE(c.name);
        Game& g = Launch(c.screen);
        const Game::Layout l = g.ComputeLayout();
        EXPECT_NEAR(l.H, c.H, 0.01f);
        EXPECT_NEAR(l.T, c.T, 0.01f);
        EXPECT_NEAR(l.M, c.M, 0.01f);
        const float S = (l.T - l.M - 480) / 3;
        EXPECT_FLOAT_EQ(l.S, S);
        Node* machine = g.gameView->FindPath("Game BG/Machine");
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->size, (Vec2{648, l.H}));
        EXPECT_FLOAT_EQ(machine->FindChild("Reel Box")->localPosition.y, l.T - S - 150);
        EXPECT_FLOAT_EQ(machine->FindChild("Dashboard")->localPosition.y, l.T - 2 * S - 345);
        EXPECT_FLOAT_EQ(machine->FindChild("Buttons")->localPosition.y, l.T - 3 * S - 435);
        const Vec3 gear = g.gameView->FindPath("Game BG/Setting Button")->localPosition;
        EXPECT_FLOAT_EQ(gear.x, g.SAFE_POSITION.x + g.SAFE_SIZE.x * 0.5f - 35);
        EXPECT_FLOAT_EQ(gear.y, g.SAFE_POSITION.y + g.SAFE_SIZE.y * 0.5f - 35);
    }
}

TEST_F(GameView, ShowsTheStoredStateAndWiresTheFields) {
    SecurityPrefs::SetLong("Credit", 1234567);
    SecurityPrefs::SetString("Reel", "5|37|8");
    Game& g = Launch();
    Node* dash = g.gameView->FindPath("Game BG/Machine/Dashboard");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->FindPath("Bet/Bet Number")->text->text, "2");
    EXPECT_EQ(dash->FindPath("Credits/Credit Number")->text->text, "1234567");  // plain digits
    EXPECT_EQ(dash->FindPath("Winnings/Win Number")->text->text, "0");
    EXPECT_EQ(dash->FindPath("Credits/Credit Shadow")->text->text, "888,888,888");
    EXPECT_EQ(dash->FindPath("Bet/Bet Number")->outline->color, (Color{150 / 255.0f, 0, 0, 1}));
    EXPECT_EQ(g.betNumber, dash->FindPath("Bet/Bet Number"));
    EXPECT_EQ(g.creditNumber, dash->FindPath("Credits/Credit Number")->GetBehaviour<Number>());

    ASSERT_EQ(g._reels.size(), 3u);
    ASSERT_EQ(g._reelCovers.size(), 3u);
    const std::array<int, 3> saved{5, 37, 8};
    for (int k = 0; k < 3; ++k) {
        const Reel& reel = *g._reels[k];
        EXPECT_EQ(reel.node().name(), "Reel_" + std::to_string(k));
        EXPECT_EQ(reel._items[1]->GetIndex(), saved[k]);  // on the centre line
        EXPECT_EQ(reel._items[1]->node().localPosition.y, 0.0f);
        EXPECT_EQ(reel._items[0]->GetIndex(), (saved[k] + 37) % 38);
        EXPECT_TRUE(reel.node().parent()->mask.has_value());
    }
    EXPECT_TRUE(g.freeCreditBlink->isBlinking);
}

TEST_F(GameView, ButtonsCallTheirOperations) {
    Game& g = Launch();
    auto press = [&](const char* path) {
        Node* button = g.gameView->FindPath(path);
        ASSERT_NE(button, nullptr) << path;
        for (const auto& l : button->button->clickListeners) l();
    };
    audio.played.clear();
    g.serviceLog.clear();
    press("Game BG/Machine/Buttons/Free Credits Button");
    press("Game BG/Setting Button");
    press("Game BG/Machine/Buttons/Leaderboard Button");
    EXPECT_EQ(g.serviceLog,
              (std::vector<std::string>{"ShowFreeCredits", "ShowInfo", "OnLeaderBoard"}));
    EXPECT_EQ(audio.played.size(), 3u);  // one button sound each
    EXPECT_EQ(
        g.gameView->FindPath("Game BG/Machine/Buttons/Free Credits Button")->button->pressedSprite,
        Game::LoadSprite("Images/bt_free_on"));
}

}  // namespace
}  // namespace vornel
