#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/PlatformLog.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/SqliteSupport.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace sqlite;

constexpr std::string_view kLabel = "preference store";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)";

[[noreturn]] void ThrowForFile(const fs::path& path, const std::string& what) {
    throw std::runtime_error("preference store " + path.string() + ": " + what);
}

// Checks the shape of an existing database without writing to it (the
// integrity check has passed). Returns why it is not a usable preference
// store, or nullopt when it is one (or holds no entries table yet).
std::optional<std::string> FindDamage(sqlite3* db, const fs::path& path) {
    auto fail = [&](int rc, const char* step) -> std::optional<std::string> {
        const std::string message = ErrorText(db);
        if (IsDamageCode(rc)) return message;
        ThrowForFile(path, std::string(step) + ": " + message);
    };

    std::vector<std::string> kinds;
    int rc = RunQuery(db, "SELECT type FROM sqlite_master WHERE name = 'entries' COLLATE NOCASE",
                      [&](sqlite3_stmt* stmt) { kinds.push_back(ColumnText(stmt, 0)); });
    if (rc != SQLITE_OK) return fail(rc, "reading the schema");
    if (kinds.empty()) return std::nullopt;
    if (kinds.size() != 1 || kinds.front() != "table") {
        return "an object named entries that is not the entries table";
    }

    struct Column {
        std::string name;
        std::string type;
        bool notNull;
        int pk;
    };
    std::vector<Column> columns;
    rc = RunQuery(
        db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('entries')",
        [&](sqlite3_stmt* stmt) {
            columns.push_back({ColumnText(stmt, 0), ColumnText(stmt, 1),
                               sqlite3_column_int(stmt, 2) != 0, sqlite3_column_int(stmt, 3)});
        });
    if (rc != SQLITE_OK) return fail(rc, "reading the entries table");
    const auto same = [](const std::string& a, const char* b) {
        return sqlite3_stricmp(a.c_str(), b) == 0;
    };
    const bool expected = columns.size() == 2 && same(columns[0].name, "name") &&
                          same(columns[0].type, "TEXT") && columns[0].pk == 1 &&
                          same(columns[1].name, "value") && same(columns[1].type, "TEXT") &&
                          columns[1].notNull && columns[1].pk == 0;
    if (!expected) return "its entries table has a different shape";
    return std::nullopt;
}

}  // namespace

struct SqlitePreferenceStore::Impl {
    fs::path path;
    std::string vfs;  // empty: SQLite's default
    // Declared before the statements so that it is closed after they are
    // finalized: a connection with live statements does not close.
    OpenedDatabase file;
    Stmt upsert;
    Stmt select;
    Stmt remove;
    Stmt removeAll;
    // The statements are shared, so calls take turns.
    std::mutex mutex;
    int batchDepth = 0;
    // The writes of the transaction under way (the open batch, or the one
    // statement), name to value (none: deleted), so that a commit that failed
    // can be looked for in the file afterwards.
    std::map<std::string, std::optional<std::string>, std::less<>> pending;
    bool pendingClearsAll = false;
    // Run before the first write that gets through, until it does not throw.
    std::function<void()> beforeWrites;

    // At start: a damaged or foreign file is moved aside and a new one made;
    // where the old one went, if anywhere.
    fs::path OpenChecking() {
        file = OpenChecked(
            path, kLabel, [&](sqlite3* d) { return FindDamage(d, path); }, SetUpFn(), Vfs());
        return file.movedAside;
    }

    // During play (after a failed commit): the same file again, as it is.
    // Nothing is moved aside or made anew under a running game: the progress
    // stays where the next start looks for it.
    void Reopen() { file = OpenAsItIs(path, kLabel, SetUpFn(), Vfs()); }

    const char* Vfs() const { return vfs.empty() ? nullptr : vfs.c_str(); }
    sqlite3* db() const { return file.db.get(); }

    void Close() {
        ResetStatements();
        file = OpenedDatabase{};
    }

    void ResetStatements() {
        for (Stmt* stmt : {&upsert, &select, &remove, &removeAll}) stmt->reset();
    }

    // The connection, opened again when a reopen after a failed commit could
    // not open it (the statements are ready with it unless it waits for its
    // set-up).
    sqlite3* Connection() {
        if (!file.db) Reopen();
        return db();
    }

