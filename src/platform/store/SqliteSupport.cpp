#include "platform/store/SqliteSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "platform/log/PlatformLog.h"

namespace vornel::sqlite {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void ThrowForFile(std::string_view label, const fs::path& path,
                               const std::string& what) {
    throw std::runtime_error(std::string(label) + " " + path.string() + ": " + what);
}

bool Exists(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsNoSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// I/O errors of the write side: the disk did not take a write or a sync, or
// the -shm file (the WAL's index) could not be opened or grown.
bool IsWriteSideIoError(int code) {
    switch (code) {
        case SQLITE_IOERR_WRITE:
        case SQLITE_IOERR_FSYNC:
        case SQLITE_IOERR_DIR_FSYNC:
        case SQLITE_IOERR_TRUNCATE:
        case SQLITE_IOERR_SHMOPEN:
        case SQLITE_IOERR_SHMSIZE:
            return true;
        default:
            return false;
    }
}

// The extended code of a failure: `rc` itself, or the connection's when `rc`
// is a primary code only.
int ExtendedCode(sqlite3* db, int rc) {
    return (rc & 0xff) == rc && db != nullptr ? sqlite3_extended_errcode(db) : rc;
}

// Reading the schema takes a read transaction, which in WAL mode needs the
// WAL's index: where the -shm file cannot be made, this fails as a write.
int ReadSchema(sqlite3* db) {
    return RunStatement(db, "SELECT count(*) FROM sqlite_master");
}

void CreatePrivateFile(const fs::path& path, std::string_view label) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return;  // Someone else was quicker; open theirs.
        ThrowForFile(label, path, "cannot create: " + std::string(strerror(errno)));
    }
    fsync(fd);
    close(fd);
    SyncDirectory(path.parent_path());
}

// Why the file is damaged, from its own integrity check; none when it passes.
std::optional<std::string> QuickCheck(sqlite3* db, const fs::path& path, std::string_view label) {
    std::vector<std::string> problems;
    const int rc = RunQuery(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
        const std::string line = ColumnText(stmt, 0);
        if (line != "ok") problems.push_back(line);
    });
    if (rc != SQLITE_OK) {
        if (IsDamageCode(rc)) return ErrorText(db);
        ThrowForFile(label, path, "integrity check: " + ErrorText(db));
    }
    if (problems.empty()) return std::nullopt;
    // Keep the report on one line of the log.
    std::string first = problems.front();
    std::replace(first.begin(), first.end(), '\n', ' ');
    return "integrity check failed: " + first;
}

}  // namespace

Db OpenConnection(const fs::path& path, std::string_view label, const char* vfs, bool withoutShm) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, vfs);
    Db db(raw);
    if (rc != SQLITE_OK) ThrowForFile(label, path, "cannot open: " + ErrorText(db.get()));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Set before the first access, exclusive locking keeps the WAL's index in
    // this connection's memory: SQLite then never opens the -shm file.
    if (withoutShm && RunStatement(db.get(), "PRAGMA locking_mode=EXCLUSIVE") != SQLITE_OK) {
        ThrowForFile(label, path, "cannot open: " + ErrorText(db.get()));
    }
    return db;
}

std::string ErrorText(sqlite3* db) {
    if (!db) return "out of memory";
    if (IsWriteSideIoError(sqlite3_extended_errcode(db)) && IsNoSpace(sqlite3_system_errno(db))) {
        return sqlite3_errstr(SQLITE_FULL);
    }
    return sqlite3_errmsg(db);
}

int Prepare(sqlite3* db, const char* sql, Stmt& stmt) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    stmt.reset(raw);
    return rc;
}

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsWriteFailure(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return true;
    return (rc & 0xff) == SQLITE_IOERR && IsWriteSideIoError(ExtendedCode(db, rc));
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

void SyncDirectory(const fs::path& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

fs::path MoveAside(const fs::path& path, std::string_view label, std::string_view reason) {
    const std::string base = path.string() + "." + std::string(reason) + "-" + UtcStamp();
    fs::path target = base;
    for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);

    if (std::rename(path.c_str(), target.c_str()) != 0) {
        ThrowForFile(label, path, "cannot move the file aside: " + std::string(strerror(errno)));
    }
    // What a close could not fold into the file stays with it.
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::string from = path.string() + suffix;
        if (!Exists(from)) continue;
        const std::string to = target.string() + suffix;
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            ThrowForFile(label, path, "cannot move " + from + " aside: " + strerror(errno));
        }
    }
    // The WAL's index holds nothing of its own; one left beside a new file
    // would only be reset.
    std::remove((path.string() + "-shm").c_str());
    return target;
}

