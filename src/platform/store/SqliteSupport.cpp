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

Db OpenConnection(const fs::path& path, std::string_view label, const char* vfs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, vfs);
    Db db(raw);
    if (rc != SQLITE_OK) ThrowForFile(label, path, "cannot open: " + ErrorText(db.get()));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

std::string ErrorText(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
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
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string from = path.string() + suffix;
        if (!Exists(from)) continue;
        const std::string to = target.string() + suffix;
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            ThrowForFile(label, path, "cannot move " + from + " aside: " + strerror(errno));
        }
    }
    return target;
}

OpenedDatabase OpenChecked(const fs::path& path, std::string_view label, const DamageCheck& check,
                           const char* vfs) {
    OpenedDatabase opened;
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::exists(status) && fs::is_directory(status)) ThrowForFile(label, path, "is a directory");
    const bool hasContent = fs::exists(status) && fs::file_size(path, ec) > 0 && !ec;

    if (hasContent) {
        opened.db = OpenConnection(path, label, vfs);
        // Closing a connection normally folds the WAL into the database and
        // deletes it; a damaged file must be moved aside as it was found.
        sqlite3_db_config(opened.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        std::optional<std::string> damage = QuickCheck(opened.db.get(), path, label);
        if (!damage && check) damage = check(opened.db.get());
        if (damage) {
            opened.db.reset();
            opened.movedAside = MoveAside(path, label);
            platform_log::Error(std::string(label) + " " + path.string() + " is not usable (" +
                                *damage + "); moved it to " + opened.movedAside.string() +
                                " and started a new one");
        } else {
            sqlite3_db_config(opened.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
    }
    if (!opened.db) {
        CreatePrivateFile(path, label);
        opened.db = OpenConnection(path, label, vfs);
    }
    return opened;
}

void ConfigureDurable(sqlite3* db, const fs::path& path, std::string_view label) {
    std::string mode;
    const int rc = RunQuery(db, "PRAGMA journal_mode=WAL",
                            [&](sqlite3_stmt* stmt) { mode = ColumnText(stmt, 0); });
    if (rc != SQLITE_OK) ThrowForFile(label, path, "cannot enable WAL: " + ErrorText(db));
    if (mode != "wal") {
        // Still durable with synchronous FULL, only slower; not worth failing.
        platform_log::Error(std::string(label) + " " + path.string() + ": journal mode is " + mode +
                            ", not wal");
    }
    if (RunStatement(db, "PRAGMA synchronous=FULL") != SQLITE_OK) {
        ThrowForFile(label, path, "cannot set up: " + ErrorText(db));
    }
}

}  // namespace vornel::sqlite
