// The free-credits popup and the settings popup on a scripted ad SDK and a
// scripted random: their node trees, the three sources with their countdowns,
// every way out with its draws, late callbacks after the popup has gone, the
// sound switch, and deadlines that ignore the time zone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "ads/AdsScript.h"
#include "ads/RewardedAdsScript.h"
#include "ads/VideoAdsScript.h"
#include "app/ScriptedPresses.h"
#include "freecredits/Timer.h"
#include "platform/input/PointerInput.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/notifications/NotificationService.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Blink.h"
#include "presentation/Number.h"
#include "support/GameFixture.h"
#include "support/ScriptedAds.h"
#include "support/ShippedResources.h"
#include "support/TimeZone.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::GameFixture;
using testing::ScriptedAds;

// One step of a sixty-a-second loop, so Frames(600) runs ten seconds of frame time.
constexpr double kFrame = 1.0 / 60.0;

// Remembers what is scheduled; the permission is what the test says.
class FakeNotifications final : public NotificationService {
  public:
    void RegisterNotificationChannel(const NotificationChannel&) override {}
    // The map alone decides the status: an id that was cancelled or never sent reads as Unknown.
    NotificationStatus CheckScheduledNotificationStatus(int id) override {
        return scheduled.count(id) ? NotificationStatus::Scheduled : NotificationStatus::Unknown;
    }
    void CancelNotification(int id) override { scheduled.erase(id); }
    // Assignment through the index also creates the entry, so updating an id that was never sent
    // schedules it. An id holds one record, and the last write wins.
    void UpdateScheduledNotification(int id, const NotificationRecord& r,
                                     std::string_view) override {
        scheduled[id] = r;
    }
    void SendNotification(const NotificationRecord& r, std::string_view, int id) override {
        scheduled[id] = r;
    }
    // There is no request object to wait on; a test sets the permission through granted instead.
    std::shared_ptr<const PermissionRequest> RequestPermission() override { return nullptr; }
    // The answer is the same whichever permission is named. It starts out false, which is what
    // lets the reminder question appear unless a case grants it.
    bool HasUserAuthorizedPermission(std::string_view) const override { return granted; }
    bool granted = false;
    std::map<int, NotificationRecord> scheduled;
};

// Runs the popups against an ad SDK and a notification service that act only when the test tells
// them to. Start launches the game and plugs both in, Press and Frames drive it like a player, and
// the Find family reads the resulting nodes by name. Time moves through the fixture's clock, and
// the draws of a closing popup come from its scripted random.
class FreeCreditsTest : public GameFixture {
  protected:
    FreeCreditsTest() : primary(sdk, {"banner", "interstitial", "rewarded", {}, {}}) {}

    // Can be called again in one test to play a restart. The input is made after Launch because it
    // is bound to the root of the engine that is running then, and the ads and notifications are
    // handed over before the test opens any popup.
    Game& Start() {
        Launch(ScreenMetrics::FullScreen(640, 1136, 320));
        game->_ads = &primary;
        game->notifications = &notifications;
        input = std::make_unique<PointerInput>(engine->root());
        return *game;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame(kFrame);
    }
    // True means that the named node was there to be clicked, not that its handler ran: a press on
    // a disabled button also returns true.
    bool Press(std::string_view name) { return ClickNamed(engine->root(), *input, name); }
    // Names repeat across the tree, as "Credit Number" does in the main view and in the popup.
    // Taking the topmost one reaches the popup's node while the popup is open.
    Node* Find(std::string_view name) { return FindTopmostNamed(engine->root(), name); }
    // The title of the dialog on top ("" when there is none).
    std::string DialogTitle() {
        // The loop runs on after a match, so with several dialogs open the last child, the one
        // drawn on top, gives the title.
        Node* top = nullptr;
        for (const auto& child : game->coverView->children()) {
            if (child->name() == "Alert Popup" || child->name() == "Confirm Popup") top = child.get();
        }
        if (top == nullptr) return "";
        Node* title = top->FindChild("Popup")->FindChild("Title");
        return title != nullptr && title->text ? title->text->text : "";
    }
    std::string Text(std::string_view name) {
        Node* n = Find(name);
        return n != nullptr && n->text ? n->text->text : "<none>";
    }
    // False covers a missing node and a node without a button as well as a disabled button.
    bool Interactable(std::string_view name) {
        Node* n = Find(name);
        return n != nullptr && n->button && n->button->interactable;
    }
    void Advance(std::chrono::milliseconds by) {
        // The clock moves first and the frame comes after, since the countdown labels and the
        // ready flags are brought up to date by a running frame.
        clock.Advance(by);
        Frames(1);
    }
    // The popup's rewarded ad, loaded and shown to its end.
    void WatchVideoToTheEnd() {
        // The last entry is the newest load request. The popup has to be open already, as its
        // request is the one answered here.
        auto ad = sdk.LoadRewardedNow(sdk.rewardedLoads.size() - 1);
        ASSERT_TRUE(Press("Video Button"));
        ASSERT_TRUE(ad->shown);
        // The reward is reported before the close, as for a video watched to its end. A close
        // without it counts as skipped and pays nothing.
        ScriptedAds::Reward(ad);
        ScriptedAds::Closed(ad);
        Frames(1);
    }

