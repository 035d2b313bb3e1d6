/*
 * Keeps notification channels, scheduled entries and the permission in an SQLite database, in a
 * file or in memory. The queries and single writes go through Impl::Run, which takes a kept
 * statement, binds it, steps it to the end and throws on failure; rows of entries become
 * ScheduledEntry values through EntryFromRow. An entry goes from Put to Due, is taken with Claim,
 * and ends in MarkDelivered or returns through Release. Its revision ties the last three to the
 * version that was read, so a Put in between makes them change nothing. Batches put several writes
 * in one transaction.
 */
#include "platform/services/notifications/NotificationScheduleStore.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <utility>

#include "platform/crypto/Crypto.h"
#include "platform/store/SqliteSupport.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace sqlite;
using namespace std::chrono;

constexpr std::string_view kLabel = "notification schedule";

// The script runs again on a file that already has some tables, hence IF NOT EXISTS throughout.
// not_before holds back the next attempt, and NULL means no wait; the index serves Due and AnyDue;
// the check on `one` keeps the permission table to a single row.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS channels(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL,
  importance INTEGER NOT NULL, grp TEXT NOT NULL, bypass_dnd INTEGER NOT NULL,
  show_badge INTEGER NOT NULL, lights INTEGER NOT NULL, vibration INTEGER NOT NULL,
  lock_screen_visibility INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS entries(
  id INTEGER PRIMARY KEY, channel TEXT NOT NULL, title TEXT NOT NULL, text TEXT NOT NULL,
  small_icon TEXT NOT NULL, large_icon TEXT NOT NULL,
  fire_utc INTEGER NOT NULL, fire_local TEXT NOT NULL,
  state TEXT NOT NULL CHECK(state IN ('scheduled', 'delivered')),
  delivered_utc INTEGER, revision INTEGER NOT NULL, not_before INTEGER, tray_id INTEGER);
CREATE INDEX IF NOT EXISTS entries_due ON entries(state, fire_utc);
CREATE TABLE IF NOT EXISTS permission(
  one INTEGER PRIMARY KEY CHECK(one = 1), status TEXT NOT NULL, refusals INTEGER NOT NULL);
)";

// ReadEntryRow reads these by position, 0 for id to 12 for tray_id, so a column added or moved
// here must be changed there too.
constexpr const char* kEntryColumns =
    "id, channel, title, text, small_icon, large_icon, fire_utc, fire_local, state, "
    "delivered_utc, revision, not_before, tray_id";

// A file with tables of our names but other columns is not ours: reading it
// would fail on every call. Each probe must prepare on a file of this kind.
std::optional<std::string> FindForeignShape(sqlite3* db) {
    // The column names repeat those in kSchema; a column added to one must be added to the other,
    // or the probe does not cover it.
    const std::string probes[] = {
        "SELECT id, name, description, importance, grp, bypass_dnd, show_badge, lights, "
        "vibration, lock_screen_visibility FROM channels",
        std::string("SELECT ") + kEntryColumns + " FROM entries",
        "SELECT one, status, refusals FROM permission",
    };
    for (const std::string& sql : probes) {
        Stmt stmt;
        // Preparing only compiles the query, which is enough to find a missing column without
        // reading a row.
        if (Prepare(db, sql.c_str(), stmt) == SQLITE_OK) continue;
        const std::string why = ErrorText(db);
        if (why.rfind("no such table", 0) == 0) continue;  // created on open
        return "not a notification schedule: " + why;
    }
    return std::nullopt;
}

