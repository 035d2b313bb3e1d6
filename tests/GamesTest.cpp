// The game's side of the games service: the silent sign-in at start-up with
// its catch-up report, the reports of a winning spin, and the two buttons.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PayTable.h"
#include "support/GameFixture.h"
#include "support/ScriptedGames.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::GameFixture;
using testing::ScriptedGames;

constexpr double kFrame = 1.0 / 60.0;

// A call the game makes is logged as text in service.calls, and a sign-in stays pending until the
// test calls service.Answer, so each test decides when and how it ends.
class GamesTest : public GameFixture {
  protected:
    GamesTest() {
        // Set here so that it is in place before any Launch. Tests reset the service with service
        // = {}, which assigns into the same object and keeps this pointer good.
        games = &service;
        useSeeded = true;  // the review chance after each count-up
    }

    // A settled win of `type`, paid `win`, with the count-up run out.
    void Win(Game& g, int type, int win) {
        // Fakes the state of a spin with one win type on one payline, then lets StopSpin and the
        // frames after it do the rest. isSpinning has to start true, since its fall to false is
        // what ends the frame loop.
        g.isSpinning = true;
        g._bet = 1;
        g._win = win;
        g._winType = {type};
        g._paylineWin = {{1, 1, 1}};
        g.StopSpin();
        // At most 3600 steps of 1/60 s, a minute of game time, so a count-up that never ends fails
        // the assert instead of hanging the test.
        for (int i = 0; i < 60 * 60 && g.isSpinning; ++i) engine->RunFrame(kFrame);
        ASSERT_FALSE(g.isSpinning);
    }

    ScriptedGames service;
};

TEST_F(GamesTest, SilentSignInReportsTheStoredTotalAndMarksAuthenticated) {
    // Zero has to come first: nothing is written for it, so it covers a store without WinAll,
    // which is still reported as score 0. After the 1500 round the key would be there.
    for (const std::int64_t stored : {std::int64_t{0}, std::int64_t{1500}}) {
        service = {};
        if (stored > 0) SecurityPrefs::SetLong("WinAll", stored);
        Launch();
        ASSERT_THAT(service.calls, ElementsAre("sign in silently"));
        EXPECT_EQ(Stored("Authenticated"), "");
        service.Answer(SignInStatus::Success);
        EXPECT_THAT(service.calls, ElementsAre("sign in silently",
                                               "score " + std::to_string(stored) +
                                                   " leaderboard_total_wins"));
        EXPECT_EQ(Stored("Authenticated"), "True");
        // The store outlives a Launch, so the mark must go or the next round's check before the
        // answer would find it.
        SecurityPrefs::DeleteKey("Authenticated");
    }
}

TEST_F(GamesTest, AFailedSilentSignInReportsNothingAndStoresNothing) {
    for (const SignInStatus status : {SignInStatus::UiSignInRequired, SignInStatus::NetworkError,
                                      SignInStatus::Canceled}) {
        service = {};
        Launch();
        service.Answer(status);
        EXPECT_THAT(service.calls, ElementsAre("sign in silently")) << ToString(status);
        EXPECT_EQ(Stored("Authenticated"), "");
    }
}

TEST_F(GamesTest, AWinningSpinReportsItsAchievementThenTheNewTotal) {
    SecurityPrefs::SetLong("WinAll", 40);
    service.signedIn = true;
    Game& g = Launch();
    // Drops what start-up logged, so the lists below hold the spins' calls alone. 40 + 80 gives
    // 120, and the 5 of the next win gives 125.
    service.calls.clear();

    Win(g, wintype::kTripleWild, 80);
    EXPECT_THAT(service.calls, ElementsAre("progress achievement_triple_wild 100.000000",
                                           "score 120 leaderboard_total_wins"));

    // A win type past 8 has no achievement: only the total goes.
    service.calls.clear();
    Win(g, wintype::kAnyBars, 5);
    EXPECT_THAT(service.calls, ElementsAre("score 125 leaderboard_total_wins"));

    // Each of the eight in its place.
    for (int type = 1; type <= 8; ++type) {
        service.calls.clear();
        Win(g, type, 1);
        // Guards the front() below, which must not be called on an empty list. achievementID
        // counts from zero, so type 1 is entry 0 and type 8 is entry 7.
        ASSERT_FALSE(service.calls.empty());
        EXPECT_EQ(service.calls.front(),
                  "progress " + g.achievementID[static_cast<std::size_t>(type - 1)] +
                      " 100.000000");
    }
}

TEST_F(GamesTest, AWinWhileSignedOutIsReportedByTheNextSilentSignIn) {
    Game& g = Launch();
    service.Answer(SignInStatus::UiSignInRequired);
    service.calls.clear();
    Win(g, wintype::kTripleRedSeven, 60);
    EXPECT_THAT(service.calls, IsEmpty());

    // A second start with a fresh log but the same store: the 60 won while signed out comes back
    // from there.
    service = {};
    Launch();
    service.Answer(SignInStatus::Success);
    EXPECT_THAT(service.calls,
                ElementsAre("sign in silently", "score 60 leaderboard_total_wins"));
}

TEST_F(GamesTest, TheButtonsSignInWithAPromptFirstWhenSignedOut) {
    struct Case {
        const char* name;
        void (Game::*press)();
        const char* screen;
    };
    for (const Case& c : {Case{"leaderboard", &Game::OnLeaderBoard,
                               "leaderboard screen leaderboard_total_wins"},
                          Case{"achievements", &Game::OnAchievement, "achievements screen"}}) {
        SCOPED_TRACE(c.name);
        service = {};
        Game& g = Launch();
        service.Answer(SignInStatus::UiSignInRequired);
        service.calls.clear();

        // Cancelled: nothing opens; pressing again asks again.
        (g.*c.press)();
        service.Answer(SignInStatus::Canceled);
        (g.*c.press)();
        EXPECT_THAT(service.calls, ElementsAre("sign in with prompt", "sign in with prompt"));
        service.Answer(SignInStatus::Success);
        EXPECT_THAT(service.calls, ElementsAre("sign in with prompt", "sign in with prompt",
                                               c.screen));
        // Signed in now: the screen opens at once, and no stored total is sent.
        service.calls.clear();
        (g.*c.press)();
        EXPECT_THAT(service.calls, ElementsAre(c.screen));
        // A prompted sign-in leaves the mark unset, unlike a silent one.
        EXPECT_EQ(Stored("Authenticated"), "");
        EXPECT_THAT(audio.played, ::testing::Contains("button 1.000000"));
    }
}

}  // namespace
}  // namespace vornel
