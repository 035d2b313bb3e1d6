// The soak player: the real game, played headless through clicks on its
// buttons, past every screen a long session meets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Parts.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "storage/SecurityPrefs.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

using testing::Execute;
using testing::Result;

class AutoplayTest : public testing::ScratchDirTest {
  protected:
    AutoplayTest() : ScratchDirTest("vornel-autoplay-") {}

    // A headless game on the test's data directory, its clock moving with the
    // frames from `now`; `sets` are --set overrides.
    std::unique_ptr<GameApp> Start(std::vector<std::string> sets, const char* now,
                                   std::optional<std::int64_t> credit = std::nullopt,
                                   std::uint64_t seed = 5, int fps = 60) {
        CommandLine options;
        options.dataDir = dir / "data";
        options.headless = true;
        options.seed = seed;
        options.fps = fps;
        options.now = ParseUtcIso(now);
        options.sets = std::move(sets);
        options.credit = credit;
        return std::make_unique<GameApp>(options);
    }

    // Runs frames until the player has finished (or `frames` have run).
    static void Play(GameApp& app, Autoplay& player, int frames = 200'000) {
        for (int i = 0; i < frames && !player.finished(); ++i) {
            player.BeforeFrame();
            app.Step(app.NextFrameLength());
            player.AfterFrame();
        }
    }

    // LEADERS, then the name typed and "Sign In": the leaderboard is on top.
    static void SignIn(GameApp& app) {
        app.game().OnLeaderBoard();
        app.RunFrames(30);
        app.TypeText("Ann");
        app.RunFrames(1);
        app.Press("Sign In");
        app.RunFrames(60);
    }

    static int Given(const Autoplay& player, const std::string& answer) {
        const auto it = player.answers().find(answer);
        return it == player.answers().end() ? 0 : it->second;
    }
};

// No question answered beforehand: the consent form and the notification
// question come at the start.
const std::vector<std::string> kFirstStart = {};
// No question over the machine.
const std::vector<std::string> kNoQuestions = {"notifications.permission=allowed",
                                               "ads.consent_geography=not_eea"};

TEST_F(AutoplayTest, PlaysAFirstStartOnPastTheReviewPrompt) {
    // Seed 3 brings the review prompt (it can come only after the 50th spin)
    // at the 54th; the player goes on past it. Frames of 1/20 s play the same
    // game in fewer of them.
    auto app = Start(kFirstStart, "2026-03-02T10:00:00Z", std::nullopt, 3, 20);
    Autoplay player(app->engine(), app->input(), app->game(), 80);
    Play(*app, player);
    ASSERT_EQ(player.exitCode(), 0) << player.failure() << "\n" << player.AnswersReport();
    EXPECT_EQ(player.settled(), 80);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 80) << "every spin kept";
    EXPECT_EQ(Given(player, "consent form: Do Not Consent"), 1);
    EXPECT_EQ(Given(player, "notification question: Don't Allow"), 1);
    EXPECT_EQ(Given(player, "review prompt: Later"), 1) << player.AnswersReport();
    EXPECT_FALSE(app->game().isReview) << "\"Later\" stores nothing";
    EXPECT_EQ(Given(player, "machine: SPIN"), 80) << "one press a spin, none lost";
}