// The text with U+FFFD in place of every byte that does not begin a
// well-formed UTF-8 sequence: a damaged text still shows, and is still one
// that the JSON listing and the desktop's notification server take.
std::string ValidUtf8(std::string text) {
    const auto bytes = [&](std::size_t at, std::size_t n) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + at, n);
    };
    if (crypto::IsValidUtf8(bytes(0, text.size()))) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The one code point starting here is the shortest well-formed run.
        std::size_t length = 0;
        // A code point takes at most 4 bytes in UTF-8. For the bytes 41 FF C3 A9, 41 passes at
        // length 1, FF at no length, and C3 only together with A9 at length 2: the result is "A",
        // U+FFFD, "é".
        for (std::size_t n = 1; n <= 4 && i + n <= text.size() && length == 0; ++n) {
            if (crypto::IsValidUtf8(bytes(i, n))) length = n;
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a damaged byte is kept; a
            // sequence cut short gives one mark for each byte left of it.
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// sqlite3_column_int64 reads NULL as 0, which would pass for the instant 1970-01-01, so the type
// is looked at first.
std::optional<std::int64_t> ColumnOptional(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(stmt, column);
}

// Returns the first SQLite code that is not SQLITE_OK and leaves reporting to the caller; no table
// is made if MakeDurable fails.
int SetUpFile(sqlite3* db, const fs::path& path) {
    if (const int rc = MakeDurable(db, path, kLabel); rc != SQLITE_OK) return rc;
    // Where the disk took only some of the tables, the next set-up makes the rest.
    return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
}

}  // namespace

