// Game: the notification channel, the permission request and the schedule.
//
// The game keeps no record of what it scheduled: every rebuild reads the state
// of each id from the service, cancels a delivered entry, and schedules or
// updates it again. Fixed ids make a rebuild replace, never duplicate.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "core/Game.h"
#include "core/Logger.h"
#include "notifications/NotificationTable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/log/PlatformLog.h"
#include "platform/services/notifications/NotificationService.h"

namespace vornel {
namespace {

using namespace std::chrono;
namespace table = notification_table;

// "2024-05-12" as a date; none for anything else (a 29 February of a common
// year included).
std::optional<year_month_day> ReadDate(std::string_view text) {
    int y = 0;
    unsigned m = 0, d = 0;
    int used = 0;
    const std::string copy(text);
    if (copy.size() != 10 || copy[4] != '-' || copy[7] != '-' ||
        std::sscanf(copy.c_str(), "%4d-%2u-%2u%n", &y, &m, &d, &used) != 3 || used != 10) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{m}, day{d}};
    if (!date.ok()) return std::nullopt;
    return date;
}

int DayOfYear(local_seconds t) {
    const local_days date = floor<days>(t);
    const year_month_day ymd{date};
    return static_cast<int>((date - local_days{ymd.year() / January / 1}).count()) + 1;
}

// One year later at the same time of day; 29 February becomes 28 February.
local_seconds AddOneYear(local_seconds t) {
    const local_days date = floor<days>(t);
    const year_month_day ymd{date};
    year_month_day next{ymd.year() + years{1}, ymd.month(), ymd.day()};
    if (!next.ok())
        next = year_month_day{year_month_day_last{next.year(), month_day_last{ymd.month()}}};
    return local_days{next} + (t - date);
}

NotificationRecord MakeRecord(std::string_view title, std::string_view message,
                              local_seconds fireTime) {
    return {std::string(title), std::string(message), table::kSmallIcon, table::kLargeIcon,
            fireTime};
}

// 1 of both operations: a delivered entry leaves the tray before it is
// scheduled again. Hands back the state read.
NotificationStatus ReadAndClear(NotificationService& service, int id) {
    const NotificationStatus state = service.CheckScheduledNotificationStatus(id);
    if (state == NotificationStatus::Delivered) service.CancelNotification(id);
    return state;
}

void Hand(NotificationService& service, NotificationStatus state, int id,
          const NotificationRecord& record) {
    if (state == NotificationStatus::Scheduled) {
        service.UpdateScheduledNotification(id, record, table::kChannelId);
    } else {
        service.SendNotification(record, table::kChannelId, id);
    }
}

// Step 2 of the permission request: look again every frame while pending.
void WaitWhilePending(Scheduler& scheduler, Scheduler::Lifetime owner,
                      std::shared_ptr<const PermissionRequest> request) {
    if (request->Status() != PermissionStatus::Pending) return;
    scheduler.WaitFrame(
        owner, [&scheduler, owner, request] { WaitWhilePending(scheduler, owner, request); });
}

}  // namespace

void Game::RegisterNotificationChannel() {
    NoteService("RegisterNotificationChannel");
    if (notifications == nullptr) return;
    NotificationChannel channel;
    channel.id = table::kChannelId;
    channel.name = table::kChannelName;
    channel.description = table::kChannelDescription;
    channel.importance = NotificationImportance::Default;
    channel.canBypassDnd = false;
    channel.canShowBadge = false;
    channel.enableLights = false;
    channel.enableVibration = false;
    channel.lockScreenVisibility = LockScreenVisibility::Private;
    notifications->RegisterNotificationChannel(channel);
}

void Game::RequestNotificationPermission() {
    NoteService("RequestNotificationPermission");
    if (notifications == nullptr) return;
    // The answer is not used here: the popups ask the platform when they need it.
    WaitWhilePending(engine_.scheduler(), node().lifetime(), notifications->RequestPermission());
}

void Game::SendNotifications() {
    NoteService("SendNotifications");
    if (notifications == nullptr) return;
    // One rebuild is written at once: 22 entries, one commit.
    NotificationService::Batch batch(*notifications);
    for (const table::Holiday& h : table::kHolidays) {
        SendNotification(h.id, std::string_view(h.date), h.title, h.message);
    }
    for (const table::ComeBack& c : table::kComeBacks) {
        SendNotification(c.id, c.delaySecond, c.title, table::kComeBackMessage);
    }
    const UtcTicks now = engine_.wallClock().UtcNowTicks();
    if (!isHourly) {
        const std::int64_t d = duration_cast<seconds>(hourly - now).count();
        SendNotification(table::kHourlyId, d, table::kHourlyTitle, table::kFreeCreditMessage);
    }
    if (!isDaily) {
        const std::int64_t d = duration_cast<seconds>(daily - now).count();
        SendNotification(table::kDailyId, d, table::kDailyTitle, table::kFreeCreditMessage);
    }
    batch.Commit();
    Logger::Log("notification schedule rebuilt", "Game");
}

void Game::SendNotification(int id, std::string_view fireDate, std::string_view title,
                            std::string_view message) {
    if (notifications == nullptr) return;
    const NotificationStatus state = ReadAndClear(*notifications, id);
    const local_seconds now = engine_.wallClock().LocalNow();

    std::string dateText(fireDate);
    const bool yearly = dateText.find("xxxx") != std::string::npos;
    if (yearly) {
        char yearText[16];
        std::snprintf(yearText, sizeof yearText, "%04d",
                      int(year_month_day{floor<days>(now)}.year()));
        for (std::size_t at; (at = dateText.find("xxxx")) != std::string::npos;) {
            dateText.replace(at, 4, yearText);
        }
    }
    const std::optional<year_month_day> date = ReadDate(dateText);
    if (!date) {
        // 29 February in a common year, or a date that is no date: that
        // greeting is left out of this rebuild, the others go on.
        platform_log::Error("notification " + std::to_string(id) + ": \"" + dateText +
                            "\" is not a date; not scheduled");
        return;
    }
    const int h = engine_.random().Range(12, 21);  // 12:00 to 20:00, on the hour
    local_seconds fireTime = local_days{*date} + hours{h};
    if (yearly) {
        if (DayOfYear(fireTime) < DayOfYear(now)) fireTime = AddOneYear(fireTime);
    } else if (fireTime < now) {
        return;
    }
    Hand(*notifications, state, id, MakeRecord(title, message, fireTime));
}

void Game::SendNotification(int id, std::int64_t delaySecond, std::string_view title,
                            std::string_view message) {
    if (notifications == nullptr || delaySecond < 1) return;
    const NotificationStatus state = ReadAndClear(*notifications, id);
    const local_seconds fireTime = engine_.wallClock().LocalNow() + seconds{delaySecond};
    Hand(*notifications, state, id, MakeRecord(title, message, fireTime));
}

}  // namespace vornel