TEST_F(AutoplayTest, AtZeroCreditsTheVideoIsWatchedAndItsCreditsCollected) {
    // A first start: the video is ready at once, the bonuses are not. With
    // notifications refused before, seed 3 asks about reminders after the video.
    auto app = Start({"notifications.permission=denied_for_good", "ads.consent_geography=not_eea"},
                     "2026-03-02T10:00:00Z", 0, 3);
    Autoplay player(app->engine(), app->input(), app->game(), 2);
    Play(*app, player);
    ASSERT_EQ(player.exitCode(), 0) << player.failure() << "\n" << player.AnswersReport();
    // Pressed before it had loaded, then again after a pause.
    EXPECT_EQ(Given(player, "ads not ready: OK"), 1) << player.AnswersReport();
    EXPECT_EQ(Given(player, "free credits: video"), 2);
    EXPECT_EQ(Given(player, "rewarded video: Close Ad") +
                  Given(player, "second network's rewarded video: Close Ad"),
              1);
    EXPECT_EQ(Given(player, "earned credits: COLLECT"), 1);
    EXPECT_EQ(Given(player, "free credits: Close"), 1);
    EXPECT_EQ(Given(player, "reminder question: CLOSE"), 1);
    EXPECT_EQ(Given(player, "free credits: hourly bonus"), 0);
    EXPECT_EQ(Given(player, "interstitial: Close Ad"), 0) << "none after a video";
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 2);
}

TEST_F(AutoplayTest, ReadyBonusesAreCollectedAndThePopupClosedAfterItsInterstitial) {
    // The first start sets the deadlines; a day later both bonuses are ready.
    {
        auto first = Start(kNoQuestions, "2026-03-02T10:00:00Z");
        first->RunFrames(2);
    }
    auto app = Start(kNoQuestions, "2026-03-03T12:00:00Z", 0);
    app->RunFrames(60);  // a second for the interstitial to load
    Autoplay player(app->engine(), app->input(), app->game(), 2);
    Play(*app, player);
    ASSERT_EQ(player.exitCode(), 0) << player.failure() << "\n" << player.AnswersReport();
    EXPECT_EQ(Given(player, "free credits: hourly bonus"), 1) << player.AnswersReport();
    EXPECT_EQ(Given(player, "free credits: daily bonus"), 1);
    EXPECT_EQ(Given(player, "free credits: video"), 0) << "only at 0 credits";
    EXPECT_EQ(Given(player, "free credits: Close"), 1);
    EXPECT_EQ(
        Given(player, "interstitial: Close Ad") + Given(player, "second network's video: Close Ad"),
        1);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 2);
}