std::string FormatLocalReading(local_seconds local) {
    // A stored instant may be any number at all: outside the years a reading
    // can hold, the nearest bound (which also keeps the arithmetic in range).
    constexpr local_seconds kFirst{local_days{year{1} / January / 1}};
    // A year of more than four digits would make the text longer than the 19 characters that
    // ParseLocalReading takes.
    constexpr local_seconds kLast{local_days{year{9999} / December / 31} + hours{23} +
                                  minutes{59} + seconds{59}};
    local = std::clamp(local, kFirst, kLast);
    // floor, not a cast that rounds towards zero: second -1 belongs to the day before 1970-01-01
    // and reads 1969-12-31T23:59:59.
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss hms{local - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return text;
}

// Reads back what FormatLocalReading writes; a text of another length, or one that names no real
// date or time, gives none.
std::optional<local_seconds> ParseLocalReading(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // sscanf needs a closing NUL, which a string_view does not promise.
    const std::string copy(text);
    // %n stores how many characters were read and is not counted in the result, hence 6 and not 7.
    // Since %d takes shorter numbers too, the count and the fixed places of the separators are
    // checked as well.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) !=
            6 ||
        used != 19 || copy[4] != '-' || copy[7] != '-' || copy[10] != 'T' || copy[13] != ':' ||
        copy[16] != ':') {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month(static_cast<unsigned>(mo)),
                             day(static_cast<unsigned>(d))};
    // %2d also reads a sign, so "-5" arrives as a negative hour and needs the lower bounds. ok()
    // refuses dates such as 2023-02-29, and a leap second, 60, is refused too.
    if (!ymd.ok() || y < 1 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    return local_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

// The UTC count is put through the local formatter as it is, with no zone shift: second 0 gives
// "1970-01-01T00:00:00Z". The formatter's bounds apply here too.
std::string FormatUtcIso(UtcTime utc) {
    return FormatLocalReading(local_seconds{utc.time_since_epoch()}) + "Z";
}

std::optional<UtcTime> ParseUtcIso(std::string_view text) {
    if (text.size() != 20 || text.back() != 'Z') return std::nullopt;
    const auto local = ParseLocalReading(text.substr(0, 19));
    if (!local) return std::nullopt;
    return UtcTime{local->time_since_epoch()};
}

// Refuses no row: damaged texts are mended and an unreadable local reading is replaced, so one bad
// row does not keep the others from being listed.
ScheduledEntry EntryFromRow(EntryRow row) {
    ScheduledEntry e;
    // As sqlite3_column_int reads it: the low 32 bits.
    e.id = static_cast<int>(row.id);
    e.channel = ValidUtf8(std::move(row.channel));
    e.record.title = ValidUtf8(std::move(row.title));
    e.record.text = ValidUtf8(std::move(row.text));
    e.record.smallIcon = ValidUtf8(std::move(row.smallIcon));
    e.record.largeIcon = ValidUtf8(std::move(row.largeIcon));
    e.fireUtc = UtcTime{seconds{row.fireUtc}};
    // The local reading is only what it was computed for; the instant decides.
    e.record.fireTime =
        ParseLocalReading(row.fireLocal).value_or(local_seconds{e.fireUtc.time_since_epoch()});
    // Any word other than "delivered" counts as still scheduled.
    e.delivered = row.state == "delivered";
    if (row.deliveredUtc) e.deliveredUtc = UtcTime{seconds{*row.deliveredUtc}};
    e.revision = row.revision;
    if (row.notBefore) e.notBefore = UtcTime{seconds{*row.notBefore}};
    if (row.trayId) e.trayId = static_cast<std::uint32_t>(*row.trayId);
    return e;
}

// The connection and the statements are mutable because const queries may prepare statements or
// set up the file. `statements` is declared after `file`, so it is destroyed first and the kept
// statements go before their connection.
struct NotificationScheduleStore::Impl {
    fs::path filePath;  // empty: in memory
    std::string path;
    // Mutable: a query of a file that waits for its set-up may run it.
    mutable OpenedDatabase file;
    // Counts the begins not yet committed; above 0 the transaction is open.
    int batchDepth = 0;

    sqlite3* db() const { return file.db.get(); }
    // The returned function reads filePath when it runs, so the path must be set before the file
    // is opened.
    SetUp SetUpFn() const {
        return [this](sqlite3* d) { return SetUpFile(d, filePath); };
    }

    // Takes SQLite's text from the connection, so it must be called before another call there
    // replaces it. The reason comes last, after ": ", where LocalNotificationCenter::Guard looks
    // for it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(std::string(kLabel) + " " + path + ": " + what + ": " +
                                 ErrorText(db()));
    }

    // The file set up for a write that does not go through a statement (a
    // batch's BEGIN): throws while the disk takes none.
    void Writable() const { SetUpAgain(file, filePath, kLabel, SetUpFn()); }

    // Prepared once and kept: a rebuild runs the same few statements 44 times.
    mutable std::map<std::string, Stmt, std::less<>> statements;

    // None: a query of a table the file does not hold yet (it finds nothing).
    sqlite3_stmt* Statement(const std::string& sql) const {
        auto it = statements.find(sql);
        // A write is only ever prepared on a file that is set up.
        if (it != statements.end()) return it->second.get();
        sqlite3_stmt* raw = nullptr;
        if (PrepareOnStore(file, filePath, kLabel, SetUpFn(), sql.c_str(),
                           SQLITE_PREPARE_PERSISTENT, &raw) != SQLITE_OK) {
            Fail("cannot prepare");
        }
        // The missing statement is not kept, so the next call prepares it again and finds the
        // table once it has been made.
        if (raw == nullptr) return nullptr;
        return statements.emplace(sql, Stmt(raw)).first->second.get();
    }

    // Binds with `bind` and steps to the end, handing rows to `row`.
    void Run(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind,
             const std::function<void(sqlite3_stmt*)>& row = {}) const {
        // Runs with the same SQL share one statement, so neither callback may run that same text
        // again while this run is stepping it.
        sqlite3_stmt* stmt = Statement(sql);
        if (stmt == nullptr) return;
        if (bind) bind(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (row) row(stmt);
        }
        // Reset comes before the failure is thrown: the kept statement must be ready for its next
        // run, and one left in mid-step could hold a lock on the file. Clearing the bindings keeps
        // old values out of that run.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) Fail("cannot run");
    }

    // The columns in the order of kEntryColumns.
    static EntryRow ReadEntryRow(sqlite3_stmt* s) {
        EntryRow row;
        row.id = sqlite3_column_int64(s, 0);
        row.channel = ColumnText(s, 1);
        row.title = ColumnText(s, 2);
        row.text = ColumnText(s, 3);
        row.smallIcon = ColumnText(s, 4);
        row.largeIcon = ColumnText(s, 5);
        row.fireUtc = sqlite3_column_int64(s, 6);
        row.fireLocal = ColumnText(s, 7);
        row.state = ColumnText(s, 8);
        row.deliveredUtc = ColumnOptional(s, 9);
        row.revision = sqlite3_column_int64(s, 10);
        row.notBefore = ColumnOptional(s, 11);
        row.trayId = ColumnOptional(s, 12);
        return row;
    }

    // `where` becomes part of the text under which the statement is kept. Values belong in `bind`:
    // written into the text, each new value would add another kept statement.
    std::vector<ScheduledEntry> Entries(const std::string& where,
                                        const std::function<void(sqlite3_stmt*)>& bind) const {
        std::vector<ScheduledEntry> out;
        Run(std::string("SELECT ") + kEntryColumns + " FROM entries " + where, bind,
            [&](sqlite3_stmt* s) { out.push_back(EntryFromRow(ReadEntryRow(s))); });
        return out;
    }
};

