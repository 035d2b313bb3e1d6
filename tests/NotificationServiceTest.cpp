// The local-notification service on its own: the schedule file, delivery and
// its failures, the permission, local times across a change of offset, and
// the helpers that reach the desktop (markup, file addresses, systemd units,
// the host activity's intent).

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "notifications/Utilities.h"
#include "platform/services/HostBridge.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationPoster.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/services/notifications/SystemdUserTimer.h"
#include "support/RunProgram.h"
#include "support/TimeZone.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ScopedTimeZone;

// These tests run the notification center against a clock, a poster and screens that the test
// controls, so time passes and answers arrive exactly when a test says so. A record goes in with a
// local fire time, DeliverDue hands what is due to the poster, and the poster's callback later
// decides whether the schedule entry becomes delivered or stays scheduled. The center and the test
// share one store, which is why a test can look behind the center's status with Find. Further
// down, the two-process and damaged-file tests use real schedule files, and the remaining ones
// cover time conversion, text escaping, systemd units and the settings intent.
constexpr UtcTime kStart = sys_days{year{2026} / 12 / 23} + hours{10};

// The icon names are bare; the fixture's resolver turns icon_0 into /icons/icon_0.png when the
// entry is posted.
NotificationRecord Record(std::string title, local_seconds fire) {
    return {std::move(title), "Play Vornel Slots!", "icon_0", "icon_1", fire};
}

// Relabels the same tick count as local time without applying an offset, so it is right only while
// the zone is UTC, as it is in the tests that call it.
local_seconds LocalOf(UtcTime t) {
    return local_seconds{t.time_since_epoch()};
}

// Answers nothing by itself: a test completes each post when it wants.
class DeferredPoster final : public NotificationPoster {
  public:
    // Keeps the callback instead of calling it, so the delivery stays under way after DeliverDue
    // has returned.
    void Post(const DesktopNotification& n, Done done) override {
        posted.push_back(n);
        waiting.push_back(std::move(done));
    }
    void Close(std::uint32_t) override {}
    // Answers the oldest post first; nullopt stands for a failed delivery. The callback leaves the
    // queue before it runs, so one that posts again can append to the vector without disturbing
    // this call. Something must be waiting, since front() on an empty vector is undefined.
    void Answer(std::optional<std::uint32_t> trayId) {
        Done done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(trayId);
    }
    // The server's answers arrive while someone waits for them, with this id.
    void WaitIdle(milliseconds) override {
        while (answerWhileWaited && !waiting.empty()) Answer(*answerWhileWaited);
    }
    // Answer does not shorten this list, so it holds each post made so far, answered or not.
    std::vector<DesktopNotification> posted;
    std::vector<Done> waiting;
    // While unset, WaitIdle returns at once and leaves the posts unanswered.
    std::optional<std::uint32_t> answerWhileWaited;
};

// Member order matters here: the zone is set before the center is built, and the center, declared
// last, is destroyed first, while the store, poster and clock it was given still exist.
class NotificationCenterTest : public ::testing::Test {
  protected:
    ScopedTimeZone utc{"UTC"};
    ManualWallClock clock{UtcTicks{kStart}};
    NotificationScheduleStore store{std::nullopt};
    DeferredPoster poster;
    LocalNotificationCenter center{
        store, poster, clock,
        [](std::string_view icon) { return "/icons/" + std::string(icon) + ".png"; },
        "Vornel Slots"};

    // Sets the permission directly, so tests about delivery need no screens and no answered
    // question.
    void Allow() { center.PresetPermission(PermissionStatus::Allowed); }
};

// Entry 7 was due five seconds before the clock's time and entry 8 is due an hour after it, so a
// correct pass picks exactly one of them.
TEST_F(NotificationCenterTest, DueEntriesAreShownOnceAndOnlyWithThePermission) {
    center.SendNotification(Record("due", LocalOf(kStart - seconds{5})), "default_channel", 7);
    center.SendNotification(Record("later", LocalOf(kStart + hours{1})), "default_channel", 8);
    EXPECT_EQ(center.DeliverDue(), 0) << "not allowed yet: nothing is shown";
    // A pass without permission must not use the entry up, or it would be lost by the time the
    // player allows notifications.
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Scheduled);

    Allow();
    EXPECT_EQ(center.DeliverDue(), 1);
    ASSERT_EQ(poster.posted.size(), 1u);
    EXPECT_EQ(poster.posted[0].title, "due");
    EXPECT_EQ(poster.posted[0].smallIconFile, "/icons/icon_0.png");
    EXPECT_EQ(poster.posted[0].largeIconFile, "/icons/icon_1.png");
    EXPECT_EQ(center.DeliverDue(), 0) << "an attempt under way is not repeated";
    // Only this answer marks the entry as delivered. The id 41 is the server's, and the store
    // keeps it with the entry.
    poster.Answer(41u);
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Delivered);
    EXPECT_EQ(store.Find(7)->trayId, 41u);
    EXPECT_EQ(center.CheckScheduledNotificationStatus(8), NotificationStatus::Scheduled);

    // Cancelling a shown entry takes it from the schedule.
    center.CancelNotification(7);
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Unknown);
}

