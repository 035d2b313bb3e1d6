/*
 * Runs whole spins through the game's frame loop and checks when reels stop, what is stored at
 * settlement and what the player sees and hears. A spin passes from StartSpin through one stop per
 * reel, each stop scheduling the next, to StopSpin, which settles it and starts a count-up if
 * something was won. Tests of timing read the engine's clock frame by frame, so their tolerances
 * are one frame wide. Tests of the presentation skip the reels: they set the win fields by hand
 * and call StopSpin directly. Scripted numbers must follow the order of the game's draws, ending
 * with the review chance after a win.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PayTable.h"
#include "presentation/Effect.h"
#include "presentation/Number.h"
#include "presentation/PopAnimation.h"
#include "reels/Item.h"
#include "reels/Reel.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

using testing::GameFixture;

constexpr double kFrame = 1.0 / 60.0;

class SpinSequence : public GameFixture {
  protected:
    // Runs frames until the spin is over; returns the game time of each reel's
    // stop and of the settlement.
    struct Timeline {
        // Zero stands for "not seen yet" in these times, which works because frames have run by
        // the time anything stops.
        std::array<double, 3> stopped{};
        double settled = 0;
    };
    // Call it right after StartSpin. It knows a stop by the reel's status dropping to 0 and the
    // settlement by a change of the stored spin count, so calling it after the settlement would
    // leave `settled` at 0.
    Timeline Play(Game& g) {
        Timeline t;
        const std::string before = Stored("SpinCount");
        std::array<bool, 3> done{};
        // The limit of 1800 frames, 30 seconds of game time, turns a spin that hangs into a
        // failure instead of an endless loop.
        for (int i = 0; i < 60 * 30 && g.isSpinning; ++i) {
            engine->RunFrame(kFrame);
            for (int k = 0; k < 3; ++k) {
                // The flag keeps the first frame in which the reel stands; later frames would
                // overwrite the time.
                if (!done[k] && g._reelStatus[k] == 0) {
                    done[k] = true;
                    t.stopped[k] = engine->time();
                }
            }
            if (t.settled == 0 && Stored("SpinCount") != before) t.settled = engine->time();
        }
        EXPECT_FALSE(g.isSpinning) << "the spin never ended";
        return t;
    }
    // Row 0 is the payline row, so this is the strip index the player sees as the result.
    static int Centre(const Reel& r) { return r.ItemAtRow(0)->GetIndex(); }
};

// The outcome is fixed when StartSpin returns. The test takes the stops, win and bet at that
// moment and then checks that the animation arrives at them and that the settlement books them.
TEST_F(SpinSequence, TwentySpinsLandOnTheDrawnStopsAndStoreTheSettledState) {
    // Has to be set before Launch, so that the game runs on the seeded generator rather than on a
    // script.
    useSeeded = true;
    Game& g = Launch();
    std::int64_t winAll = 0;
    for (int spin = 1; spin <= 20; ++spin) {
        SCOPED_TRACE("spin " + std::to_string(spin));
        const std::int64_t before = g._credit;
        g.StartSpin();
        ASSERT_TRUE(g.isSpinning);
        const std::array<int, 3> drawn = g._reelIndex;
        const int win = g._win, bet = g._bet;
        // Nothing is stored until settlement: a spin cut off costs nothing.
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 300), before);

        const Timeline t = Play(g);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Centre(*g._reels[k]), drawn[k]) << "reel " << k;
        EXPECT_LT(t.stopped[0], t.stopped[1]);
        EXPECT_LT(t.stopped[1], t.stopped[2]);
        // Settlement 3 x 0.1 s after the last stop (to the frame).
        EXPECT_NEAR(t.settled - t.stopped[2], 0.3, kFrame + 1e-9);

        winAll += win;
        EXPECT_EQ(g._credit, before - bet + win);
        // The fallback of -1 cannot be a real balance, so a missing entry fails the check.
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), g._credit);
        EXPECT_EQ(SecurityPrefs::GetLong("WinAll", -1), winAll);
        EXPECT_EQ(SecurityPrefs::GetInt("Bet", -1), bet);
        EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", -1), spin);
        EXPECT_EQ(Stored("Reel"), std::to_string(drawn[0]) + "|" + std::to_string(drawn[1]) + "|" +
                                      std::to_string(drawn[2]));
        // The displayed number has to agree with the balance once any count-up is over.
        EXPECT_EQ(g.creditNumber->_current, g._credit);
        for (int i = 0; i < 150; ++i) engine->RunFrame(kFrame);  // let titles and flashes end
    }
}

// A step that took 7 ticks instead of 6 made a long first reel land after the
// second now and then (spin 221 of this seed, both in the same frame).
TEST_F(SpinSequence, ReelsAlwaysLandLeftToRight) {
    useSeeded = true;
    Game& g = Launch();
    // Enough for 400 spins at any luck; running out would open the free credits instead of
    // spinning.
    g._credit = 1'000'000;
    for (int spin = 0; spin < 400; ++spin) {
        g.StartSpin();
        const Timeline t = Play(g);
        // Strictly less, so two reels landing in the same frame count as a failure.
        ASSERT_LT(t.stopped[0], t.stopped[1]) << "spin " << spin;
        ASSERT_LT(t.stopped[1], t.stopped[2]) << "spin " << spin;
    }
}

TEST_F(SpinSequence, TheNextReelStopsItsGapPlusFiveToSevenStepsLater) {
    Game& g = Launch();
    // A streak gives 70 %, so each 50 makes a favourable reel, and the 50 in third place leaves
    // the position unlowered. The 25 steps of 0.03 s make the 0.75 s.
    random.Script({7,                                   // streak of 7 (first spin)
                   50, 10, 50, 50, 20, 50, 50, 30, 50,  // stops 10, 20, 30
                   0, 25,                               // reel loop, reel 0 stops 0.75 s in
                   6, 5,                                // the next stops: gap + 6, gap + 5 steps
                   50});  // 7, 6, 3 pays the stake back: the review chance
    g.StartSpin();
    std::vector<std::pair<int, int>> broken;
    for (Reel* r : g._reels) {
        // The game's own handler is kept and called from the wrapper, because it schedules the
        // next reel's stop. Without forwarding, the spin would never finish.
        auto forward = r->onReelBroken;
        r->onReelBroken = [&broken, forward](int gap, int index) {
            broken.emplace_back(gap, index);
            forward(gap, index);
        };
    }
    Play(g);
    // Shows that the third stop schedules nothing more: the two R(5,8) numbers and the review
    // chance use up the script.
    EXPECT_EQ(random.left(), 0u);
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[0].second, 0);
    EXPECT_EQ(broken[2].second, 2);
    EXPECT_EQ(g._reelIndex, (std::array<int, 3>{10, 20, 30}));
}

// The upper bound of a draw is exclusive, so 29 and 7 are the largest values possible and 20 and 5
// the smallest. Both cases together cover the two ends of each range.
TEST_F(SpinSequence, TheReelLoopAndTheStopDelaysReachBothEndsOfTheirDraws) {
    struct Case {
        int loop;     // R(0, clips): the reel loop's clip
        int first;    // R(20, 30): steps before reel 0's stop, 0.6 to 0.87 s
        int next[2];  // R(5, 8): steps after the gap before reels 1 and 2 stop
    };
    for (const Case& c : {Case{0, 20, {5, 7}}, Case{2, 29, {7, 5}}}) {
        const std::string what = "first " + std::to_string(c.first);
        store.DeleteAll();  // a first start each time: its spin starts a streak
        Game& g = Launch();
        // Three clips make the draw R(0,3), so a loop value of 2 tests the last clip.
        g.reelSound = {std::make_shared<AudioClip>(AudioClip{"reel_0", ""}),
                       std::make_shared<AudioClip>(AudioClip{"reel_1", ""}),
                       std::make_shared<AudioClip>(AudioClip{"reel_2", ""})};
        random.Script({7, 50, 10, 50, 50, 20, 50, 50, 30, 50});  // streak, stops 10, 20, 30
        random.Script({c.loop, c.first, c.next[0], c.next[1], 50});  // ..., the review chance
        audio.played.clear();
        random.ClearLog();
        struct Broken {
            int gap;
            double at;
        };
        std::vector<Broken> broken;
        for (Reel* r : g._reels) {
            r->onReelBroken = [this, &broken, forward = r->onReelBroken](int gap, int index) {
                // The time is noted before forwarding, since the next stop is counted from this
                // moment.
                broken.push_back({gap, engine->time()});
                forward(gap, index);
            };
        }
        const double start = engine->time();
        g.StartSpin();
        EXPECT_THAT(audio.played,
                    ::testing::Contains("reel_" + std::to_string(c.loop) + " after 0.000000"));
        Play(g);
        const std::vector<std::string> log = random.Log();
        ASSERT_EQ(log.size(), 15u) << what;
        // The first ten entries are the streak and three numbers for each of three reels; the five
        // after them belong to the sound, the delays and the review chance.
        EXPECT_EQ(std::vector<std::string>(log.begin() + 10, log.end()),
                  (std::vector<std::string>{
                      "R(0,3)=" + std::to_string(c.loop), "R(20,30)=" + std::to_string(c.first),
                      "R(5,8)=" + std::to_string(c.next[0]), "R(5,8)=" + std::to_string(c.next[1]),
                      "R(0,100)=50"}))
            << what;
        // Each stop takes effect on the first frame at or after its time.
        ASSERT_EQ(broken.size(), 3u) << what;
        // Later stops are measured from the frame in which the previous reel broke, not from the
        // start. With a gap of 3 and a draw of 5, the next is due 8 x 0.03 = 0.24 s later.
        const double due[3] = {start + c.first * 0.03,
                               broken[0].at + (broken[0].gap + c.next[0]) * 0.03,
                               broken[1].at + (broken[1].gap + c.next[1]) * 0.03};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(broken[k].at, due[k] - 1e-6) << what << ", reel " << k;
            EXPECT_LT(broken[k].at, due[k] + kFrame + 1e-6) << what << ", reel " << k;
        }
    }
}

// Only the right strip holds the x50 symbol, so no spin reaches this rule:
// two x50 symbols on the payline of the first two reels hold the last reel
// back 20 to 29 steps more.
TEST_F(SpinSequence, TwoMultipliersOnTheFirstReelsHoldTheLastOneBack) {
    for (const auto& [a, extra] : {std::pair{5, 20}, std::pair{7, 29}}) {
        Game& g = Launch();
        // Entry 1 of each reel is the payline row, the only one this rule looks at here.
        g._reelItem[0][1] = g._reelItem[1][1] = symbol::kMultiplier;
        g._reelIndex[2] = 12;
        // A value no stop can have, so the loop below sees the moment when the target 12 is handed
        // to the reel.
        g._reels[2]->_stop = -1;
        random.ClearLog();
        random.Script({a, extra});
        const double start = engine->time();
        // Called directly with a gap of 3 for the middle reel, as if it had just broken. The
        // hold-back is drawn after the usual 5 to 7 steps.
        g.OnReelBroken(3, 1);
        EXPECT_EQ(random.Log(), (std::vector<std::string>{"R(5,8)=" + std::to_string(a),
                                                          "R(20,30)=" + std::to_string(extra)}));
        while (g._reels[2]->_stop != 12 && engine->time() < start + 3) engine->RunFrame(kFrame);
        // The first pair gives 28 steps, 0.84 s, and the second 39 steps, 1.17 s; both lie well
        // within the loop's limit of 3 s.
        const double due = start + (3 + a + extra) * 0.03;
        EXPECT_GE(engine->time(), due - 1e-6) << a << " + " << extra;
        EXPECT_LT(engine->time(), due + kFrame + 1e-6) << a << " + " << extra;
    }
}

// A settled result and what it should show; an empty title means that no title node may exist.
struct WinCase {
    const char* name;
    int bet, win, type;
    bool covers;
    const char* title;
};

// GameFixture is already a test fixture, so the parameter comes in through WithParamInterface
// instead of TestWithParam.
class WinPresentation : public GameFixture, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinPresentation, CoversAndTitleFollowTheWin) {
    const WinCase& c = GetParam();
    Game& g = Launch();
    g.isSpinning = true;
    g._bet = c.bet;
    g._win = c.win;
    g._winType = {c.type};
    // Key 0 is the payline, here with all three reels marked as winning.
    g._paylineWin = {{1, 1, 1}};
    g.StopSpin();

    for (Effect* cover : g._reelCovers) EXPECT_EQ(cover->isRunningEffect, c.covers);
    Node* title = g.gameView->FindChild("Result Title");
    EXPECT_EQ(g.ResultTitleName(), c.title);
    if (std::string(c.title).empty()) {
        EXPECT_EQ(title, nullptr);
    } else {
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->localPosition, (Vec3{g.SAFE_POSITION.x, g.SAFE_POSITION.y, 0}));
    }
    EXPECT_EQ(g.isSpinning, c.win >= 1);  // a win ends with its count-up
    EXPECT_EQ(g.isRunLineEffect, c.win >= 1);
}

// The covers depend on the win relative to the bet: 10 at bet 2 is five times the stake and shows
// them, while 4 at bet 2 is only twice and does not.
INSTANTIATE_TEST_SUITE_P(Wins, WinPresentation,
                         ::testing::Values(WinCase{"no_win", 2, 0, 100, false, ""},
                                           WinCase{"bars_at_bet_1", 1, 5, 10, true, "awesome"},
                                           WinCase{"one_special_at_bet_2", 2, 4, 12, false, ""},
                                           WinCase{"two_specials_at_bet_2", 2, 10, 11, true,
                                                   "awesome"},
                                           WinCase{"red_sevens", 1, 60, 3, true, "triple"},
                                           WinCase{"triple_wild", 1, 80, 2, true, "triplewild"},
                                           WinCase{"super", 2, 12500, 1, true, "super"},
                                           WinCase{"eights", 1, 10, 9, true, "awesome"},
                                           WinCase{"stake_back", 2, 2, 13, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The count limit is exclusive, so 50 spins fail even with a draw of 0, while at 51 spins both 0
// and 1 pass.
TEST_F(SpinSequence, TheReviewPromptNeedsMoreThanFiftySpinsAndADrawOfAtMostOne) {
    struct Case {
        int spins, draw;
        bool shown;
    };
    for (const Case& c : {Case{50, 0, false}, Case{51, 0, true}, Case{51, 1, true},
                          Case{51, 2, false}}) {
        Game& g = Launch();
        g._spinCount = c.spins;
        g.isSpinning = true;
        g._bet = 1;
        g._win = 5;
        g._winType = {wintype::kOneSpecial};
        g._paylineWin = {{1, 0, 0}};
        random.Script({c.draw});  // the review chance
        g.StopSpin();
        for (int i = 0; i < 6 * 30 && g.isSpinning; ++i) engine->RunFrame(kFrame);
        ASSERT_FALSE(g.isSpinning);
        // The chance is drawn in the 50-spin case too, so the count does not save a draw.
        EXPECT_EQ(random.left(), 0u);
        EXPECT_EQ(g.coverView->FindChild("Confirm Popup") != nullptr, c.shown)
            << c.spins << " spins, draw " << c.draw;
    }
}

TEST_F(SpinSequence, CountUpEndsTheSpinAndPulsesTheWinningCellsMeanwhile) {
    Game& g = Launch();
    g.isSpinning = true;
    g._bet = 1;
    g._win = 100;
    g._winType = {wintype::kOneSpecial};
    g._paylineWin = {{1, 0, 0}};
    random.Script({50});  // the review chance at the end of the count-up
    // StartSpin never ran, so no stake was taken and the balance becomes 300 + 100.
    g.StopSpin();
    // Stored before the counting starts: a count-up cut off keeps the new balance.
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 400);
    // One frame is needed before the pulse shows. Only reel 0 is marked in the payline entry, so
    // reel 1 must stay still.
    engine->RunFrame(kFrame);
    EXPECT_TRUE(g._reels[0]->ItemAtRow(0)->isRunningEffect);
    EXPECT_FALSE(g._reels[1]->ItemAtRow(0)->isRunningEffect);
    for (int i = 0; i < 6 * 30 && g.isSpinning; ++i) engine->RunFrame(kFrame);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_FALSE(g.isRunLineEffect);
    EXPECT_EQ(g.creditNumber->_current, 400);
    EXPECT_EQ(random.left(), 0u);
    EXPECT_EQ(g.winNumber->text->text, "100");
    EXPECT_THAT(audio.played, ::testing::Contains("credit 1.000000"));
}

TEST_F(SpinSequence, SoundsFollowTheSoundSetting) {
    Game& g = Launch();
    audio.played.clear();
    g.PlaySound(g.creditSound, 0.3f, 0.0);
    g.PlaySound(g.creditSound, 0.3f, 0.1);  // the source's own clip, later, at its volume
    g.PlaySound(nullptr, 1.0f, 0.0);
    // An immediate sound is logged with its volume and a delayed one with its delay. The null clip
    // leaves no entry.
    EXPECT_EQ(audio.played, (std::vector<std::string>{"credit 0.300000", "credit after 0.100000"}));
    g.isSound = false;
    g.PlaySound(g.creditSound, 1.0f, 0.0);
    g.PlaySound(g.creditSound, 1.0f, 0.5);
    g.OnBetOne();  // its button sound too
    // Still the two entries from before, so the setting silences immediate, delayed and button
    // sounds alike.
    EXPECT_EQ(audio.played.size(), 2u);
}

TEST_F(SpinSequence, BetButtonsDoNothingDuringASpin) {
    Game& g = Launch();
    // The game starts at bet 2, so one press wraps round to 1 and the next goes back up to 2. Each
    // press outside a spin also stores the bet.
    g.OnBetOne();
    EXPECT_EQ(g._bet, 1);
    EXPECT_EQ(g.betNumber->text->text, "1");
    EXPECT_EQ(SecurityPrefs::GetInt("Bet", 0), 1);
    g.OnBetOne();
    EXPECT_EQ(g._bet, 2);

    g.isSpinning = true;
    audio.played.clear();
    g.OnBetOne();
    g.OnMaxBet();
    EXPECT_EQ(g._bet, 2);
    EXPECT_TRUE(audio.played.empty());
}

TEST_F(SpinSequence, MaxBetFitsTheBetToTheBalance) {
    Game& g = Launch();
    g._credit = 1;
    g._bet = 1;
    // Max bet starts the spin itself, so the script must hold a full one: streak, three favourable
    // reels, sound and stop delay.
    random.Script({7, 50, 0, 50, 50, 0, 50, 50, 0, 50, 0, 20});
    g.OnMaxBet();
    EXPECT_EQ(g._bet, 1);
    EXPECT_TRUE(g.isSpinning);
    EXPECT_EQ(g._credit, 0);

    // With no credit at all there is no bet to fit, so the old one stays and the free credits
    // open.
    Game& broke = Launch();
    broke._credit = 0;
    const int bet = broke._bet;
    broke.serviceLog.clear();
    broke.OnMaxBet();
    EXPECT_EQ(broke.serviceLog, std::vector<std::string>{"ShowFreeCredits"});
    EXPECT_EQ(broke._bet, bet);
}

}  // namespace
}  // namespace vornel