namespace {

// Runs the store's set-up on a connection just opened. A set-up the disk
// took no write of may have failed on the WAL's index, and then every read
// would fail too: the file is opened again with the index in memory and the
// set-up tried once more; when that fails to write as well, the store reads
// the file as it is and waits (`notSetUp`).
void FinishSetUp(OpenedDatabase& opened, const fs::path& path, std::string_view label,
                 const SetUp& setUp, const char* vfs, bool withoutShm) {
    int rc = setUp(opened.db.get());
    if (rc != SQLITE_OK && IsWriteFailure(opened.db.get(), rc) && !withoutShm) {
        opened.db.reset();
        opened.db = OpenConnection(path, label, vfs, /*withoutShm=*/true);
        rc = setUp(opened.db.get());
    }
    if (rc == SQLITE_OK) return;
    const std::string why = ErrorText(opened.db.get());
    if (!IsWriteFailure(opened.db.get(), rc)) ThrowForFile(label, path, "cannot set up: " + why);
    opened.notSetUp = why;
}

// Opens the file at `path`, which holds a database or damage; with the WAL's
// index in memory when the -shm file cannot be made. Sets `withoutShm`.
Db OpenExisting(const fs::path& path, std::string_view label, const char* vfs, bool& withoutShm) {
    Db db = OpenConnection(path, label, vfs);
    withoutShm = false;
    if (IsWriteFailure(db.get(), ReadSchema(db.get()))) {
        db.reset();
        db = OpenConnection(path, label, vfs, /*withoutShm=*/true);
        withoutShm = true;
    }
    return db;
}

void ReportMovedAside(std::string_view label, const fs::path& path, const std::string& why,
                      const fs::path& movedTo) {
    platform_log::Error(std::string(label) + " " + path.string() + " is not usable (" + why +
                        "); moved it to " + movedTo.string() + " and started a new one");
}

}  // namespace

OpenedDatabase OpenChecked(const fs::path& path, std::string_view label, const DamageCheck& check,
                           const SetUp& setUp, const char* vfs) {
    OpenedDatabase opened;
    // stat follows a link: a link to a directory is set aside as the link.
    struct stat st {};
    const bool found = stat(path.c_str(), &st) == 0;
    if (found && !S_ISREG(st.st_mode)) {
        opened.movedAside = MoveAside(path, label);
        SyncDirectory(path.parent_path());
        ReportMovedAside(label, path,
                         S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a file",
                         opened.movedAside);
    } else if (found && st.st_size == 0) {
        // SQLite takes an empty file for a new database: say so rather than
        // start over without a word.
        platform_log::Error(std::string(label) + " " + path.string() +
                            " is empty (0 bytes): nothing can be read from it, a new one starts");
    }

    bool withoutShm = false;
    if (opened.movedAside.empty() && found && st.st_size > 0) {
        opened.db = OpenExisting(path, label, vfs, withoutShm);
        std::optional<std::string> damage = QuickCheck(opened.db.get(), path, label);
        if (!damage && check) damage = check(opened.db.get());
        if (damage) {
            // Closing folds the WAL's committed pages into the file, so that
            // the copy set aside is one file and reads as it read here; what
            // cannot be folded in (a close on a full disk) goes along beside it.
            opened.db.reset();
            opened.movedAside = MoveAside(path, label);
            SyncDirectory(path.parent_path());
            ReportMovedAside(label, path, *damage, opened.movedAside);
        }
    }
    if (!opened.db) {
        CreatePrivateFile(path, label);
        opened.db = OpenConnection(path, label, vfs);
        opened.startedEmpty = true;
        withoutShm = false;
    }
    FinishSetUp(opened, path, label, setUp, vfs, withoutShm);
    return opened;
}

OpenedDatabase OpenAsItIs(const fs::path& path, std::string_view label, const SetUp& setUp,
                          const char* vfs) {
    OpenedDatabase opened;
    bool withoutShm = false;
    opened.db = OpenExisting(path, label, vfs, withoutShm);
    FinishSetUp(opened, path, label, setUp, vfs, withoutShm);
    return opened;
}

void SetUpAgain(OpenedDatabase& opened, const fs::path& path, std::string_view label,
                const SetUp& setUp) {
    if (opened.notSetUp.empty()) return;
    const int rc = setUp(opened.db.get());
    if (rc == SQLITE_OK) {
        opened.notSetUp.clear();
        return;
    }
    const std::string why = ErrorText(opened.db.get());
    if (!IsWriteFailure(opened.db.get(), rc)) ThrowForFile(label, path, "cannot set up: " + why);
    opened.notSetUp = why;
    ThrowForFile(label, path, "cannot write: " + why);
}

int PrepareOnStore(OpenedDatabase& opened, const fs::path& path, std::string_view label,
                   const SetUp& setUp, const char* sql, unsigned int flags, sqlite3_stmt** stmt) {
    sqlite3* db = opened.db.get();
    *stmt = nullptr;
    // Every query of the stores is a SELECT; anything else writes.
    const bool query = std::string_view(sql).rfind("SELECT", 0) == 0;
    if (query && opened.HoldsNothing()) return SQLITE_OK;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, stmt, nullptr);
    if (opened.notSetUp.empty()) return rc;
    if (rc == SQLITE_OK) {
        if (!sqlite3_stmt_readonly(*stmt)) {
            try {
                SetUpAgain(opened, path, label, setUp);
            } catch (...) {
                sqlite3_finalize(*stmt);
                *stmt = nullptr;
                throw;
            }
        }
        return rc;
    }
    if (std::string_view(sqlite3_errmsg(db)).rfind("no such table", 0) != 0) return rc;
    if (query) return SQLITE_OK;
    SetUpAgain(opened, path, label, setUp);
    return sqlite3_prepare_v3(db, sql, -1, flags, stmt, nullptr);
}

int MakeDurable(sqlite3* db, const fs::path& path, std::string_view label) {
    std::string mode;
    const int rc = RunQuery(db, "PRAGMA journal_mode=WAL",
                            [&](sqlite3_stmt* stmt) { mode = ColumnText(stmt, 0); });
    if (rc != SQLITE_OK) return rc;
    if (mode != "wal") {
        // Still durable with synchronous FULL, only slower; not worth failing.
        platform_log::Error(std::string(label) + " " + path.string() + ": journal mode is " + mode +
                            ", not wal");
    }
    return RunStatement(db, "PRAGMA synchronous=FULL");
}

}  // namespace vornel::sqlite