    ScriptedAds sdk;
    // Built on sdk, so it is declared after it: members are constructed in this order and
    // destroyed in the reverse one.
    AdsScript primary;
    FakeNotifications notifications;
    std::unique_ptr<PointerInput> input;
};

// Every node under `node` in drawing order: path, text, size, position.
void Describe(const Node& node, const std::string& parent, std::vector<std::string>& out) {
    // A node writes its own line before its children, so the list follows the drawing order. A
    // node without text leaves the second column empty, and whole floats print without decimals,
    // as in "640x100".
    std::ostringstream line;
    const std::string path = parent.empty() ? node.name() : parent + "/" + node.name();
    line << path << " | " << (node.text ? node.text->text : "") << " | " << node.size.x << "x"
         << node.size.y << " | " << node.localPosition.x << "," << node.localPosition.y;
    out.push_back(line.str());
    for (const auto& child : node.children()) Describe(*child, path, out);
}

TEST_F(FreeCreditsTest, TheTreeOfAFirstStartWithItsCountdowns) {
    testing::ShippedResources pictures;  // the native sizes are the pictures'
    Game& g = Start();
    // Half a second into the first waits of ten minutes and one hour leaves 9:59.5 and 59:59.5.
    // The labels drop the fraction, hence 00:09:59 and 00:59:59 below.
    clock.Advance(std::chrono::milliseconds{500});
    g.ShowFreeCredits();
    Node* bg = g.coverView->FindChild("Free Credits Popup");
    ASSERT_NE(bg, nullptr);
    std::vector<std::string> tree;
    Describe(*bg, "", tree);
    const Vec2 c = g.PopupCenter();
    // The centre and the window size go through the same stream formatting as Describe, so the
    // strings match whatever values the screen gives.
    std::ostringstream centre;
    centre << c.x << "," << c.y;
    std::ostringstream win;
    win << g.WIN_SIZE.x << "x" << g.WIN_SIZE.y;
    const std::string F = "Free Credits Popup", P = F + "/Popup";
    // An exact list in order: a node added, dropped, moved or drawn in another place fails here.
    EXPECT_THAT(tree, ElementsAreArray({
        F + " |  | " + win.str() + " | 0,0",
        F + "/Loading | LOADING... | 640x100 | " + centre.str(),
        P + " |  | 540x800 | " + centre.str(),
        P + "/Title |  | 420x90 | 0,400",
        P + "/Close Button |  | 64x64 | 270,400",
        P + "/Credit |  | 253x55 | 0,250",
        P + "/Credit/Credit Number | 300 | 210x80 | 0,5",
        P + "/Credit/Credit Label | CURRENT CREDITS | 250x80 | 0,42",
        P + "/Hourly Bonus Label | Collect free 75 CREDITS every 4 hours! | 500x80 | 0,140",
        P + "/Hourly Button |  | 340x70 | 0,60",
        P + "/Hourly Button/Hourly Label | 00:09:59 | 400x80 | 0,0",
        P + "/Daily Bonus Label | Collect free 250 CREDITS every day! | 500x80 | 0,-40",
        P + "/Daily Button |  | 340x70 | 0,-120",
        P + "/Daily Button/Daily Label | 00:59:59 | 400x80 | 0,0",
        P + "/Video Label | Watch a Video ad\nand get free 30 CREDITS! | 500x80 | 0,-230",
        P + "/Video Button |  | 340x70 | 0,-320",
        P + "/Video Button/Video Label | WATCH AD & GET 30! | 400x80 | 0,0",
    }));
    EXPECT_FALSE(Interactable("Hourly Button"));
    EXPECT_FALSE(Interactable("Daily Button"));
    EXPECT_TRUE(Interactable("Video Button"));
    // Opening the popup by a direct call to ShowFreeCredits does not raise this flag.
    EXPECT_FALSE(g.isFreeView);
    EXPECT_THAT(Find("Hourly Label")->outline->color, (Color{0, 0, 0, 1}));
}

