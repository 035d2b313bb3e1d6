#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/PlatformLog.h"
#include "platform/store/PreferenceStore.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string ErrorText(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

[[noreturn]] void ThrowForFile(const fs::path& path, const std::string& what) {
    throw std::runtime_error("preference store " + path.string() + ": " + what);
}

// Prepares `sql` or returns the SQLite result code with `stmt` left empty.
int Prepare(sqlite3* db, const char* sql, Stmt& stmt) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    stmt.reset(raw);
    return rc;
}

// Binds text that may come from an empty view with a null pointer: SQLite would
// store that as NULL, which the value column refuses and the name column would
// silently accept as a key distinct from "".
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs one statement without parameters to completion and hands each row to `row`.
template <typename RowFn>
int RunQuery(sqlite3* db, const char* sql, RowFn&& row) {
    Stmt stmt;
    int rc = Prepare(db, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) row(stmt.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int RunStatement(sqlite3* db, const char* sql) {
    return RunQuery(db, sql, [](sqlite3_stmt*) {});
}

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Db OpenConnection(const fs::path& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) ThrowForFile(path, "cannot open: " + ErrorText(db.get()));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

// Checks an existing database without writing to it. Returns why it is not a
// usable preference store, or nullopt when it is one (or holds no entries
// table yet). Throws for failures that say nothing about the file's content,
// such as a lock held too long or a permission problem.
std::optional<std::string> FindDamage(sqlite3* db, const fs::path& path) {
    auto fail = [&](int rc, const char* step) -> std::optional<std::string> {
        const std::string message = ErrorText(db);
        if (IsDamageCode(rc)) return message;
        ThrowForFile(path, std::string(step) + ": " + message);
    };

    std::vector<std::string> problems;
    int rc = RunQuery(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
        const std::string line = ColumnText(stmt, 0);
        if (line != "ok") problems.push_back(line);
    });
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    if (!problems.empty()) {
        // Keep the report on one line of the log.
        std::string first = problems.front();
        std::replace(first.begin(), first.end(), '\n', ' ');
        return "integrity check failed: " + first;
    }

    std::vector<std::string> kinds;
    rc = RunQuery(db, "SELECT type FROM sqlite_master WHERE name = 'entries' COLLATE NOCASE",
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

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

bool Exists(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void SyncDirectory(const fs::path& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Renames the database and its companion files to "<name>.<reason>-<stamp>",
// adding a counter should that name be taken. A leftover rollback journal goes
// too: SQLite would otherwise play it back into the fresh database.
fs::path MoveAside(const fs::path& path, std::string_view reason = "damaged") {
    const std::string base = path.string() + "." + std::string(reason) + "-" + UtcStamp();
    fs::path target = base;
    for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);

    if (std::rename(path.c_str(), target.c_str()) != 0) {
        ThrowForFile(path, "cannot move the file aside: " + std::string(strerror(errno)));
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string from = path.string() + suffix;
        if (!Exists(from)) continue;
        const std::string to = target.string() + suffix;
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            ThrowForFile(path, "cannot move " + from + " aside: " + strerror(errno));
        }
    }
    return target;
}

// Creates an empty database file with mode 0600 so that SQLite's -wal and -shm
// files, which copy the database's mode, are private as well.
void CreateFile(const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return;  // Someone else was quicker; open theirs.
        ThrowForFile(path, "cannot create: " + std::string(strerror(errno)));
    }
    fsync(fd);
    close(fd);
    SyncDirectory(path.parent_path());
}

}  // namespace

struct SqlitePreferenceStore::Impl {
    fs::path path;
    // Declared before the statements so that it is closed after they are
    // finalized: a connection with live statements does not close.
    Db db;
    Stmt upsert;
    Stmt select;
    Stmt remove;
    Stmt removeAll;
    // The statements are shared, so calls take turns.
    std::mutex mutex;
    int batchDepth = 0;

    // Sets the connection up for use; the connection must already be open on a
    // file that is an empty or usable database.
    void Configure() {
        std::string mode;
        int rc = RunQuery(db.get(), "PRAGMA journal_mode=WAL",
                          [&](sqlite3_stmt* stmt) { mode = ColumnText(stmt, 0); });
        if (rc != SQLITE_OK) ThrowForFile(path, "cannot enable WAL: " + ErrorText(db.get()));
        if (mode != "wal") {
            // Still durable with synchronous FULL, only slower; not worth failing.
            platform_log::Error("preference store " + path.string() + ": journal mode is " + mode +
                                ", not wal");
        }
        if (RunStatement(db.get(), "PRAGMA synchronous=FULL") != SQLITE_OK ||
            RunStatement(db.get(), kCreateTable) != SQLITE_OK) {
            ThrowForFile(path, "cannot set up: " + ErrorText(db.get()));
        }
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
            if (Prepare(db.get(), sql, stmt) != SQLITE_OK) {
                ThrowForFile(path, "cannot prepare statements: " + ErrorText(db.get()));
            }
        }
    }

    // Steps a write statement once (autocommit: its own transaction, on disk
    // when the step returns) and makes it ready for the next call.
    void RunWrite(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        const std::string message = rc == SQLITE_DONE ? std::string() : ErrorText(db.get());
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            throw std::runtime_error("preference store " + path.string() + ": " + message);
        }
    }
};

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& path)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;

    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::exists(status) && fs::is_directory(status)) ThrowForFile(path, "is a directory");
    const bool hasContent = fs::exists(status) && fs::file_size(path, ec) > 0 && !ec;

    if (hasContent) {
        impl_->db = OpenConnection(path);
        // Closing a connection normally folds the WAL into the database and
        // deletes it; a damaged file must be moved aside as it was found.
        sqlite3_db_config(impl_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (auto damage = FindDamage(impl_->db.get(), path)) {
            impl_->db.reset();
            movedAside_ = MoveAside(path);
            platform_log::Error("preference store " + path.string() + " is not usable (" + *damage +
                                "); moved it to " + movedAside_.string() +
                                " and started a new one");
        } else {
            sqlite3_db_config(impl_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
    }
    if (!impl_->db) {
        CreateFile(path);
        impl_->db = OpenConnection(path);
    }
    impl_->Configure();
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

std::filesystem::path SqlitePreferenceStore::SetAside(const std::filesystem::path& path,
                                                      std::string_view reason) {
    const fs::path target = MoveAside(path, reason);
    SyncDirectory(path.parent_path());
    return target;
}

void SqlitePreferenceStore::BeginBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth++ > 0) return;
    if (RunStatement(impl_->db.get(), "BEGIN IMMEDIATE") != SQLITE_OK) {
        --impl_->batchDepth;
        throw std::runtime_error("preference store " + impl_->path.string() +
                                 ": cannot begin a batch: " + ErrorText(impl_->db.get()));
    }
}

void SqlitePreferenceStore::CommitBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth == 0) return;
    if (--impl_->batchDepth > 0) return;
    if (RunStatement(impl_->db.get(), "COMMIT") != SQLITE_OK) {
        const std::string message = ErrorText(impl_->db.get());
        RunStatement(impl_->db.get(), "ROLLBACK");
        throw std::runtime_error("preference store " + impl_->path.string() +
                                 ": cannot commit a batch: " + message);
    }
}