    // The connection for a write: one that waits for its set-up (the disk
    // took none of it) tries it again first, and throws while it cannot.
    sqlite3* Writable() {
        if (beforeWrites) {
            try {
                beforeWrites();
            } catch (const std::exception& e) {
                ThrowForFile(path, std::string("cannot write: ") + e.what());
            }
            beforeWrites = nullptr;
        }
        Connection();
        SetUpAgain(file, path, kLabel, SetUpFn());
        return db();
    }

    void ClearPending() {
        pending.clear();
        pendingClearsAll = false;
    }

    // After a commit that failed, whether the file holds its writes all the
    // same. A commit whose WAL frames reached the file but whose sync failed
    // (a full disk, an I/O error) is invisible to this connection yet comes
    // back at the next start, which recovers the WAL from the file alone.
    // Opening the file again does the same recovery now (this process is the
    // only one on it), so from here on this connection reads what the next
    // start will, and the caller learns which way the commit went: the
    // game's memory then agrees with the store either way.
    bool KeptAfterAll() {
        bool kept = true;
        try {
            Close();
            Reopen();
            for (const auto& [name, value] : pending) {
                if (ReadEntry(name) != value) kept = false;
            }
            if (kept && pendingClearsAll) {
                std::size_t stored = 0;
                RunQuery(db(), "SELECT COUNT(*) FROM entries", [&](sqlite3_stmt* stmt) {
                    stored = static_cast<std::size_t>(sqlite3_column_int64(stmt, 0));
                });
                std::size_t written = 0;
                for (const auto& entry : pending) written += entry.second.has_value() ? 1 : 0;
                kept = stored == written;
            }
        } catch (const std::exception&) {
            // Not open again: the next call tries once more and says why.
            kept = false;
        }
        ClearPending();
        return kept;
    }

    // The stored value, or none. Throws when the read fails.
    std::optional<std::string> ReadEntry(std::string_view name) {
        if (file.HoldsNothing()) return std::nullopt;
        if (!select && !PrepareSelectWhileWaiting()) return std::nullopt;
        sqlite3_stmt* stmt = select.get();
        BindText(stmt, 1, name);
        const int rc = sqlite3_step(stmt);
        std::optional<std::string> value;
        if (rc == SQLITE_ROW) value = ColumnText(stmt, 0);
        std::string message;
        // A read that failed is not an absent entry: reading it as the default
        // would let the caller write that default back over the stored value.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) message = ErrorText(db());
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!message.empty()) ThrowForFile(path, "reading failed: " + message);
        return value;
    }

    // A store that waits for its set-up reads the file as it is: false when
    // it holds no entries table yet (nothing is stored).
    bool PrepareSelectWhileWaiting() {
        if (Prepare(db(), "SELECT value FROM entries WHERE name = ?1", select) == SQLITE_OK) {
            return true;
        }
        const std::string why = ErrorText(db());
        if (!file.notSetUp.empty() && why.rfind("no such table", 0) == 0) return false;
        ThrowForFile(path, "reading failed: " + why);
    }

    SetUp SetUpFn() {
        return [this](sqlite3* d) { return SetUpConnection(d); };
    }

    // Sets a connection up for use; it must already be open on a file that is
    // an empty or usable database. A failure leaves no statement prepared.
    int SetUpConnection(sqlite3* d) {
        const auto fail = [&](int rc) {
            ResetStatements();
            return rc;
        };
        if (const int rc = MakeDurable(d, path, kLabel); rc != SQLITE_OK) return fail(rc);
        if (const int rc = RunStatement(d, kCreateTable); rc != SQLITE_OK) return fail(rc);
        const struct {
            Stmt& stmt;
            const char* sql;
        } statements[] = {
            {upsert,
             "INSERT INTO entries(name, value) VALUES(?1, ?2) "
             "ON CONFLICT(name) DO UPDATE SET value = excluded.value"},
            {select, "SELECT value FROM entries WHERE name = ?1"},
            {remove, "DELETE FROM entries WHERE name = ?1"},
            {removeAll, "DELETE FROM entries"},
        };
        for (const auto& [stmt, sql] : statements) {
            if (const int rc = Prepare(d, sql, stmt); rc != SQLITE_OK) return fail(rc);
        }
        return SQLITE_OK;
    }

    // Steps a write statement once (outside a batch: its own transaction, on
    // disk when the step returns) and makes it ready for the next call. The
    // statement's write is in `pending`.
    void RunWrite(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        const std::string message = rc == SQLITE_DONE ? std::string() : ErrorText(db());
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (batchDepth > 0) {
            // Its batch commits or rolls back later.
            if (rc != SQLITE_DONE) ThrowForFile(path, message);
            return;
        }
        if (rc == SQLITE_DONE || KeptAfterAll()) {
            ClearPending();
            return;
        }
        ThrowForFile(path, message);
    }
};

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& path, Options options)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->vfs = std::move(options.vfs);
    movedAside_ = impl_->OpenChecking();
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