TEST_F(FreeCreditsTest, CollectingTheHourlyBonusLeavesTheOtherRowsAlone) {
    Game& g = Start();
    // Two hours is past both first waits, ten minutes and an hour, so both bonuses are ready when
    // the popup opens.
    clock.Advance(std::chrono::hours{2} + std::chrono::milliseconds{300});
    g.ShowFreeCredits();
    ASSERT_TRUE(Interactable("Hourly Button"));
    ASSERT_TRUE(Interactable("Daily Button"));
    EXPECT_EQ(Text("Hourly Label"), "Get 75 Credits");
    EXPECT_EQ(Text("Daily Label"), "Get 250 Credits");

    ASSERT_TRUE(Press("Hourly Button"));
    // 300 to start with plus 75. The balance, its stored copy and the main counter all move within
    // the press, before another frame runs.
    EXPECT_EQ(g._credit, 375);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 375);
    EXPECT_EQ(g.creditNumber->_current, 375) << "the main counter at once";
    const UtcTime now = clock.UtcNow();
    // The new wait is counted from the moment of the press and not from the old deadline, which
    // passed long before.
    EXPECT_EQ(Stored("hourly"), text::FormatDateTime(now + std::chrono::hours{1}));
    EXPECT_FALSE(Interactable("Hourly Button"));
    EXPECT_EQ(Text("Hourly Label"), "00:59:59");
    EXPECT_TRUE(Interactable("Daily Button"));
    EXPECT_EQ(Text("Daily Label"), "Get 250 Credits");
    // Reminder 101 about 3599 s ahead (the seconds are truncated).
    ASSERT_EQ(notifications.scheduled.count(101), 1u);
    // The stored deadline is in UTC, while the reminder's fire time is compared with local time.
    EXPECT_EQ(notifications.scheduled[101].fireTime,
              clock.LocalNow() + std::chrono::seconds{3599});
    EXPECT_EQ(notifications.scheduled[101].title,
              "\U0001F381Time to pick your Hourly Free Credits!");
    // The popup's counter counts up to the balance, with a sound at each step.
    audio.played.clear();
    // Ten seconds of frames give the popup's counter time to climb from 300 to 375; unlike the
    // main counter it does not jump.
    Frames(600);
    Number* popupCounter = Find("Credit Number")->GetBehaviour<Number>();
    EXPECT_EQ(popupCounter->_current, 375);
    EXPECT_THAT(audio.played, ::testing::Contains("credit 1.000000"));
    // A second press on the disabled button does nothing.
    EXPECT_TRUE(Press("Hourly Button"));
    // The press above reached the node, but the hour has not passed, so the balance stays at 375.
    EXPECT_EQ(g._credit, 375);

    // The daily bonus: 102, a day ahead.
    ASSERT_TRUE(Press("Daily Button"));
    // 375 plus 250: the hourly collection left the daily one untouched.
    EXPECT_EQ(g._credit, 625);
    // A day is 86400 s, and the truncation that gave 3599 for the hour gives 86399 here.
    EXPECT_EQ(notifications.scheduled[102].fireTime,
              clock.LocalNow() + std::chrono::seconds{86399});
}

TEST_F(FreeCreditsTest, ACountdownEndingTurnsItsButtonOnAndTheZoneChangesNothing) {
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    // This clock stands still between the calls to Advance, so the exact seconds on the labels can
    // be checked.
    ShiftedWallClock zoned{UtcTicks{testing::kNow}, /*followsRealTime=*/false};
    // Set before Start so that the launch finds it.
    zonedClock = &zoned;
    Game& g = Start();
    g.ShowFreeCredits();
    // Ten minutes less 9:58 leaves two seconds on the hourly wait.
    zoned.Advance(std::chrono::minutes{9} + std::chrono::seconds{58});
    Frames(1);
    EXPECT_EQ(Text("Hourly Label"), "00:00:02");
    {
        // The deadlines are instants: another zone counts the same seconds.
        testing::ScopedTimeZone away{"America/New_York"};
        zoned.Advance(std::chrono::seconds{1});
        Frames(1);
        EXPECT_EQ(Text("Hourly Label"), "00:00:01");
    }
    // The remaining time is now exactly zero, and that already counts as ready.
    zoned.Advance(std::chrono::seconds{1});
    Frames(1);
    EXPECT_TRUE(g.isHourly);
    EXPECT_TRUE(Interactable("Hourly Button"));
    EXPECT_EQ(Text("Hourly Label"), "Get 75 Credits");
    EXPECT_FALSE(Interactable("Daily Button")) << "the daily one waits for its own hour";
    // The engine goes before the clock: zoned is a local of this test, and a game outliving it
    // would be left with a pointer to a dead clock.
    engine.reset();
    zonedClock = nullptr;
}

