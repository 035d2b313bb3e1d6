// Quick spin: with the switch on, the spin button pressed while the reels move
// lands them at once on their drawn stops, and the spin ends as it would have:
// the same stops, payment, sounds, stored entries and generator. Off, such a
// press changes nothing at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "app/StateDump.h"
#include "platform/input/PadEvent.h"
#include "reels/Item.h"
#include "reels/Reel.h"
#include "support/GameFixture.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Its first spin (a lucky streak) pays 10 at bet 2, so the count-up, its
// sounds and the review draw at its end are in it.
constexpr std::uint64_t kSeed = 10;

struct Ending {
    std::array<int, 3> centres{};     // what the reels show on the payline
    std::array<int, 3> drawn{};       // the stops the spin drew
    std::array<double, 3> stopped{};  // when each reel stopped, from the press of spin
    double settled = 0;               // when the spin was stored
    std::int64_t credit = 0;
    std::int32_t win = 0;
    std::map<std::string, std::string> store;  // every entry but the switch's own
    std::vector<std::string> played, stoppedSounds;
    std::vector<int> nextDraws;  // what the generator gives after the spin
};

class QuickSpin : public testing::GameFixture {
  protected:
    // One seeded first spin from an empty store, spin pressed again `pressAt`
    // seconds after the first press (none: never).
    Ending Play(bool quick, std::optional<double> pressAt) {
        store.DeleteAll();
        seeded = SeededRandom{kSeed};
        useSeeded = true;
        Game& g = Launch();
        g.SetQuickSpin(quick);
        audio.played.clear();
        audio.stopped.clear();

        Ending e;
        const double start = engine->time();
        g.StartSpin();
        e.drawn = g._reelIndex;
        bool pressed = false;
        std::array<bool, 3> done{};
        for (int i = 0; i < 60 * 30 && (g.isSpinning || g.creditNumber->_current != g._credit);
             ++i) {
            if (pressAt && !pressed && engine->time() - start >= *pressAt) {
                pressed = true;
                const bool moving = std::count(g._reelStatus.begin(), g._reelStatus.end(), 1) > 0;
                g.StartSpin();  // the spin button's click
                if (quick && moving) {
                    EXPECT_EQ(g._reelStatus, (std::array<int, 3>{0, 0, 0}))
                        << "landed in the frame of the press";
                }
            }
            engine->RunFrame(kFrame);
            for (int k = 0; k < 3; ++k) {
                if (!done[k] && g._reelStatus[k] == 0) {
                    done[k] = true;
                    e.stopped[k] = engine->time() - start;
                }
            }
            if (e.settled == 0 && Stored("SpinCount") == "1") e.settled = engine->time() - start;
        }
        EXPECT_FALSE(g.isSpinning) << "the spin never ended";
        for (int k = 0; k < 3; ++k) e.centres[k] = g._reels[k]->ItemAtRow(0)->GetIndex();
        e.credit = g._credit;
        e.win = g._win;
        e.store = store.entries();
        e.store.erase(SecurityPrefs::EntryName("quickSpin"));
        e.played = audio.played;
        e.stoppedSounds = audio.stopped;
        for (int i = 0; i < 8; ++i) e.nextDraws.push_back(seeded.Range(0, 1 << 30));
        return e;
    }
};

void ExpectTheSameEnd(const Ending& got, const Ending& want) {
    EXPECT_EQ(got.drawn, want.drawn);
    EXPECT_EQ(got.centres, want.centres);
    EXPECT_EQ(got.centres, want.drawn) << "every reel shows its drawn stop";
    EXPECT_EQ(got.credit, want.credit);
    EXPECT_EQ(got.win, want.win);
    EXPECT_EQ(got.store, want.store) << "Credit, WinAll, Bet, SpinCount, Reel and the rest";
    EXPECT_EQ(got.played, want.played) << "the same sounds in the same order";
    EXPECT_EQ(got.stoppedSounds, want.stoppedSounds);
    EXPECT_EQ(got.nextDraws, want.nextDraws) << "the same draws, no more, no fewer";
}