// The retry limit is tested on both sides: one second short of kRetryAfter nothing is posted, and
// at exactly kRetryAfter the entry goes out again.
TEST_F(NotificationCenterTest, AFailedDeliveryStaysScheduledAndIsTriedAgainLater) {
    Allow();
    center.SendNotification(Record("due", LocalOf(kStart)), "default_channel", 7);
    ASSERT_EQ(center.DeliverDue(), 1);
    poster.Answer(std::nullopt);
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Scheduled);
    clock.Advance(LocalNotificationCenter::kRetryAfter - seconds{1});
    EXPECT_EQ(center.DeliverDue(), 0) << "not before the retry time";
    clock.Advance(seconds{1});
    EXPECT_EQ(center.DeliverDue(), 1);
    // This reaches the second attempt, because the failed one already left the poster's queue.
    poster.Answer(3u);
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Delivered);
}

// The game quits a frame after it showed an entry: the center waits for the
// server's answer as it goes, so the entry is marked and not shown again at
// the next start.
TEST_F(NotificationCenterTest, AnAnswerOnItsWayAsTheCenterGoesIsTakenIn) {
    auto quitting =
        std::make_unique<LocalNotificationCenter>(store, poster, clock, nullptr, "Vornel Slots");
    // This second center works on the fixture's store and poster, so the fixture's own center can
    // read the result after this one is gone.
    quitting->PresetPermission(PermissionStatus::Allowed);
    quitting->SendNotification(Record("due", LocalOf(kStart)), "default_channel", 7);
    ASSERT_EQ(quitting->DeliverDue(), 1);
    // Set only after DeliverDue, so the post is still unanswered when destruction begins and the
    // answer can come only from WaitIdle.
    poster.answerWhileWaited = 9u;
    // Destroying the center makes it wait on the poster, which runs the callback with id 9 while
    // the center can still record it.
    quitting.reset();
    EXPECT_EQ(center.CheckScheduledNotificationStatus(7), NotificationStatus::Delivered);
    EXPECT_EQ(store.Find(7)->trayId, 9u);
}

// The answer to a post belongs to the content that was posted. If it marked whatever now sits
// under id 201, the reminder moved three days ahead would count as shown and never fire.
TEST_F(NotificationCenterTest, AnEntryReplacedDuringItsDeliveryKeepsItsNewTime) {
    Allow();
    center.SendNotification(Record("old", LocalOf(kStart)), "default_channel", 201);
    ASSERT_EQ(center.DeliverDue(), 1);
    // The game goes to the background meanwhile and moves the reminder on.
    center.UpdateScheduledNotification(201, Record("new", LocalOf(kStart + days{3})),
                                       "default_channel");
    // Answers the post of the old record, although the entry under the same id has since been
    // replaced.
    poster.Answer(5u);
    const auto entry = store.Find(201);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->delivered);
    EXPECT_EQ(entry->record.title, "new");
    // With the zone at UTC the local fire time converts to the same reading, so three days on is
    // still 10:00 UTC.
    EXPECT_EQ(entry->fireUtc, kStart + days{3});
}

// Each center has its own store object and its own poster, as two processes would, and they meet
// only in the file.
TEST(NotificationSchedule, TwoProcessesOnOneFileShowAnEntryOnce) {
    testing::ScopedTimeZone utc("UTC");
    // The process id in the name keeps test programs that run at the same time out of each other's
    // directory.
    const fs::path dir =
        fs::temp_directory_path() / ("vornel-notify-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner scope destroys the centers and closes both stores before the directory is
        // removed.
        ManualWallClock clock{UtcTicks{kStart}};
        NotificationScheduleStore a(dir / "n.sqlite3"), b(dir / "n.sqlite3");
        RecordingNotificationPoster pa, pb;
        LocalNotificationCenter game(a, pa, clock, nullptr, "Vornel Slots");
        LocalNotificationCenter timer(b, pb, clock, nullptr, "Vornel Slots");
        game.PresetPermission(PermissionStatus::Allowed);
        game.SendNotification(Record("due", LocalOf(kStart)), "default_channel", 1);
        // C++ does not fix which of the two calls runs first, so the test checks the sum rather
        // than which center showed the entry.
        EXPECT_EQ(game.DeliverDue() + timer.DeliverDue(), 1);
        EXPECT_EQ(pa.posted.size() + pb.posted.size(), 1u);
    }
    fs::remove_all(dir);
}

