// The pay table screen: its lines are the evaluator's (checked against
// EvaluateLine and the simulator's own exact return), and every way in and
// out works, the settings popup staying where it was.

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "core/Game.h"
#include "core/MachineMath.h"
#include "core/PayTable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/input/PointerInput.h"
#include "platform/text/RegionalFormat.h"
#include "support/RunProgram.h"
#include "support/QuietGame.h"

namespace vornel {
namespace {

// A real game runs inside the test, which drives it by key, named button or pointer and then looks
// for named nodes in its scene. The first test reads the symbols and payouts drawn on each line
// and feeds the symbols back into the evaluator, so the screen is checked against the game's own
// rules and not a copied table. The second opens and closes the screen by each pairing of the ways
// listed in it. Input takes effect over frames, so the helpers run one before a test looks at the
// result.
class PayTableScreenTest : public testing::ScratchDirTest {
  protected:
    PayTableScreenTest() : ScratchDirTest("vornel-paytable-") {
        app_ = std::make_unique<GameApp>(testing::QuietGame(dir, 3));
        app_->RunFrames(2);
    }
    ~PayTableScreenTest() override { app_.reset(); }
    Node* Find(std::string_view name) { return FindTopmostNamed(app_->engine().root(), name); }
    // Find returns one node at most, so a second copy of a screen would go unnoticed; this walks
    // the whole tree and counts.
    int Count(std::string_view name) {
        int n = 0;
        std::function<void(const Node&)> walk = [&](const Node& node) {
            if (node.name() == name) ++n;
            for (const auto& child : node.children()) walk(*child);
        };
        walk(app_->engine().root());
        return n;
    }
    // A failed assertion here ends this helper only, and the test that called it carries on.
    void Press(std::string_view name) {
        ASSERT_TRUE(app_->Press(name)) << name;
        app_->RunFrames(1);
    }
    void ClickAt(Vec2 point) {
        app_->input().PointerDown(point);
        app_->input().PointerUp(point);
        app_->RunFrames(1);
    }