TEST_F(QuickSpin, APressWhileTheReelsMoveLandsThemAtOnceAndTheSpinEndsAsItWouldHave) {
    const Ending left = Play(false, std::nullopt);
    ASSERT_GE(left.win, 1) << "the seed no longer pays on its first spin";
    const auto [t0, t1, t2] = left.stopped;
    // Before the middle and right reels start; the left one stopping or just
    // before its stop takes effect; between the landings; in the settle wait.
    for (const double at : {0.1, 0.5, t0 - 0.05, (t0 + t1) / 2, (t1 + t2) / 2, t2 + 0.1}) {
        SCOPED_TRACE("pressed at " + std::to_string(at) + " s (reels stop at " +
                     std::to_string(t0) + ", " + std::to_string(t1) + ", " + std::to_string(t2) +
                     " s)");
        const Ending off = Play(false, at);
        ExpectTheSameEnd(off, left);
        EXPECT_EQ(off.stopped, left.stopped) << "off: the press changes nothing";
        EXPECT_EQ(off.settled, left.settled);

        const Ending quick = Play(true, at);
        ExpectTheSameEnd(quick, left);
        if (at < t2) {
            // Every reel still moving stopped in the frame of the press (the
            // first to reach `at`), then the settle wait of 3 x 0.1 s as after
            // any last stop.
            for (int k = 0; k < 3; ++k) {
                if (left.stopped[k] <= at) {
                    EXPECT_EQ(quick.stopped[k], left.stopped[k]) << k;
                } else {
                    EXPECT_LE(quick.stopped[k], at + 2 * kFrame + 1e-9) << k;
                }
            }
            EXPECT_NEAR(quick.settled - quick.stopped[2], 0.3, kFrame + 1e-9);
        } else {
            EXPECT_EQ(quick.stopped, left.stopped) << "settling already: nothing to stop";
            EXPECT_EQ(quick.settled, left.settled);
        }
    }
}

class QuickSpinSwitch : public testing::ScratchDirTest {
  protected:
    QuickSpinSwitch() : ScratchDirTest("vornel-quick-") {}
};

PadEvent PadA() {
    PadEvent e;
    e.kind = PadEvent::Kind::Button;
    e.button = PadButton::A;
    return e;
}

bool ReelsMove(const Game& g) {
    return std::count(g._reelStatus.begin(), g._reelStatus.end(), 1) > 0;
}

// Spins with Space, presses again 0.5 s later with `again` and reports
// whether the reels were still moving a frame after that; then lets the spin end.
bool StillMovingAfterASecondPress(GameApp& app, const std::function<void()>& again) {
    app.KeyPressed("space");
    app.RunFrames(30);
    EXPECT_TRUE(ReelsMove(app.game()));
    again();
    app.RunFrames(1);
    const bool moving = ReelsMove(app.game());
    for (int i = 0; i < 60 * 30 && app.game().isSpinning; ++i) app.RunFrames(1);
    EXPECT_FALSE(app.game().isSpinning);
    return moving;
}

TEST_F(QuickSpinSwitch, TheSwitchIsStoredAndLetsSpaceAndThePadStopTheReelsOnlyWhileOn) {
    const auto press = [](GameApp& app, std::string_view name) {
        ASSERT_TRUE(app.Press(name)) << name;
        app.RunFrames(1);
    };
    const auto picture = [](GameApp& app) {
        return FindTopmostNamed(app.engine().root(), "Quick Spin Button")->image->sprite->path;
    };
    {
        GameApp app(testing::QuietGame(dir, kSeed));
        app.RunFrames(2);
        EXPECT_FALSE(app.game().quickSpin) << "off by default";
        EXPECT_EQ(StateDump(app)["state"]["quickSpin"], false);
        EXPECT_TRUE(StillMovingAfterASecondPress(app, [&] { app.KeyPressed("space"); }));
        EXPECT_TRUE(StillMovingAfterASecondPress(app, [&] { app.PadInput(PadA()); }));

        press(app, "Setting Button");
        EXPECT_EQ(picture(app), "Images/bt_gray");
        press(app, "Quick Spin Button");
        EXPECT_TRUE(app.game().quickSpin);
        EXPECT_EQ(picture(app), "Images/bt_green");
        EXPECT_EQ(SecurityPrefs::GetString("quickSpin", ""), "True");
        EXPECT_EQ(StateDump(app)["state"]["quickSpin"], true);
        press(app, "Close Button");
        app.RunFrames(5);
        EXPECT_FALSE(StillMovingAfterASecondPress(app, [&] { app.KeyPressed("space"); }));
        EXPECT_FALSE(StillMovingAfterASecondPress(app, [&] { app.PadInput(PadA()); }));
        EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 4);
    }
    {
        GameApp app(testing::QuietGame(dir, kSeed));
        app.RunFrames(2);
        EXPECT_TRUE(app.game().quickSpin) << "kept across starts";
        press(app, "Setting Button");
        EXPECT_EQ(picture(app), "Images/bt_green");
        press(app, "Quick Spin Button");
        EXPECT_FALSE(app.game().quickSpin);
        EXPECT_EQ(SecurityPrefs::GetString("quickSpin", ""), "False");
    }
}

}  // namespace
}  // namespace vornel
