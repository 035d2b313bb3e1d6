#pragma once

// What every SQLite file of the platform shares: owning handles, statement
// helpers, and the rule for opening a file that may be damaged or foreign
// (reported, moved aside as it was found, never overwritten).

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string ErrorText(sqlite3* db);

// Prepares `sql` or returns the SQLite result code with `stmt` left empty.
int Prepare(sqlite3* db, const char* sql, Stmt& stmt);

// Binds text that may come from an empty view with a null pointer: SQLite would
// store that as NULL, which a NOT NULL column refuses and a key column would
// silently accept as a key distinct from "".
int BindText(sqlite3_stmt* stmt, int index, std::string_view text);

std::string ColumnText(sqlite3_stmt* stmt, int column);

// Runs one statement without parameters to completion and hands each row to `row`.
template <typename RowFn>
int RunQuery(sqlite3* db, const char* sql, RowFn&& row) {
    Stmt stmt;
    int rc = Prepare(db, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) row(stmt.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

inline int RunStatement(sqlite3* db, const char* sql) {
    return RunQuery(db, sql, [](sqlite3_stmt*) {});
}

// Codes that say the file itself is not a usable database.
bool IsDamageCode(int rc);

// "20261223T171728Z", for the names of set-aside files.
std::string UtcStamp();

void SyncDirectory(const std::filesystem::path& dir);

// Renames the database and its companion files to "<name>.<reason>-<stamp>",
// adding a counter should that name be taken. A leftover rollback journal goes
// too: SQLite would otherwise play it back into a fresh database. Throws
// std::runtime_error starting with `label` and the path when it cannot.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view label,
                                std::string_view reason = "damaged");

// Looks at an open database without writing to it: why it is not a usable file
// of its kind, or none. Throws for failures that say nothing of the content.
using DamageCheck = std::function<std::optional<std::string>(sqlite3* db)>;

struct OpenedDatabase {
    Db db;
    std::filesystem::path movedAside;  // where a damaged file went, if one was there
};

// The database file at `path` as it is, for reading and writing: nothing is
// checked, moved or made. Throws std::runtime_error naming it when it cannot.
Db OpenConnection(const std::filesystem::path& path, std::string_view label,
                  const char* vfs = nullptr);

// Opens the database at `path` for reading and writing. A file there with
// content is checked (PRAGMA quick_check, then `check`); a damaged or foreign
// one is moved aside, reported on the error log, and a new file takes its
// place. A new file is created with mode 0600 first, so that the -wal and -shm
// files, which copy its mode, are private too. Throws std::runtime_error
// starting with `label` when no database can be opened there at all.
// `vfs` names the SQLite VFS to open it with (a test's failing disk); none:
// the default one.
OpenedDatabase OpenChecked(const std::filesystem::path& path, std::string_view label,
                           const DamageCheck& check, const char* vfs = nullptr);

// journal_mode=WAL and synchronous=FULL: a commit is on disk when it returns.
void ConfigureDurable(sqlite3* db, const std::filesystem::path& path, std::string_view label);

}  // namespace vornel::sqlite
