// The game's schedule: what a start and a rebuild hand to the service, the
// rules of yearly and single dates, delays, and the free-credit reminders.

#include <gtest/gtest.h>

#include <chrono>

#include "support/GameFixture.h"
#include "support/TimeZone.h"

namespace vornel {
namespace {

using namespace std::chrono;
using testing::kNow;
using testing::ScopedTimeZone;

// Runs the game inside the test on a movable clock and with scripted random hours, then reads the
// resulting schedule from the notification store. A test sets the clock, scripts the hours and
// only then starts the game or triggers a rebuild, because both draw hours at once.
// SendNotification is also called directly to try one date or delay at a time. Clock, random
// script and store are shared by all steps of a test, so each step must use up its hours and clear
// entries it does not want to see again.
constexpr int kHolidayDraws = 14;  // one hour drawn per holiday, past ones included

class ScheduleTest : public testing::GameFixture {
  protected:
    // Both settings have to be made before Launch, which the tests call later through StartAt. The
    // zone is a parameter so that a derived fixture can run in another one.
    explicit ScheduleTest(const char* zone = "UTC") : tz(zone) {
        useNotifications = true;
        zonedClock = &wall;
    }

    // A start at `now` (UTC); every holiday's hour is scripted as `hour`.
    Game& StartAt(UtcTime now, int hour = 12) {
        MoveTo(now);
        ScriptHours(hour);
        return Launch();
    }
    void ScriptHours(int hour) {
        // A rebuild takes 14 hours even when fewer entries result: a holiday already past still
        // uses up its draw.
        for (int i = 0; i < kHolidayDraws; ++i) random.Script({hour});
    }
    // Advances by the difference to the target, which is negative for an earlier time, so tables
    // may jump back, as from 2028 to 2027.
    void MoveTo(UtcTime t) { wall.Advance(duration_cast<Ticks>(UtcTicks{t} - wall.UtcNowTicks())); }

    std::optional<ScheduledEntry> Entry(int id) const { return notificationStore->Find(id); }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& e : notificationStore->All()) ids.push_back(e.id);
        // Sorted so that comparisons do not depend on the store's own order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Marks an entry as shown at its own fire time. The tray id is 900 plus the id, so entry 2406
    // gets 3306 and can be recognised when it is closed.
    void Deliver(int id) {
        const auto e = Entry(id);
        ASSERT_TRUE(e) << id;
        notificationStore->MarkDelivered(*e, e->fireUtc, 900 + id);
    }