TEST_F(FreeCreditsTest, ACountdownEndingInThePopupResumesTheFreeButtonsBlink) {
    using std::chrono::minutes;
    // Each source in turn is the one whose wait ends first; the others wait on.
    for (int first = 0; first < 3; ++first) {
        Game& g = Start();
        const UtcTime now = clock.UtcNow();
        // The deadlines are written over those of the launch before the popup opens. One source
        // gets a minute and the other two thirty, so a single one can end in this round.
        g.hourly = now + minutes{first == 0 ? 1 : 30};
        g.daily = now + minutes{first == 1 ? 1 : 30};
        g.video = now + minutes{first == 2 ? 1 : 30};
        g.ShowFreeCredits();
        Frames(1);
        ASSERT_TRUE(g.freeCreditBlink->isPaused) << "nothing ready: paused, source " << first;
        // Exactly the short wait: one source turns ready while the others still have 29 minutes.
        Advance(minutes{1});
        EXPECT_EQ(g.isHourly, first == 0);
        EXPECT_EQ(g.isDaily, first == 1);
        EXPECT_EQ(g.isVideo, first == 2);
        // The flags turned in the frame before; this further frame lets the blink act on them.
        Frames(1);
        EXPECT_FALSE(g.freeCreditBlink->isPaused) << "source " << first;
    }
}

TEST_F(FreeCreditsTest, TheVideoPaysOnlyWhenCompletedAndTheCountersMoveAtCollect) {
    Game& g = Start();
    g.ShowFreeCredits();
    // Nothing loaded yet: "Ads Not Ready", and nothing else changes.
    ASSERT_TRUE(Press("Video Button"));
    EXPECT_EQ(DialogTitle(), "Ads Not Ready");
    ASSERT_TRUE(Press("Ok Button"));
    EXPECT_TRUE(Interactable("Video Button"));

    // Closed before the end: no reward.
    auto skipped = sdk.LoadRewardedNow(sdk.rewardedLoads.size() - 1);
    ASSERT_TRUE(Press("Video Button"));
    // A close with no reward before it is a skipped video, so the balance stays at 300 and no wait
    // begins.
    ScriptedAds::Closed(skipped);
    EXPECT_EQ(g._credit, 300);
    EXPECT_FALSE(g.isAdWatched);

    // To the end: 30 credits stored, the counters wait for COLLECT.
    auto ad = sdk.LoadRewardedNow(sdk.rewardedLoads.size() - 1);
    ASSERT_TRUE(Press("Video Button"));
    ScriptedAds::Reward(ad);
    ScriptedAds::Closed(ad);
    EXPECT_TRUE(g.isAdWatched);
    EXPECT_EQ(g._credit, 330);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 330);
    EXPECT_EQ(Stored("video"), text::FormatDateTime(clock.UtcNow() + std::chrono::minutes{1}));
    // The balance is 330 and stored by now, so credits cannot be lost if the dialog is never
    // answered; the counter shows them only after the Ok Button.
    EXPECT_EQ(g.creditNumber->_current, 300);
    EXPECT_EQ(DialogTitle(), "Earned Credits");
    EXPECT_EQ(Text("Video Label"), "Next Video in 01:00");
    ASSERT_TRUE(Press("Ok Button"));
    EXPECT_EQ(g.creditNumber->_current, 330);
    EXPECT_FALSE(notifications.scheduled.count(101) + notifications.scheduled.count(102))
        << "no reminder for the video";

    // The deadline is inclusive: at sixty seconds to the dot the button is on again.
    clock.Advance(std::chrono::seconds{60});
    Frames(1);
    EXPECT_TRUE(Interactable("Video Button")) << "a minute later";
    EXPECT_EQ(Text("Video Label"), "WATCH AD & GET 30!");
}

// One way out of the popup: the state it is closed in, the draws that way must take and what it
// leaves behind.
struct CloseCase {
    const char* name;
    bool video;        // a completed video in this popup
    bool bothBonuses;  // hourly and daily ready
    bool granted;      // notifications allowed
    int openCount;
    int spinCount;
    // In the order they are taken. After a video: the reminder draw, then the review draw. Through
    // the interstitial: the draw for a review wish, then the reminder draw, then the review draw
    // or the cross-promotion draw. The reminder draw falls away when both bonuses are ready.
    std::vector<int> draws;
    const char* shown;  // the dialog left on screen: "reminder", "review" or ""
    bool fetch;         // a cross-promotion fetch started
};

