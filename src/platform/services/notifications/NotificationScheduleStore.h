#pragma once

// The local-notification service's own file, notifications.sqlite3 in the data
// directory (WAL, synchronous FULL: a call's write is on disk when it returns):
//   channels(id, name, description, importance, lock_screen_visibility, ...)
//   entries(id, channel, title, text, small_icon, large_icon,
//           fire_utc, fire_local, state, delivered_utc, revision, not_before, tray_id)
//   permission(status, refusals), one row
// fire_utc is the instant in seconds since 1970 (UTC); fire_local the local
// reading it was computed for, "YYYY-MM-DDTHH:MM:SS". A file there that is not
// such a database is reported and moved aside, never overwritten.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/services/notifications/NotificationService.h"

namespace vornel {

struct ScheduledEntry {
    int id = 0;
    std::string channel;
    NotificationRecord record;
    UtcTime fireUtc{};
    bool delivered = false;
    std::optional<UtcTime> deliveredUtc;
    // Grows with every change of the entry, so a delivery that was under way
    // while the game replaced the entry does not mark the new one delivered.
    std::int64_t revision = 0;
    // A delivery is under way or failed: no other attempt before this.
    std::optional<UtcTime> notBefore;
    std::optional<std::uint32_t> trayId;  // the desktop's id of the shown notification
};

// One row of entries as SQLite hands its columns over, before any meaning is
// given to them. The file may have been edited or damaged: any values at all.
struct EntryRow {
    std::int64_t id = 0;
    std::string channel;
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    std::int64_t fireUtc = 0;
    std::string fireLocal;
    std::string state;
    std::optional<std::int64_t> deliveredUtc;
    std::int64_t revision = 0;
    std::optional<std::int64_t> notBefore;
    std::optional<std::int64_t> trayId;
};

// The entry a row stands for. Never fails: the instant decides over a local
// reading that does not parse, any state but "delivered" is scheduled, and a
// text that is not UTF-8 reads with U+FFFD for each byte that is not.
ScheduledEntry EntryFromRow(EntryRow row);

struct StoredPermission {
    PermissionStatus status = PermissionStatus::NotRequested;
    int refusals = 0;
};

class NotificationScheduleStore {
  public:
    static constexpr std::string_view kFileName = "notifications.sqlite3";

    // The file at `path`; none: a private database in memory (tests). Throws
    // std::runtime_error naming the file when no database can be opened there.
    explicit NotificationScheduleStore(const std::optional<std::filesystem::path>& path);
    ~NotificationScheduleStore();

    void PutChannel(const NotificationChannel& channel);
    std::optional<NotificationChannel> FindChannel(std::string_view id) const;

    std::optional<ScheduledEntry> Find(int id) const;
    // Schedules `record` under `id`, replacing whatever was there.
    void Put(int id, std::string_view channel, const NotificationRecord& record, UtcTime fireUtc);
    void Remove(int id);
    // Every entry, soonest first.
    std::vector<ScheduledEntry> All() const;
    // Scheduled entries whose time has come and that no attempt holds back.
    std::vector<ScheduledEntry> Due(UtcTime now) const;
    // True when any entry is scheduled to fire by `now`, held back or not.
    bool AnyDue(UtcTime now) const;

    // Takes a due entry for one delivery attempt, until `until`. False when
    // another process took it first or the entry changed since it was read.
    bool Claim(const ScheduledEntry& entry, UtcTime now, UtcTime until);
    void MarkDelivered(const ScheduledEntry& entry, UtcTime at,
                       std::optional<std::uint32_t> trayId);
    // A failed attempt: the entry stays scheduled, tried again from `retryAt`.
    void Release(const ScheduledEntry& entry, UtcTime retryAt);

    StoredPermission Permission() const;
    void SetPermission(const StoredPermission& permission);

    // Nested; the outermost commit writes everything at once.
    void BeginBatch();
    void CommitBatch();
    void AbortBatch();

    const std::filesystem::path& movedAside() const { return movedAside_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path movedAside_;
};

// "2026-12-24T09:30:00" and back; none for any other text. The years are 1 to
// 9999: a reading outside them is written as the nearest of those bounds.
std::string FormatLocalReading(std::chrono::local_seconds local);
std::optional<std::chrono::local_seconds> ParseLocalReading(std::string_view text);
// "2026-12-24T09:30:00Z", with the same bounds.
std::string FormatUtcIso(UtcTime utc);
std::optional<UtcTime> ParseUtcIso(std::string_view text);

}  // namespace vornel