TEST_F(AutoplayTest, EveryOtherScreenAPlayerCanOpenIsLeftTheCautiousWay) {
    struct Case {
        const char* answer;
        void (*open)(GameApp&);
    };
    const std::vector<Case> cases = {
        {"settings: Close", [](GameApp& app) { app.game().ShowInfo(); }},
        {"pay table: Close", [](GameApp& app) { app.game().ShowPayTable(); }},
        {"notification settings: Close",
         [](GameApp& app) { app.notifications().OpenSettingsPage(); }},
        {"sign-in: Cancel", [](GameApp& app) { app.game().OnLeaderBoard(); }},
        {"leaderboard: Close", [](GameApp& app) { SignIn(app); }},
        {"achievements: Close",
         [](GameApp& app) {
             SignIn(app);
             app.Press("Close");
             app.RunFrames(2);
             app.game().OnAchievement();
         }},
        {"cross-promotion: Close",
         [](GameApp& app) {
             auto picture = std::make_shared<PixelImage>();
             picture->width = 500;  // a promotion's size: its buttons apart
             picture->height = 700;
             picture->argb.assign(500 * 700, 0xff3366ccu);
             app.game().ShowBanner(picture, "https://example.com/");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::filesystem::remove_all(dir / "data");
        auto app = Start(kNoQuestions, "2026-03-02T10:00:00Z");
        app->RunFrames(2);
        c.open(*app);
        Autoplay player(app->engine(), app->input(), app->game(), 1);
        Play(*app, player);
        EXPECT_EQ(player.exitCode(), 0) << player.failure();
        EXPECT_EQ(Given(player, c.answer), 1) << player.AnswersReport();
        EXPECT_TRUE(app->openedLinks().empty()) << "nothing opened outside the game";
    }
}

TEST_F(AutoplayTest, AScreenWithoutAnAnswerStopsItNamingTheScreen) {
    struct Case {
        const char* what;
        void (*open)(GameApp&);
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a popup of a name it does not know",
         [](GameApp& app) {
             app.game().coverView->AddChild(std::make_unique<Node>("Mystery Popup"));
         },
         "no answer for the screen on top: \"Mystery Popup\" (0 of 5 spins ended)"},
        {"a question it does not know",
         [](GameApp& app) {
             app.game().ShowConfirm("Delete your progress?", "All of it.", "YES", "NO", nullptr,
                                    "");
         },
         "no answer for the screen on top: \"Confirm Popup\" titled \"Delete your progress?\" "
         "(0 of 5 spins ended)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = Start(kNoQuestions, "2026-03-02T10:00:00Z");
        Autoplay player(app->engine(), app->input(), app->game(), 5);
        Play(*app, player, 2);
        const auto before = player.answers();
        c.open(*app);
        Play(*app, player, 600);
        EXPECT_TRUE(player.finished());
        EXPECT_EQ(player.exitCode(), 1);
        EXPECT_EQ(player.failure(), c.says);
        EXPECT_EQ(player.answers(), before) << "nothing pressed since: " << player.AnswersReport();
    }
}

TEST_F(AutoplayTest, NoSpinEndingForTheStallTimeStopsItNamingWhatIsOnTop) {
    // Runs longer than the stall time go on while spins keep ending.
    {
        auto app = Start(kNoQuestions, "2026-03-02T10:00:00Z");
        Autoplay player(app->engine(), app->input(), app->game(), 6, 8.0);
        Play(*app, player);
        EXPECT_EQ(player.exitCode(), 0) << player.failure();
        EXPECT_GT(app->engine().time(), 8.0 * 2) << "longer than the stall time";
    }
    // At 0 credits with no video to be had, the player waits in the popup.
    auto app = Start({"notifications.permission=allowed", "ads.consent_geography=not_eea",
                      "ads.rewarded_fill=0", "ads.second_rewarded_fill=0"},
                     "2026-03-02T10:00:00Z", 0);
    Autoplay player(app->engine(), app->input(), app->game(), 3, 20.0);
    Play(*app, player);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_EQ(player.failure(),
              "no spin ended in 20 s of game time; on top: \"Free Credits Popup\" (0 of 3 spins "
              "ended)");
    EXPECT_NEAR(app->engine().time(), 20.0, 0.1) << "stopped when the time was up";
    EXPECT_GE(Given(player, "ads not ready: OK"), 5) << "asked again and again, patiently";
}

TEST_F(AutoplayTest, TheProgramPlaysHeadlessAndInAWindowAndSaysItsPace) {
    struct Case {
        const char* env;
        const char* args;
        int spins;
    };
    for (const Case& c : {Case{"", "--headless --autoplay 3", 3},
                          Case{"SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                               "--window 270x480 --autoplay 1", 1}}) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove_all(dir / "data");
        const Result r = Execute(std::string(c.env) + " " + VORNEL_SLOTS_PATH + " --data-dir '" +
                                 (dir / "data").string() +
                                 "' --set notifications.permission=allowed --set "
                                 "ads.consent_geography=not_eea " +
                                 c.args);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string line = std::to_string(c.spins) + " spins in ";
        const std::size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" spins/s\n", at), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("answers: machine: SPIN " + std::to_string(c.spins)),
                  std::string::npos)
            << r.out;
    }
    // A screen it has no answer for ends the program with status 1 and one line.
    const Result stopped = Execute(
        std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" + (dir / "data").string() +
        "' --set notifications.permission=allowed --set ads.consent_geography=not_eea "
        "--gallery dialogs --autoplay 3");
    EXPECT_EQ(stopped.exitCode, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("vornel-slots: --autoplay: no answer for the screen on top: "
                               "\"Alert Popup\" titled \"Free Credits Alarm<i>!</i>\" (0 of 3 "
                               "spins ended)\n"),
              std::string::npos)
        << stopped.out;
}

}  // namespace
}  // namespace vornel