class FreeCreditsClose : public FreeCreditsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FreeCreditsClose, TakesItsDrawsInOrderAndOnlyWhenReached) {
    const CloseCase& c = GetParam();
    // A case with openCount 6 stores 5, and the launch raises it to 6.
    SecurityPrefs::SetInt("OpenCount", c.openCount - 1);  // the start counts itself
    Game& g = Start();
    g._spinCount = c.spinCount;
    notifications.granted = c.granted;
    // Comes after Start, since the launch sets the first deadlines; moving the clock earlier would
    // only move them along with it.
    if (c.bothBonuses) clock.Advance(std::chrono::hours{2});
    g.ShowFreeCredits();
    if (c.video) {
        WatchVideoToTheEnd();
        ASSERT_TRUE(Press("Ok Button"));
    }
    // Queued one by one just before the close, so the first value meets the first draw of the way
    // out.
    for (int v : c.draws) random.Script({v});
    // Emptied here so that the search below finds only a fetch the close itself started.
    g.serviceLog.clear();
    ASSERT_TRUE(Press("Close Button"));
    Frames(1);
    // A leftover value means that a step was skipped. This is what proves which draws a path
    // takes, even when no dialog differs.
    EXPECT_EQ(random.left(), 0u) << "every scripted draw taken";
    EXPECT_EQ(g.coverView->FindChild("Free Credits Popup"), nullptr);
    EXPECT_FALSE(g.isFreeView);
    const std::string title = DialogTitle();
    const std::string shown = title == "Free Credits Alarm<i>!</i>" ? "reminder"
                              : title.rfind("Enjoying", 0) == 0  ? "review"
                                                                 : "";
    EXPECT_EQ(shown, c.shown);
    const bool fetched = std::count(g.serviceLog.begin(), g.serviceLog.end(), "WWWBannerInfo") > 0;
    EXPECT_EQ(fetched, c.fetch);
}