    // Declared before the clock, so the zone is set up first.
    ScopedTimeZone tz;
    ShiftedWallClock wall{UtcTicks{kNow}, false};
};

// Gives an instant in UTC, while LocalAt below gives a wall time without a zone. The types differ,
// so the compiler refuses to compare one with the other.
UtcTime At(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
}
local_seconds LocalAt(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
    return local_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
}

TEST_F(ScheduleTest, AStartSchedulesEveryEntryOnceAndLeavingMovesThemOn) {
    Game& g = StartAt(kNow);
    // The single dates are all past in 2026: 7 yearly greetings, 6 come-backs, 101 and 102.
    const std::vector<int> expected{101,  102,  201,  202,  203,  204,  205, 206,
                                    1001, 1002, 1003, 1004, 1005, 1006, 1007};
    EXPECT_EQ(Ids(), expected);
    const auto christmas = Entry(1007);
    ASSERT_TRUE(christmas);
    EXPECT_EQ(christmas->channel, "default_channel");
    EXPECT_EQ(christmas->record.text, "We hope your Christmas🎁 be lucky with Vornel Slots! ");
    EXPECT_EQ(christmas->record.smallIcon, "icon_0");
    EXPECT_EQ(christmas->record.largeIcon, "icon_1");
    EXPECT_EQ(christmas->fireUtc, At(2026, 12, 25, 12));
    EXPECT_EQ(Entry(101)->fireUtc, g.hourly);  // whole seconds: the stamp has none
    EXPECT_EQ(Entry(102)->fireUtc, g.daily);
    EXPECT_EQ(Entry(206)->record.text, "Tap to play Vornel Slots!");

    // Two trips to the background: each moves the come-backs to 3..90 days after it.
    for (int trip = 1; trip <= 2; ++trip) {
        MoveTo(kNow + days{trip});
        ScriptHours(15);
        g.OnApplicationPause(true);
        EXPECT_EQ(Ids(), expected) << "no second copy, trip " << trip;
        // 259,200 seconds are 3 days and 7,776,000 are 90, counted from the pause and not from the
        // start: after trip 2, entry 201 fires at kNow plus 5 days.
        EXPECT_EQ(Entry(201)->fireUtc, kNow + days{trip} + seconds{259'200});
        EXPECT_EQ(Entry(206)->fireUtc, kNow + days{trip} + seconds{7'776'000});
        EXPECT_EQ(Entry(1007)->fireUtc, At(2026, 12, 25, 15)) << "a new hour each rebuild";
    }
    // The start and the two rebuilds were given 14 hours each, 42 in all, and none may be left
    // over.
    EXPECT_EQ(random.left(), 0u);
}

TEST_F(ScheduleTest, YearlyAndSingleDates) {
    Game& g = StartAt(At(2026, 3, 1, 10));
    struct Case {
        UtcTime now;
        const char* date;
        std::optional<local_seconds> fires;  // none: nothing scheduled
        bool draws;
    };
    // Every accepted date is drawn at 17:00. For 29 February the current year decides: asked for
    // in March 2028 it moves to 28 February 2029, but in 2027, which has no such day, nothing is
    // scheduled and no hour is drawn. A past single date does draw, and is then dropped.
    for (const Case& c : {
             Case{At(2026, 3, 1, 10), "xxxx-12-25", LocalAt(2026, 12, 25, 17), true},
             Case{At(2026, 3, 1, 10), "xxxx-01-01", LocalAt(2027, 1, 1, 17), true},
             // On the day itself the drawn hour stands, even when it has passed.
             Case{At(2026, 12, 25, 22), "xxxx-12-25", LocalAt(2026, 12, 25, 17), true},
             Case{At(2028, 1, 10), "xxxx-02-29", LocalAt(2028, 2, 29, 17), true},
             Case{At(2028, 3, 5), "xxxx-02-29", LocalAt(2029, 2, 28, 17), true},
             Case{At(2027, 6, 1), "xxxx-02-29", std::nullopt, false},
             Case{At(2024, 11, 1), "2024-11-29", LocalAt(2024, 11, 29, 17), true},
             Case{At(2026, 3, 1), "2024-11-29", std::nullopt, true},
             Case{At(2024, 11, 29, 18), "2024-11-29", std::nullopt, true},  // 17:00 passed
             Case{At(2026, 3, 1), "2024-13-01", std::nullopt, false},
         }) {
        // Without this, the entry of the row before could pass for the result of a row that
        // schedules nothing.
        notificationStore->Remove(77);
        MoveTo(c.now);
        // An hour scripted for a row that draws none would stay in the queue and be taken by a
        // later row.
        if (c.draws) random.Script({17});
        // The string_view selects the overload that takes a date; an integer in this place means a
        // delay in seconds.
        g.SendNotification(77, std::string_view(c.date), "Title", "Message");
        const auto e = Entry(77);
        ASSERT_EQ(e.has_value(), c.fires.has_value()) << c.date << " at " << FormatUtcIso(c.now);
        if (e) {
            EXPECT_EQ(e->record.fireTime, *c.fires) << c.date << " at " << FormatUtcIso(c.now);
        }
        EXPECT_EQ(random.left(), 0u) << c.date;
    }
}

TEST_F(ScheduleTest, TheDrawnHourRunsFrom12To20Inclusive) {
    Game& g = StartAt(At(2026, 3, 1, 10));
    struct Case {
        UtcTime now;
        const char* date;
        int hour;  // the draw
        std::optional<local_seconds> fires;
    };
    for (const Case& c : {
             Case{At(2026, 3, 1, 10), "xxxx-12-25", 12, LocalAt(2026, 12, 25, 12)},
             Case{At(2026, 3, 1, 10), "xxxx-12-25", 20, LocalAt(2026, 12, 25, 20)},
             Case{At(2026, 3, 1, 10), "xxxx-01-01", 20, LocalAt(2027, 1, 1, 20)},
             Case{At(2024, 11, 1), "2024-11-29", 12, LocalAt(2024, 11, 29, 12)},
             Case{At(2024, 11, 1), "2024-11-29", 20, LocalAt(2024, 11, 29, 20)},
             // A single date on its day: a fire time at this very second still counts.
             Case{At(2024, 11, 29, 20), "2024-11-29", 20, LocalAt(2024, 11, 29, 20)},
             Case{At(2024, 11, 29, 20) + seconds{1}, "2024-11-29", 20, std::nullopt},
             Case{At(2024, 11, 29, 12) + seconds{1}, "2024-11-29", 12, std::nullopt},
         }) {
        const std::string what =
            std::string(c.date) + " drawn " + std::to_string(c.hour) + " at " + FormatUtcIso(c.now);
        notificationStore->Remove(77);
        MoveTo(c.now);
        // Clears earlier draws, those of the start included, so the log below holds this call's
        // draw alone.
        random.ClearLog();
        random.Script({c.hour});
        g.SendNotification(77, std::string_view(c.date), "Title", "Message");
        // The upper bound in the log is exclusive: a range of 12 to 21 yields at most 20.
        EXPECT_EQ(random.Log(), std::vector<std::string>{"R(12,21)=" + std::to_string(c.hour)})
            << what;
        const auto e = Entry(77);
        ASSERT_EQ(e.has_value(), c.fires.has_value()) << what;
        if (e) {
            EXPECT_EQ(e->record.fireTime, *c.fires) << what;
        }
    }
}

TEST_F(ScheduleTest, EachFreeCreditReminderFollowsItsOwnFlag) {
    Game& g = StartAt(kNow);
    for (const auto& [hourlyReady, dailyReady] : {std::pair{false, false}, std::pair{true, false},
                                                  std::pair{false, true}, std::pair{true, true}}) {
        const std::string what = std::string("hourly ") + (hourlyReady ? "ready" : "waiting") +
                                 ", daily " + (dailyReady ? "ready" : "waiting");
        // Both reminders are removed first, so one that is present afterwards was put there by
        // this rebuild.
        notificationStore->Remove(101);
        notificationStore->Remove(102);
        g.isHourly = hourlyReady;
        g.isDaily = dailyReady;
        ScriptHours(12);
        g.SendNotifications();
        // A ready bonus needs no reminder, hence the negation: the entry exists only while the
        // bonus is still being waited for.
        EXPECT_EQ(Entry(101).has_value(), !hourlyReady) << what;
        EXPECT_EQ(Entry(102).has_value(), !dailyReady) << what;
        if (!hourlyReady) {
            EXPECT_EQ(Entry(101)->fireUtc, g.hourly) << what;
        }
        if (!dailyReady) {
            EXPECT_EQ(Entry(102)->fireUtc, g.daily) << what;
            EXPECT_EQ(Entry(102)->record.title, "🎁Daily Free Credits are ready!");
        }
    }
}

TEST_F(ScheduleTest, APastGreetingLeavesTheTrayAndIsNotScheduledAgain) {
    Game& g = StartAt(At(2024, 11, 1, 9));
    // On 1 November 2024 this greeting is still to come, so the start has scheduled it and it can
    // be marked as shown.
    ASSERT_TRUE(Entry(2406));
    Deliver(2406);
    MoveTo(At(2025, 1, 5));
    ScriptHours(12);
    g.SendNotifications();
    EXPECT_FALSE(Entry(2406)) << "cancelled, and its date has passed";
    // Cancelling also closes the notification on the desktop, by the tray id that Deliver stored.
    EXPECT_EQ(poster.closed, std::vector<std::uint32_t>{900 + 2406});
}

TEST_F(ScheduleTest, FreeCreditRemindersFollowTheirFlagsAndDelaysBelowOneDoNothing) {
    Game& g = StartAt(kNow);
    Deliver(101);
    g.isHourly = true;  // the hourly bonus is ready: its reminder is left alone
    ScriptHours(12);
    g.SendNotifications();
    // Scheduling an entry anew clears its delivered mark, as the last step of this test shows, so
    // a mark still set proves that the rebuild left the entry alone.
    EXPECT_TRUE(Entry(101)->delivered);

    Deliver(202);
    // Zero and negative delays must neither replace nor cancel the entry already there; 1 is the
    // smallest delay that schedules.
    for (std::int64_t delay : {0, -5}) {
        g.SendNotification(202, delay, "Title", "Message");
        EXPECT_TRUE(Entry(202)->delivered) << delay;
    }
    g.SendNotification(202, 1, "Title", "Message");
    EXPECT_FALSE(Entry(202)->delivered);
    EXPECT_EQ(Entry(202)->fireUtc, kNow + seconds{1});
}

// Runs the same fixture in a zone with daylight saving, where local and UTC distances can differ.
class DaylightSavingTest : public ScheduleTest {
  protected:
    DaylightSavingTest() : ScheduleTest("America/New_York") {}
};

TEST_F(DaylightSavingTest, FireTimesAreLocalAcrossTheChange) {
    // Friday 6 March 2026, 12:00 EST; the clocks go forward on Sunday the 8th.
    Game& g = StartAt(At(2026, 3, 6, 17));
    const auto back = Entry(201);  // 3 days later, at the same local time
    ASSERT_TRUE(back);
    EXPECT_EQ(back->record.fireTime, LocalAt(2026, 3, 9, 12));
    // Three days at the same local time are only 71 hours here, from 17:00 UTC on the 6th to 16:00
    // UTC on the 9th. Adding 72 hours would give 13:00 local.
    EXPECT_EQ(back->fireUtc, At(2026, 3, 9, 16));  // EDT, UTC-4

    random.Script({13});
    g.SendNotification(78, std::string_view("2026-03-08"), "Title", "Message");
    // The clocks have already changed by 13:00 that day, so the offset is 4 hours and the result
    // 17:00 UTC; the winter offset would give 18:00.
    EXPECT_EQ(Entry(78)->fireUtc, At(2026, 3, 8, 17)) << "13:00 EDT on the day of the change";
}

}  // namespace
}  // namespace vornel