    std::unique_ptr<GameApp> app_;
};

// The symbol id a cell shows, from its picture "Images/item_<id>".
int SymbolOf(const Node& cell) {
    // The cell must have an image with a sprite; the caller asserts this before it asks for the
    // symbol.
    const std::string& path = cell.image->sprite->path;
    // Takes the digits after the last underscore, so "Images/item_4" gives 4.
    return std::stoi(path.substr(path.rfind('_') + 1));
}

TEST_F(PayTableScreenTest, EveryLineIsTheEvaluatorsAndTheReturnIsTheSimulatorsExactOne) {
    app_->KeyPressed("f1");
    app_->RunFrames(1);
    ASSERT_NE(Find("Pay Table"), nullptr);

    // One line per win type the strips can produce, in the evaluator's words.
    int shown = 0;
    // The expected rows come from counting what the strips can produce. A type with no such line
    // must have no row, and a type with at least one must have its own.
    for (const auto& [type, lines] : CountLineTypes()) {
        const std::string prefix = "Pay Line " + std::to_string(type);
        Node* name = Find(prefix + " Name");
        if (type == wintype::kNone || lines == 0) {
            EXPECT_EQ(name, nullptr) << type;
            continue;
        }
        ASSERT_NE(name, nullptr) << "no line for win type " << type;
        ++shown;
        std::array<int, 3> s{};
        for (int reel = 0; reel < 3; ++reel) {
            Node* cell = Find(prefix + " Symbol " + std::to_string(reel));
            ASSERT_TRUE(cell && cell->image && cell->image->sprite) << prefix;
            s[reel] = SymbolOf(*cell);
        }
        for (int bet = 1; bet <= 2; ++bet) {
            // The symbols come from the pictures on screen, so a row that shows the wrong ones
            // evaluates to another type or payout and fails.
            const LineWin win = EvaluateLine(s[0], s[1], s[2], bet);
            EXPECT_EQ(win.type, type) << name->text->text;
            Node* payout = Find(prefix + " Bet " + std::to_string(bet));
            ASSERT_TRUE(payout && payout->text);
            // The text is compared after formatting, so the grouping of digits has to match as
            // well.
            EXPECT_EQ(payout->text->text, text::FormatN0(win.payout)) << name->text->text;
        }
    }
    // Pins the number of rows, so a change to the strips or win types that adds or removes one is
    // noticed here.
    EXPECT_EQ(shown, 13);

    // The return as the simulator prints it, from the tool itself.
    for (int bet = 1; bet <= 2; ++bet) {
        // A single spin is enough, because the field read below is the exact return and not the
        // outcome of the spins.
        const auto run = testing::Execute(std::string(VORNEL_SIM_PATH) + " --spins 1 --threads 1 --json --bet " +
                                          std::to_string(bet));
        ASSERT_EQ(run.exitCode, 0) << run.out;
        char expected[32];
        // Four decimals are compared as text: a return of 0.95 would have to appear as "0.9500".
        // The one return label must contain the figures for both bets.
        std::snprintf(expected, sizeof expected, "%.4f",
                      nlohmann::json::parse(run.out)["exact_rtp"].get<double>());
        EXPECT_NE(Find("Pay Table Return")->text->text.find(expected), std::string::npos)
            << Find("Pay Table Return")->text->text << " lacks " << expected;
    }
    EXPECT_NE(Find("Pay Table Wild Rule"), nullptr);
    EXPECT_NE(Find("Pay Table Multiplier Rule"), nullptr);
}

// Three ways in and three ways out make nine rounds in one running game, so each round has to
// leave the scene as it found it.
TEST_F(PayTableScreenTest, OpensAndClosesEveryWayOnceAtATime) {
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Way> opens{
        {"F1", [&] { app_->KeyPressed("f1"); app_->RunFrames(1); }},
        {"?", [&] { app_->TypeText("?", true); app_->RunFrames(1); }},
        {"settings", [&] { Press("Setting Button"); Press("Pay Table Button"); }},
    };
    const std::vector<Way> closes{
        {"close button", [&] { Press("Pay Table Close Button"); }},
        {"Escape", [&] { ASSERT_TRUE(app_->CloseTopScreen()); app_->RunFrames(1); }},
        {"click outside", [&] {
             // World y grows upwards, so 20 units less than the panel's bottom edge is a point
             // just below it.
             const WorldRect panel = WorldRectOf(*Find("Pay Table Panel"));
             ClickAt({panel.centre.x, panel.bottom() - 20.0f});
         }},
    };
    for (const Way& open : opens) {
        for (const Way& close : closes) {
            SCOPED_TRACE(std::string(open.name) + " then " + close.name);
            // Only this way in has the settings popup underneath, which decides what must remain
            // after the screen closes.
            const bool viaSettings = std::string(open.name) == "settings";
            open.act();
            ASSERT_NE(Find("Pay Table"), nullptr);
            // Asked again while open: still one screen. A click on the panel keeps it.
            app_->KeyPressed("f1");
            app_->RunFrames(1);
            EXPECT_EQ(Count("Pay Table"), 1);
            // A click in the middle of the panel must not count as a click outside it.
            ClickAt(WorldRectOf(*Find("Pay Table Panel")).centre);
            ASSERT_NE(Find("Pay Table"), nullptr);

            close.act();
            EXPECT_EQ(Find("Pay Table"), nullptr);
            // False means that no screen was left to close. The settings popup does not count as
            // one, and the check below shows that this call left it open.
            EXPECT_FALSE(app_->CloseTopScreen());  // Escape would quit now
            // The settings popup it was opened from is still there.
            EXPECT_EQ(Find("Info Popup") != nullptr, viaSettings);
            if (viaSettings) {
                Press("Close Button");
                // The popup may take several frames to go, so this waits for it, up to 600. If it
                // stayed, the next round that does not come through the settings would find it and
                // fail.
                for (int i = 0; i < 600 && Find("Info Popup") != nullptr; ++i) app_->RunFrames(1);
            }
        }
    }
}

}  // namespace
}  // namespace vornel