// Two cases traced. {4, 40, 1} with 60 spins: 4 makes the wish, 40 is too high for the reminder
// and 1 brings the review. {5, 0} with the permission granted: 5 would ask about reminders, but
// the permission stops it after the draw is taken, and 0 goes on to the review.
INSTANTIATE_TEST_SUITE_P(
    Paths, FreeCreditsClose,
    ::testing::Values(
        // After a video: no interstitial; the review prompt or the reminder question.
        CloseCase{"video_both_ready_review_draw_only", true, true, false, 1, 40, {1}, "review", false},
        CloseCase{"video_high_draw_then_review", true, false, false, 1, 40, {33, 50}, "", false},
        CloseCase{"video_low_draw_asks_reminders", true, false, false, 1, 40, {32}, "reminder", false},
        CloseCase{"video_granted_skips_reminders", true, false, true, 1, 40, {5, 0}, "review", false},
        CloseCase{"video_review_needs_spins", true, true, false, 1, 30, {0}, "", false},
        // Through the interstitial (none loaded: it answers at once).
        CloseCase{"ad_reminders", false, false, false, 1, 60, {50, 10}, "reminder", false},
        CloseCase{"ad_wish_then_review", false, false, false, 1, 60, {4, 40, 1}, "review", false},
        CloseCase{"ad_both_ready_no_reminder_draw", false, true, false, 1, 60, {4, 1}, "review", false},
        CloseCase{"ad_no_wish_few_starts", false, true, false, 5, 60, {5}, "", false},
        CloseCase{"ad_cross_promotion", false, true, false, 6, 60, {5, 29}, "", true},
        CloseCase{"ad_cross_promotion_missed", false, false, true, 6, 10, {0, 30, 30}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ways out ask about reminders only while a bonus is still to come (not
// both ready), without the permission, and on a draw of at most 32.
TEST_F(FreeCreditsTest, TheReminderQuestionWantsABonusNotReadyAndADrawUpTo32) {
    for (const bool video : {true, false}) {
        for (const bool hourlyReady : {false, true}) {
            for (const bool dailyReady : {false, true}) {
                for (const int draw : {32, 33}) {
                    SCOPED_TRACE(std::string(video ? "after a video" : "through the interstitial") +
                                 ", hourly " + (hourlyReady ? "ready" : "waiting") + ", daily " +
                                 (dailyReady ? "ready" : "waiting") + ", draw " +
                                 std::to_string(draw));
                    // The launch raises it to 1, well below the 6 starts at which a
                    // cross-promotion draw is taken.
                    SecurityPrefs::SetInt("OpenCount", 0);  // no cross-promotion draw
                    Game& g = Start();
                    const UtcTime now = clock.UtcNow();
                    // Ready means a deadline one second past; waiting means one an hour ahead, far
                    // enough that it cannot end during the round.
                    const auto deadline = [now](bool ready) {
                        return ready ? now - std::chrono::seconds{1} : now + std::chrono::hours{1};
                    };
                    g.hourly = deadline(hourlyReady);
                    g.daily = deadline(dailyReady);
                    // The video is ready in every round, as half of the rounds have to watch one.
                    g.video = deadline(true);
                    g.ShowFreeCredits();
                    // Checks that the popup took over the deadlines written above; without that
                    // the round would test another combination than its trace says.
                    ASSERT_EQ(g.isHourly, hourlyReady);
                    ASSERT_EQ(g.isDaily, dailyReady);
                    if (video) {
                        WatchVideoToTheEnd();
                        ASSERT_TRUE(Press("Ok Button"));
                    }
                    const bool bonusToCome = !(hourlyReady && dailyReady);
                    const bool asks = bonusToCome && draw <= 32;
                    if (video) {
                        // With a bonus to come, 32 asks and ends the draws, so {32} is the whole
                        // script; 33 does not ask and the review draw follows, giving {33, 50}.
                        // With both ready only {50} is left.
                        if (bonusToCome) random.Script({draw});
                        if (!asks) random.Script({50});  // the review's draw, too high
                    } else {
                        // The wish is drawn before the reminder on this way out. With 50 there is
                        // no wish, so no review draw follows later.
                        random.Script({50});  // no review wish
                        if (bonusToCome) random.Script({draw});
                    }
                    ASSERT_TRUE(Press("Close Button"));
                    Frames(1);
                    ASSERT_EQ(random.left(), 0u) << "every scripted draw taken";
                    EXPECT_EQ(DialogTitle(), asks ? "Free Credits Alarm<i>!</i>" : "");
                }
            }
        }
    }
}

// Both ends of every bound a draw or the spin count is held against.
INSTANTIATE_TEST_SUITE_P(
    Bounds, FreeCreditsClose,
    ::testing::Values(
        CloseCase{"video_review_draw_2_is_out", true, true, false, 1, 40, {2}, "", false},
        CloseCase{"video_review_after_31_spins", true, true, false, 1, 31, {0}, "review", false},
        CloseCase{"ad_review_draw_2_is_out", false, true, false, 1, 60, {4, 2}, "", false},
        CloseCase{"ad_wish_needs_51_spins", false, true, false, 1, 50, {0}, "", false},
        CloseCase{"ad_wish_after_51_spins", false, true, false, 1, 51, {4, 1}, "review", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeCreditsTest, LoadingStaysWhileTheInterstitialShows) {
    Game& g = Start();
    // The ads are initialised first, so that there is an interstitial load request to answer two
    // lines below.
    primary.InitAds(nullptr);
    sdk.FinishInitialization();
    auto ad = sdk.LoadInterstitialNow(sdk.interstitialLoads.size() - 1);
    g.ShowFreeCredits();
    ASSERT_TRUE(Press("Close Button"));
    ASSERT_TRUE(ad->shown);
    // The popup's root outlives its panel: it carries the LOADING... text until the ad is closed.
    Node* bg = g.coverView->FindChild("Free Credits Popup");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->FindChild("Popup"), nullptr) << "the panel goes first";
    EXPECT_EQ(bg->FindChild("Loading")->text->text, "LOADING...");
    // Scripted only now, because the draws wait for the ad to close: 50 is no wish for a review,
    // and the second 50 is too high for the reminder question.
    random.Script({50, 50});
    ScriptedAds::Closed(ad);
    Frames(1);
    EXPECT_EQ(g.coverView->FindChild("Free Credits Popup"), nullptr);
}

TEST_F(FreeCreditsTest, LateCallbacksAfterThePopupHasGoneTouchOnlyTheGame) {
    // Random moments: the popup closed by its button while a countdown runs,
    // the alert's COLLECT pressed after the popup went, a video completing
    // after its popup went. Under the sanitizers, any touch of a destroyed
    // node fails the run.
    std::mt19937 rng(20261223);
    // No draw is scripted in this test; the number taken differs from round to round.
    useSeeded = true;
    Game& g = Start();
    // The balance kept by hand beside the game's own: 30 for each counted video and 75 for each
    // hourly collection.
    std::int64_t expected = g._credit;
    for (int round = 0; round < 40; ++round) {
        g.ShowFreeCredits();
        Node* bg = g.coverView->FindChild("Free Credits Popup");
        ASSERT_NE(bg, nullptr);
        // 0: no video; 1: video and COLLECT; 2: the popup gone before COLLECT;
        // 3: gone a frame before the ad reports (the ad goes with it: no
        // reward); 4: gone in the frame the ad reports (the reward still counts).
        const int plan = std::uniform_int_distribution<int>(0, 4)(rng);
        // The video may still be waiting from an earlier round; such a round goes on without one,
        // whatever its plan.
        if (plan >= 1 && g.isVideo) {
            auto ad = sdk.LoadRewardedNow(sdk.rewardedLoads.size() - 1);
            ASSERT_TRUE(Press("Video Button"));
            // For plans 3 and 4 the popup goes while the ad is still showing. Plan 3 then runs a
            // frame, which takes the ad away before it reports.
            if (plan >= 3) engine->DestroyNow(*bg);
            if (plan == 3) Frames(1);
            ScriptedAds::Reward(ad);
            ScriptedAds::Closed(ad);
            if (plan != 3) expected += 30;
            if (plan == 2) engine->DestroyNow(*bg);
            // The alert is missing when no reward came, as in plan 3, so its button is looked up
            // before it is pressed.
            if (Find("Ok Button") != nullptr) Press("Ok Button");
        }
        // The popup may be gone by now while isHourly is still set, hence the search for the
        // button.
        if (g.isHourly && rng() % 2 == 0 && Find("Hourly Button") != nullptr) {
            Press("Hourly Button");
            expected += 75;
        }
        Frames(std::uniform_int_distribution<int>(1, 30)(rng));
        // Looked up again and not taken from bg, which may point to a node destroyed above.
        if (Node* still = g.coverView->FindChild("Free Credits Popup")) {
            if (rng() % 2 == 0 && Find("Close Button") != nullptr) {
                Press("Close Button");
            } else {
                engine->DestroyNow(*still);
            }
        }
        while (Node* dialog = g.coverView->FindChild("Confirm Popup")) engine->DestroyNow(*dialog);
        // Up to 4000 s, more than the one-hour wait, so both the video and the hourly bonus come
        // round again over the forty rounds.
        clock.Advance(std::chrono::seconds{std::uniform_int_distribution<int>(1, 4000)(rng)});
        Frames(std::uniform_int_distribution<int>(1, 5)(rng));
        g.isFreeView = false;  // a popup destroyed from outside leaves none
        EXPECT_EQ(g._credit, expected) << "round " << round << " plan " << plan;
        // The default of 300 is the starting balance, which covers the rounds before anything has
        // been paid and stored.
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 300), expected);
    }
}

// ---------------- The settings popup ----------------

TEST_F(FreeCreditsTest, TheSettingsTreeAndItsTwoSmallButtons) {
    Game& g = Start();
    // With a consent form available and the permission not granted, both small buttons of the
    // bottom row appear.
    sdk.formAvailable = true;
    g.ShowInfo();
    Node* popup = g.coverView->FindChild("Info Popup")->FindChild("Popup");
    std::vector<std::string> names;
    for (const auto& child : popup->children()) names.push_back(child->name());
    EXPECT_THAT(
        names, ElementsAre("Close Button", "Sound", "Achievement Desc", "Achievement",
                           "Leaderboard Desc", "Leaderboard", "Review Desc", "Star", "Star", "Star",
                           "Star", "Star", "Review", "Leaderboard", "LeaderboardButton", "Version",
                           "Privacy Options", "Notifications",
                           // ours, after the machine's own
                           "Settings Tab"));
    std::vector<std::string> ours;
    for (const auto& child : popup->FindChild("Settings Tab")->children()) {
        ours.push_back(child->name());
    }
    EXPECT_THAT(ours, ElementsAre("Pay Table Button", "Reduce Motion", "Quick Spin Button"));
    std::vector<float> starX;
    for (const auto& child : popup->children()) {
        if (child->name() == "Star") starX.push_back(child->localPosition.x);
    }
    // The stars are added from right to left, so the first child is the rightmost one.
    EXPECT_THAT(starX, ElementsAre(100, 50, 0, -50, -100));
    EXPECT_EQ(Text("Version"), "ver 1.2.1");
    EXPECT_EQ(Find("Privacy Options")->localPosition, (Vec3{140, -455, 0}));
    EXPECT_EQ(Find("Notifications")->localPosition, (Vec3{-135, -455, 0}));

    // Granted and no form: the bottom row is empty.
    engine->DestroyNow(*g.coverView->FindChild("Info Popup"));
    // Both conditions are turned round before the popup is opened anew.
    sdk.formAvailable = false;
    notifications.granted = true;
    g.ShowInfo();
    EXPECT_EQ(Find("Privacy Options"), nullptr);
    EXPECT_EQ(Find("Notifications"), nullptr);
}

TEST_F(FreeCreditsTest, TheSoundSwitchActsAtOnceAndSurvivesARestart) {
    testing::ShippedResources pictures;
    Game& g = Start();
    g.ShowInfo();
    EXPECT_EQ(Text("Sound Label"), "SOUND ON");
    // A reel loop and a win jingle playing when the sound goes off stop with it.
    g.reelSource->clip = g.reelSound.front();
    g.reelSource->Play();
    g.PlaySound(g.winSound, 0.3f, 0.0);
    // The lists are emptied after the loop and the jingle have started, so what they hold below
    // comes from the switch alone.
    audio.played.clear();
    audio.stopped.clear();
    audio.stoppedSources.clear();
    ASSERT_TRUE(Press("Sound"));
    EXPECT_THAT(audio.stopped, ::testing::Contains("reel_0"));
    // A superset, as the switch may stop further sources; the reel's and the jingle's have to be
    // among them.
    EXPECT_THAT(audio.stoppedSources,
                ::testing::IsSupersetOf({g.reelSource.get(), g.audioSource.get()}));
    EXPECT_FALSE(g.isSound);
    EXPECT_EQ(Text("Sound Label"), "SOUND OFF");
    EXPECT_EQ(Find("Sound")->image->sprite->path, "Images/bt_gray");
    EXPECT_EQ(Find("Sound Icon")->image->sprite->path, "Images/icon_mute");
    EXPECT_TRUE(audio.played.empty()) << "turning it off is silent";
    g.PlaySound(g.buttonSound, 1.0f, 0.0);
    EXPECT_TRUE(audio.played.empty()) << "and every later sound";
    EXPECT_EQ(Stored("isSound"), "False");

    // A second launch on the same storage: the "False" written above is what it reads.
    Game& again = Start();
    EXPECT_FALSE(again.isSound);
    again.ShowInfo();
    EXPECT_EQ(Text("Sound Label"), "SOUND OFF");
    ASSERT_TRUE(Press("Sound"));
    // The list was last emptied before the sound went off, so this single entry also shows that
    // the restart and the opening of the settings were silent. The click is heard because the
    // sound is back on when it plays.
    EXPECT_THAT(audio.played, ElementsAre("button 1.000000")) << "turning it on clicks";
    EXPECT_EQ(Stored("isSound"), "True");
}

TEST_F(FreeCreditsTest, ClosingTheSettingsGoesThroughTheInterstitialToARareReview) {
    // The bounds are more than 30 spins and a draw below 2. At 30 spins even a 0 brings no review,
    // though the draw is still taken, as the check for leftovers shows.
    for (const auto& [spins, draw, review] :
         {std::tuple{31, 1, true}, std::tuple{31, 2, false}, std::tuple{30, 0, false}}) {
        Game& g = Start();
        g._spinCount = spins;
        g.ShowInfo();
        random.Script({draw});
        ASSERT_TRUE(Press("Close Button"));
        Frames(1);
        EXPECT_EQ(g.coverView->FindChild("Info Popup"), nullptr);
        EXPECT_EQ(DialogTitle().rfind("Enjoying", 0) == 0, review) << spins << " " << draw;
        EXPECT_EQ(random.left(), 0u);
    }
}

TEST_F(FreeCreditsTest, TheSettingsLinksOpenTheStore) {
    RecordingLinkOpener links;
    Game& g = Start();
    // Set after Start, since it belongs to the game just launched, and before any button is
    // pressed.
    g.linkOpener = &links;
    g.ShowInfo();
    ASSERT_TRUE(Press("Review"));
    ASSERT_TRUE(Press("LeaderboardButton"));
    // The order is that of the presses: the review page first, then the developer's page from the
    // leaderboard button.
    EXPECT_THAT(links.opened, ElementsAre(Game::REVIEW_URL, Game::DEVELOPER_URL));
    EXPECT_FALSE(g.isReview) << "writing a review does not stop the prompts";
}

}  // namespace
}  // namespace vornel