NotificationScheduleStore::NotificationScheduleStore(const std::optional<fs::path>& path)
    : impl_(std::make_unique<Impl>()) {
    if (path) {
        impl_->filePath = *path;
        impl_->path = path->string();
        impl_->file = OpenChecked(*path, kLabel, FindForeignShape, impl_->SetUpFn());
        movedAside_ = impl_->file.movedAside;
        return;
    }
    impl_->path = ":memory:";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(":memory:", &raw);
    // sqlite3_open usually gives a handle even when it fails. The owner takes it before the result
    // is checked, so that it is closed and Fail can read its error text.
    impl_->file.db.reset(raw);
    if (rc != SQLITE_OK) impl_->Fail("cannot open");
    if (sqlite3_exec(impl_->db(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        impl_->Fail("cannot set up");
    }
}

// Defined here, where Impl is a complete type, as the unique_ptr needs it to delete the object.
NotificationScheduleStore::~NotificationScheduleStore() = default;

// Names no columns, so the values must follow the order in kSchema. A channel with the same id is
// replaced whole.
void NotificationScheduleStore::PutChannel(const NotificationChannel& c) {
    impl_->Run("INSERT OR REPLACE INTO channels VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
               [&](sqlite3_stmt* s) {
                   BindText(s, 1, c.id);
                   BindText(s, 2, c.name);
                   BindText(s, 3, c.description);
                   // Stored as the enum's number, which FindChannel casts back; renumbering the
                   // enum would change the meaning of rows already stored.
                   sqlite3_bind_int(s, 4, static_cast<int>(c.importance));
                   BindText(s, 5, c.group);
                   sqlite3_bind_int(s, 6, c.canBypassDnd);
                   sqlite3_bind_int(s, 7, c.canShowBadge);
                   sqlite3_bind_int(s, 8, c.enableLights);
                   sqlite3_bind_int(s, 9, c.enableVibration);
                   sqlite3_bind_int(s, 10, static_cast<int>(c.lockScreenVisibility));
               });
}

std::optional<NotificationChannel> NotificationScheduleStore::FindChannel(
    std::string_view id) const {
    std::optional<NotificationChannel> found;
    impl_->Run(
        "SELECT id, name, description, importance, grp, bypass_dnd, show_badge, lights, "
        "vibration, lock_screen_visibility FROM channels WHERE id = ?1",
        [&](sqlite3_stmt* s) { BindText(s, 1, id); },
        [&](sqlite3_stmt* s) {
            NotificationChannel c;
            c.id = ColumnText(s, 0);
            c.name = ColumnText(s, 1);
            c.description = ColumnText(s, 2);
            c.importance = static_cast<NotificationImportance>(sqlite3_column_int(s, 3));
            c.group = ColumnText(s, 4);
            c.canBypassDnd = sqlite3_column_int(s, 5) != 0;
            c.canShowBadge = sqlite3_column_int(s, 6) != 0;
            c.enableLights = sqlite3_column_int(s, 7) != 0;
            c.enableVibration = sqlite3_column_int(s, 8) != 0;
            c.lockScreenVisibility = static_cast<LockScreenVisibility>(sqlite3_column_int(s, 9));
            found = c;
        });
    return found;
}

std::optional<ScheduledEntry> NotificationScheduleStore::Find(int id) const {
    auto found =
        impl_->Entries("WHERE id = ?1", [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, id); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

// A new id starts at revision 1. An existing row goes from, say, 3 to 4, so a Claim, MarkDelivered
// or Release that still holds 3 matches nothing. The old delivery, wait and tray id are cleared,
// so an entry already delivered can come due again.
void NotificationScheduleStore::Put(int id, std::string_view channel, const NotificationRecord& r,
                                    UtcTime fireUtc) {
    impl_->Run(
        "INSERT INTO entries(id, channel, title, text, small_icon, large_icon, fire_utc, "
        "fire_local, state, delivered_utc, revision, not_before, tray_id) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'scheduled', NULL, 1, NULL, NULL) "
        "ON CONFLICT(id) DO UPDATE SET channel = excluded.channel, title = excluded.title, "
        "text = excluded.text, small_icon = excluded.small_icon, large_icon = "
        "excluded.large_icon, fire_utc = excluded.fire_utc, fire_local = excluded.fire_local, "
        "state = 'scheduled', delivered_utc = NULL, revision = revision + 1, not_before = NULL, "
        "tray_id = NULL",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int(s, 1, id);
            BindText(s, 2, channel);
            BindText(s, 3, r.title);
            BindText(s, 4, r.text);
            BindText(s, 5, r.smallIcon);
            BindText(s, 6, r.largeIcon);
            sqlite3_bind_int64(s, 7, fireUtc.time_since_epoch().count());
            BindText(s, 8, FormatLocalReading(r.fireTime));
        });
}

// An id without a row deletes nothing and is no error.
void NotificationScheduleStore::Remove(int id) {
    impl_->Run("DELETE FROM entries WHERE id = ?1",
               [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, id); });
}

std::vector<ScheduledEntry> NotificationScheduleStore::All() const {
    return impl_->Entries("ORDER BY fire_utc, id", {});
}

// Both limits include `now`: an entry for second 100 is due at 100, and one held back to 130 is
// listed again at 130. The id settles the order of entries with the same time.
std::vector<ScheduledEntry> NotificationScheduleStore::Due(UtcTime now) const {
    return impl_->Entries(
        "WHERE state = 'scheduled' AND fire_utc <= ?1 AND (not_before IS NULL OR not_before <= "
        "?1) ORDER BY fire_utc, id",
        [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, now.time_since_epoch().count()); });
}

// Unlike Due, this does not look at not_before: an entry that is claimed or waiting for its retry
// still counts.
bool NotificationScheduleStore::AnyDue(UtcTime now) const {
    bool any = false;
    impl_->Run(
        "SELECT 1 FROM entries WHERE state = 'scheduled' AND fire_utc <= ?1 LIMIT 1",
        [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, now.time_since_epoch().count()); },
        [&](sqlite3_stmt*) { any = true; });
    return any;
}