// Two kinds of unusable file are tried: plain text that SQLite cannot read, and a valid database
// whose entries table has a single column x. Both must end up renamed with their bytes kept, and
// an empty schedule must take their place.
TEST(NotificationSchedule, ADamagedOrForeignFileIsSetAsideAsItWas) {
    const fs::path dir =
        fs::temp_directory_path() / ("vornel-notify-d-" + std::to_string(::getpid()));
    for (const char* content : {"this is not a database at all", ""}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "notifications.sqlite3";
        if (*content != '\0') {
            std::ofstream(file) << content;
        } else {
            // A database by our name, with an entries table of another shape.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(
                sqlite3_exec(db, "CREATE TABLE entries(x TEXT); INSERT INTO entries VALUES(1)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            // Closed before the store opens the file, so the test holds no connection of its own
            // to it.
            sqlite3_close(db);
        }
        // Measured before the store is built, because afterwards this path belongs to the new
        // schedule and the old content lies under movedAside().
        const auto sizeBefore = fs::file_size(file);
        NotificationScheduleStore store(file);
        ASSERT_FALSE(store.movedAside().empty()) << content;
        EXPECT_EQ(fs::file_size(store.movedAside()), sizeBefore) << "kept as it was found";
        EXPECT_NE(store.movedAside().filename().string().find("notifications.sqlite3.damaged-"),
                  std::string::npos);
        EXPECT_TRUE(store.All().empty());
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits from st_mode; 0600 means the owner may read and write
        // and nobody else may do either.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new schedule is private";
    }
    fs::remove_all(dir);
}

// The permission as the player answers the service's question.
class CountingScreens final : public NotificationScreens {
  public:
    // The answer is held until the test calls pending, so the request can be observed while it is
    // still open.
    void ShowPermissionPrompt(std::function<void(bool)> answer) override {
        ++asked;
        pending = std::move(answer);
    }
    // The view is kept as a function rather than a value, so each call asks the center again and
    // shows the effect of the last toggle.
    void ShowSettingsPage(std::function<NotificationSettingsView()> v,
                          std::function<void(bool)> t) override {
        view = std::move(v);
        toggle = std::move(t);
    }
    int asked = 0;
    std::function<void(bool)> pending;
    std::function<NotificationSettingsView()> view;
    std::function<void(bool)> toggle;
};

class RecordingBackground final : public BackgroundDelivery {
  public:
    void Enable() override { calls.push_back("enable"); }
    void Disable() override { calls.push_back("disable"); }
    std::vector<std::string> calls;
};

// One center goes through the whole range of answers: refused, refused for good, switched on in
// the settings, then blocked there. Each stage starts from the state the previous one left, so the
// order of the steps matters.
TEST_F(NotificationCenterTest, ThePlayersAnswersDecideThePermission) {
    CountingScreens screens;
    RecordingBackground background;
    center.SetScreens(&screens);
    center.SetBackgroundDelivery(&background);

    // Two refusals, one start each: the second is for good, and no third question.
    for (PermissionStatus expected : {PermissionStatus::Denied, PermissionStatus::DeniedForGood}) {
        auto request = center.RequestPermission();
        EXPECT_EQ(request->Status(), PermissionStatus::Pending);
        // Asking again during an open question returns the same request object and does not raise
        // the prompt count.
        EXPECT_EQ(center.RequestPermission(), request) << "one question at a time";
        screens.pending(false);
        EXPECT_EQ(request->Status(), expected);
    }
    // This request is settled as soon as it is returned, and the count of two prompts below shows
    // that no screen was involved.
    EXPECT_EQ(center.RequestPermission()->Status(), PermissionStatus::DeniedForGood);
    EXPECT_EQ(screens.asked, 2);
    EXPECT_FALSE(center.HasUserAuthorizedPermission(kPostNotificationsPermission));

    // The settings page's switch still turns them on, and off for good.
    center.OpenSettingsPage();
    EXPECT_FALSE(screens.view().enabled);
    screens.toggle(true);
    EXPECT_TRUE(screens.view().enabled);
    EXPECT_TRUE(center.HasUserAuthorizedPermission(kPostNotificationsPermission));
    // The player's consent covers the notification permission alone; another permission name is
    // refused even while notifications are on.
    EXPECT_FALSE(center.HasUserAuthorizedPermission("android.permission.CAMERA"));
    screens.toggle(false);
    // Switching off in the settings gives Blocked, a different state from the DeniedForGood that
    // two refused prompts lead to.
    EXPECT_EQ(center.permission(), PermissionStatus::Blocked);
    EXPECT_EQ(center.RequestPermission()->Status(), PermissionStatus::Blocked);
    // The four calls are one disable for each refusal, an enable for the switch going on and a
    // disable for it going off. The requests that were settled without a prompt add nothing.
    EXPECT_EQ(background.calls,
              (std::vector<std::string>{"disable", "disable", "enable", "disable"}));
}

TEST_F(NotificationCenterTest, AllowingOnTheFirstQuestionIsKept) {
    CountingScreens screens;
    center.SetScreens(&screens);
    auto request = center.RequestPermission();
    screens.pending(true);
    EXPECT_EQ(request->Status(), PermissionStatus::Allowed);
    // The second request takes the stored answer, so the prompt count stays at one.
    EXPECT_EQ(center.RequestPermission()->Status(), PermissionStatus::Allowed);
    EXPECT_EQ(screens.asked, 1);
}

// New York is five hours behind UTC in winter and four in summer, and both changes of 2026 are
// covered.
TEST(LocalTime, ReadingsAcrossAChangeOfOffset) {
    ScopedTimeZone zone("America/New_York");
    SystemWallClock clock;
    struct Case {
        local_seconds local;
        UtcTime utc;
        const char* what;
    };
    // On the first date the clock jumps from 2:00 to 3:00, and on the second it goes back from
    // 2:00 to 1:00.
    const local_days spring{year{2026} / 3 / 8}, autumn{year{2026} / 11 / 1};
    const sys_days springUtc{year{2026} / 3 / 8}, autumnUtc{year{2026} / 11 / 1};
    for (const Case& c : {
             // At 1:30 the winter offset still holds, giving 6:30 UTC. The reading 2:30 never
             // occurs that day and is taken with the offset from before the jump, giving 7:30 UTC,
             // which clocks show as 3:30. By 13:00 the summer offset gives 17:00. In autumn 1:30
             // occurs twice, and the first, still in summer time, is 5:30 UTC; the second would be
             // 6:30.
             Case{spring + hours{1} + minutes{30}, springUtc + hours{6} + minutes{30}, "before"},
             Case{spring + hours{2} + minutes{30}, springUtc + hours{7} + minutes{30},
                  "in the gap"},
             Case{spring + hours{13}, springUtc + hours{17}, "after"},
             Case{autumn + hours{1} + minutes{30}, autumnUtc + hours{5} + minutes{30},
                  "repeated hour: the first"},
             Case{autumn + hours{13}, autumnUtc + hours{18}, "after"},
         }) {
        EXPECT_EQ(LocalToUtc(clock, c.local), c.utc)
            << c.what << " " << FormatLocalReading(c.local);
    }
}

TEST(DesktopText, MarkupAndFileAddresses) {
    // Only the characters that would read as markup are replaced; the emoji's bytes pass through
    // unchanged.
    EXPECT_EQ(EscapeBodyMarkup("a < b & c > d 🎁"), "a &lt; b &amp; c &gt; d 🎁");
    // The slashes stay as path separators, while the space becomes %20.
    EXPECT_EQ(FileUri("/usr/share/vornel slots/icon_0.png"),
              "file:///usr/share/vornel%20slots/icon_0.png");
    // In a systemd command line % starts a specifier and $ a variable, so both are doubled, while
    // the quote and the backslash each get a backslash. The outer quotes keep the path with its
    // space as one argument.
    EXPECT_EQ(QuoteExecArgument("/opt/a b/50%$x\"y\\"), "\"/opt/a b/50%%$$x\\\"y\\\\\"");
    EXPECT_EQ(ParseUtcIso("2026-12-24T09:30:00Z"),
              sys_days{year{2026} / 12 / 24} + hours{9} + minutes{30});
    // The rejected texts include one without the closing Z, a 30 February, a space in place of the
    // T, and hour 24.
    for (const char* bad : {"2026-12-24T09:30:00", "2026-02-30T09:30:00Z", "2026-12-24 09:30:00Z",
                            "2026-12-24T24:00:00Z", ""}) {
        EXPECT_FALSE(ParseUtcIso(bad)) << bad;
    }
}

// Puts a fake systemctl first on the PATH, so the timer's calls land in a text file and never
// reach the user's real systemd.
class SystemdTimerTest : public testing::ScratchDirTest {
  protected:
    SystemdTimerTest() : ScratchDirTest("vornel-timer-") {
        // A systemctl that writes down what it was asked.
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "systemctl")
            << "#!/bin/sh\necho \"$*\" >> '" << (dir / "calls").string() << "'\n";
        // Without the execute bit the shell's search would pass over this script and could find
        // the real systemctl.
        fs::permissions(dir / "bin" / "systemctl", fs::perms::owner_all);
        oldPath_ = std::getenv("PATH");
        ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    // The PATH belongs to the whole process, so later tests would otherwise go on looking in a
    // directory of this one.
    ~SystemdTimerTest() override { ::setenv("PATH", oldPath_.c_str(), 1); }
    // Reads the log afresh each time. The script only appends, so the text holds the calls since
    // the fixture was built.
    std::string Calls() const {
        std::ifstream in(dir / "calls");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string oldPath_;
};

TEST_F(SystemdTimerTest, AllowingInstallsTheTimerAndTurningOffRemovesIt) {
    // The spaces in the program path and the data directory show that both are quoted in the unit
    // file.
    SystemdUserTimer timer("/opt/vornel slots/vornel-slots", dir / "my data", dir / "units");
    timer.Enable();
    // Enable may leave work running, so the files and the log are looked at only after Wait.
    timer.Wait();
    const fs::path service = dir / "units" / (timer.unitName() + ".service");
    const fs::path unit = dir / "units" / (timer.unitName() + ".timer");
    ASSERT_TRUE(fs::exists(service));
    ASSERT_TRUE(fs::exists(unit));
    std::ifstream in(service);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ExecStart=\"/opt/vornel slots/vornel-slots\" "
                              "--deliver-due-notifications --data-dir \"" +
                              (dir / "my data").string() + "\""),
              std::string::npos)
        << text.str();
    // The order is part of the check: systemd has to reload its unit files before it can enable a
    // timer that was just written.
    EXPECT_EQ(Calls(),
              "--user daemon-reload\n--user enable --now " + timer.unitName() + ".timer\n");

    // Enabled already (systemctl made its link): a later start calls nothing,
    // so quitting has no systemctl to wait for.
    fs::create_directories(dir / "units" / "timers.target.wants");
    // The fake systemctl creates no link, so the test makes the one that marks the timer as
    // enabled.
    fs::create_symlink(unit, dir / "units" / "timers.target.wants" / (timer.unitName() + ".timer"));
    timer.Enable();
    timer.Wait();
    EXPECT_EQ(Calls(),
              "--user daemon-reload\n--user enable --now " + timer.unitName() + ".timer\n");

    timer.Disable();
    timer.Wait();
    EXPECT_FALSE(fs::exists(service));
    EXPECT_FALSE(fs::exists(unit));
    // Searches the log instead of comparing it whole, because the calls of the earlier Enable are
    // still in it.
    EXPECT_NE(Calls().find("--user disable --now " + timer.unitName() + ".timer"),
              std::string::npos);
    // Another data directory keeps a timer of its own.
    EXPECT_NE(SystemdUserTimer("x", dir / "other", dir).unitName(), timer.unitName());
}