void SqlitePreferenceStore::AbortBatch() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->batchDepth == 0) return;
    impl_->batchDepth = 0;
    RunStatement(impl_->db.get(), "ROLLBACK");
}

bool SqlitePreferenceStore::HasEntries() const {
    std::lock_guard lock(impl_->mutex);
    bool any = false;
    RunQuery(impl_->db.get(), "SELECT 1 FROM entries LIMIT 1", [&](sqlite3_stmt*) { any = true; });
    return any;
}

void SqlitePreferenceStore::Set(std::string_view name, std::string_view value) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->upsert.get();
    BindText(stmt, 1, name);
    BindText(stmt, 2, value);
    impl_->RunWrite(stmt);
}

std::string SqlitePreferenceStore::Get(std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->select.get();
    BindText(stmt, 1, name);
    const int rc = sqlite3_step(stmt);
    std::string value;
    if (rc == SQLITE_ROW) {
        value = ColumnText(stmt, 0);
    } else if (rc != SQLITE_DONE) {
        // A read that failed is not an absent entry: reading it as the default
        // would let the caller write that default back over the stored value.
        std::string message = "preference store " + impl_->path.string() +
                              ": reading failed: " + ErrorText(impl_->db.get());
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        throw std::runtime_error(message);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return value;
}

void SqlitePreferenceStore::Delete(std::string_view name) {
    std::lock_guard lock(impl_->mutex);
    sqlite3_stmt* stmt = impl_->remove.get();
    BindText(stmt, 1, name);
    impl_->RunWrite(stmt);
}

void SqlitePreferenceStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->RunWrite(impl_->removeAll.get());
}

void SqlitePreferenceStore::Save() {
    std::lock_guard lock(impl_->mutex);
    const int rc = sqlite3_wal_checkpoint_v2(impl_->db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Nothing is lost: every write is already in the WAL on disk.
        platform_log::Error("preference store " + impl_->path.string() +
                            ": checkpoint failed: " + ErrorText(impl_->db.get()));
    }
}

}  // namespace vornel