// Test and claim are one UPDATE, so two processes cannot both win. If the first claims at second
// 100 until 130, the second finds 130 later than its own `now` of 100 and changes no row. `until`
// must lie after `now` for this to hold.
bool NotificationScheduleStore::Claim(const ScheduledEntry& e, UtcTime now, UtcTime until) {
    impl_->Run(
        "UPDATE entries SET not_before = ?3 WHERE id = ?1 AND revision = ?2 AND state = "
        "'scheduled' AND (not_before IS NULL OR not_before <= ?4)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int(s, 1, e.id);
            sqlite3_bind_int64(s, 2, e.revision);
            sqlite3_bind_int64(s, 3, until.time_since_epoch().count());
            sqlite3_bind_int64(s, 4, now.time_since_epoch().count());
        });
    // The count belongs to the connection's last completed write, so it must be read before
    // another write runs.
    return sqlite3_changes(impl_->db()) == 1;
}

// The tray id is kept with the entry so that a later cancel can close the notification on screen;
// with NULL there is nothing to close.
void NotificationScheduleStore::MarkDelivered(const ScheduledEntry& e, UtcTime at,
                                              std::optional<std::uint32_t> trayId) {
    impl_->Run(
        "UPDATE entries SET state = 'delivered', delivered_utc = ?3, not_before = NULL, "
        "tray_id = ?4 WHERE id = ?1 AND revision = ?2",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int(s, 1, e.id);
            sqlite3_bind_int64(s, 2, e.revision);
            sqlite3_bind_int64(s, 3, at.time_since_epoch().count());
            if (trayId) {
                sqlite3_bind_int64(s, 4, *trayId);
            } else {
                sqlite3_bind_null(s, 4);
            }
        });
}