// The bridge is reached through a static pointer, so the test sets it, swaps it and finally clears
// it.
TEST(NotificationSettingsPage, OpensThroughTheHostActivitysIntent) {
    DesktopHostBridge bridge(Utilities::mainActivityClassName, "com.dorvik.vornel");
    std::vector<Intent> started;
    // The handler stores the intent instead of opening anything, so its flags and extras can be
    // checked.
    bridge.Handle("android.settings.APP_NOTIFICATION_SETTINGS",
                  [&](const Intent& intent) { started.push_back(intent); });
    Utilities::bridge = &bridge;
    Utilities::OpenNotificationSettings();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].flags, 268'435'456);
    EXPECT_EQ(started[0].extras.at("android.provider.extra.APP_PACKAGE"), "com.dorvik.vornel");

    // A failure on the way is logged, not thrown at the button that asked.
    DesktopHostBridge other("some.other.Activity", "com.dorvik.vornel");
    Utilities::bridge = &other;
    EXPECT_NO_THROW(Utilities::OpenNotificationSettings());
    // Covers the case without a bridge, and also leaves no pointer to this test's local objects
    // behind.
    Utilities::bridge = nullptr;
    EXPECT_NO_THROW(Utilities::OpenNotificationSettings());
}

}  // namespace
}  // namespace vornel