std::filesystem::path SqlitePreferenceStore::SetAside(const std::filesystem::path& path,
                                                      std::string_view reason) {
    const fs::path target = MoveAside(path, kLabel, reason);
    SyncDirectory(path.parent_path());
    return target;
}

void SqlitePreferenceStore::BeginBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth > 0) {
        ++impl_->batchDepth;
        return;
    }
    sqlite3* db = impl_->Writable();
    if (RunStatement(db, "BEGIN IMMEDIATE") != SQLITE_OK) {
        ThrowForFile(impl_->path, "cannot begin a batch: " + ErrorText(db));
    }
    impl_->batchDepth = 1;
    impl_->ClearPending();
}

void SqlitePreferenceStore::CommitBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth == 0) return;
    if (--impl_->batchDepth > 0) return;
    sqlite3* db = impl_->db();
    if (RunStatement(db, "COMMIT") != SQLITE_OK) {
        const std::string message = ErrorText(db);
        RunStatement(db, "ROLLBACK");
        if (impl_->KeptAfterAll()) return;
        ThrowForFile(impl_->path, "cannot commit a batch: " + message);
    }
    impl_->ClearPending();
}

void SqlitePreferenceStore::AbortBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth == 0) return;
    impl_->batchDepth = 0;
    impl_->ClearPending();
    if (impl_->file.db) RunStatement(impl_->db(), "ROLLBACK");
}

void SqlitePreferenceStore::WriteOnlyAfter(std::function<void()> step) {
    std::lock_guard lock(impl_->mutex);
    impl_->beforeWrites = std::move(step);
}

bool SqlitePreferenceStore::HasEntries() const {
    std::lock_guard lock(impl_->mutex);
    sqlite3* db = impl_->Connection();
    if (impl_->file.HoldsNothing()) return false;
    bool any = false;
    RunQuery(db, "SELECT 1 FROM entries LIMIT 1", [&](sqlite3_stmt*) { any = true; });
    return any;
}

void SqlitePreferenceStore::Set(std::string_view name, std::string_view value) {
    std::lock_guard lock(impl_->mutex);
    impl_->Writable();
    sqlite3_stmt* stmt = impl_->upsert.get();
    BindText(stmt, 1, name);
    BindText(stmt, 2, value);
    impl_->pending.insert_or_assign(std::string(name), std::string(value));
    impl_->RunWrite(stmt);
}

std::string SqlitePreferenceStore::Get(std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    impl_->Connection();
    return impl_->ReadEntry(name).value_or(std::string());
}

void SqlitePreferenceStore::Delete(std::string_view name) {
    std::lock_guard lock(impl_->mutex);
    impl_->Writable();
    sqlite3_stmt* stmt = impl_->remove.get();
    BindText(stmt, 1, name);
    impl_->pending.insert_or_assign(std::string(name), std::nullopt);
    impl_->RunWrite(stmt);
}

void SqlitePreferenceStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->Writable();
    impl_->pending.clear();
    impl_->pendingClearsAll = true;
    impl_->RunWrite(impl_->removeAll.get());
}

void SqlitePreferenceStore::Save() {
    std::lock_guard lock(impl_->mutex);
    const int rc = sqlite3_wal_checkpoint_v2(impl_->Connection(), nullptr,
                                             SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Nothing is lost: every write is already in the WAL on disk.
        platform_log::Error("preference store " + impl_->path.string() +
                            ": checkpoint failed: " + ErrorText(impl_->db()));
    }
}

}  // namespace vornel