// Moves only the time of the next attempt; fire_utc stays, so the entry keeps its place in the
// order of Due.
void NotificationScheduleStore::Release(const ScheduledEntry& e, UtcTime retryAt) {
    impl_->Run("UPDATE entries SET not_before = ?3 WHERE id = ?1 AND revision = ?2",
               [&](sqlite3_stmt* s) {
                   sqlite3_bind_int(s, 1, e.id);
                   sqlite3_bind_int64(s, 2, e.revision);
                   sqlite3_bind_int64(s, 3, retryAt.time_since_epoch().count());
               });
}

// Without a row, as in a new file, the defaults of StoredPermission are returned.
StoredPermission NotificationScheduleStore::Permission() const {
    StoredPermission p;
    impl_->Run("SELECT status, refusals FROM permission WHERE one = 1", {}, [&](sqlite3_stmt* s) {
        // An unknown word reads as never asked: the player is asked again.
        p.status = ParsePermissionStatus(ColumnText(s, 0)).value_or(PermissionStatus::NotRequested);
        p.refusals = sqlite3_column_int(s, 1);
    });
    return p;
}

// The key is the constant 1, so each call replaces the single row. The status is stored as a word,
// which Permission parses back.
void NotificationScheduleStore::SetPermission(const StoredPermission& p) {
    impl_->Run("INSERT OR REPLACE INTO permission VALUES(1, ?1, ?2)", [&](sqlite3_stmt* s) {
        BindText(s, 1, ToString(p.status));
        sqlite3_bind_int(s, 2, p.refusals);
    });
}

void NotificationScheduleStore::BeginBatch() {
    if (impl_->batchDepth > 0) {
        ++impl_->batchDepth;
        return;
    }
    // BEGIN does not pass through Statement, which would set up the file, so that is done here. If
    // it throws, the count has not been raised yet.
    impl_->Writable();
    ++impl_->batchDepth;
    // IMMEDIATE asks for the write lock now, so another process that is writing is met here and
    // not halfway through the batch.
    if (RunStatement(impl_->db(), "BEGIN IMMEDIATE") != SQLITE_OK) {
        --impl_->batchDepth;
        impl_->Fail("cannot begin a batch");
    }
}

// COMMIT is sent by the call that brings the count to 0, so at this level each begin needs its own
// commit. Without an open batch the call does nothing.
void NotificationScheduleStore::CommitBatch() {
    if (impl_->batchDepth == 0 || --impl_->batchDepth > 0) return;
    if (RunStatement(impl_->db(), "COMMIT") != SQLITE_OK) {
        // Copied before the ROLLBACK, which would replace the connection's error text.
        const std::string why = ErrorText(impl_->db());
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail
        // inside it.
        RunStatement(impl_->db(), "ROLLBACK");
        throw std::runtime_error(std::string(kLabel) + " " + impl_->path +
                                 ": cannot commit a batch: " + why);
    }
}

// Ends all nested levels at once. The result of ROLLBACK is not looked at: after some errors, such
// as a full disk, SQLite may have rolled back by itself, and the statement then fails with nothing
// left to undo.
void NotificationScheduleStore::AbortBatch() {
    if (impl_->batchDepth == 0) return;
    impl_->batchDepth = 0;
    RunStatement(impl_->db(), "ROLLBACK");
}

}  // namespace vornel
