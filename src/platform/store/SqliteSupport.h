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

// SQLite's message for the last failure on `db`. An I/O error that the
// system gave for a full disk (making the -shm file, say) reads as SQLite's
// words for one, "database or disk is full", so that every caller tells a full
// disk the same way.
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

// Codes that say the disk took no write: it is full or failing, or the WAL's
// index (the -shm file beside the database) could not be made or grown. The
// file itself may be sound and readable.
bool IsWriteFailure(sqlite3* db, int rc);

// "20261223T171728Z", for the names of set-aside files.
std::string UtcStamp();

void SyncDirectory(const std::filesystem::path& dir);

// Renames the database and the companions that hold content ("-wal",
// "-journal") to "<name>.<reason>-<stamp>", adding a counter should that name
// be taken; a leftover "-shm" is deleted (SQLite rebuilds it from the WAL).
// The caller closes its connections first: the last close folds the WAL into
// the file, so the copy is then one file. A leftover rollback journal goes
// with the copy: SQLite would otherwise play it back into a fresh database.
// `path` may be a directory or anything else that is not a file. Throws
// std::runtime_error starting with `label` and the path when it cannot.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view label,
                                std::string_view reason = "damaged");

// Looks at an open database without writing to it: why it is not a usable file
// of its kind, or none. Throws for failures that say nothing of the content.
using DamageCheck = std::function<std::optional<std::string>(sqlite3* db)>;

// A store's own set-up of a connection (journal mode, tables, statements):
// SQLITE_OK, or the code of the step that failed with the reason left in `db`.
// A set-up that fails leaves no statement of its own prepared on `db`.
using SetUp = std::function<int(sqlite3* db)>;

struct OpenedDatabase {
    Db db;
    std::filesystem::path movedAside;  // where a damaged file went, if one was there
    // Empty when the file is set up. Otherwise the disk took none of the
    // set-up's writes and this says why (SQLite's words): the file reads as it
    // is, a table not made yet reads as empty, and the store runs SetUpAgain
    // before each write until one succeeds.
    std::string notSetUp;
    // The file held nothing when it was opened (new, or 0 bytes).
    bool startedEmpty = false;

    // A file that held nothing and took none of its set-up holds nothing: a
    // query need not read it (and might meet only the journal of the set-up
    // the disk did not finish, which a read would have to play back).
    bool HoldsNothing() const { return startedEmpty && !notSetUp.empty(); }
};

// The database file at `path` as it is, for reading and writing: nothing is
// checked, moved or made. With `withoutShm` the WAL's index is kept in this
// process's memory instead of the -shm file (exclusive locking from the first
// access). Throws std::runtime_error naming it when it cannot.
Db OpenConnection(const std::filesystem::path& path, std::string_view label,
                  const char* vfs = nullptr, bool withoutShm = false);

// Opens the store's database at `path` for reading and writing and sets it up.
// Anything at `path` that is not a file (a directory) is moved aside; a file
// with content is checked (PRAGMA quick_check, then `check`), and a damaged or
// foreign one is moved aside; each is reported on the error log, and a new
// file takes its place. A new file is created with mode 0600 first, so that
// the -wal and -shm files, which copy its mode, are private too.
//
// A disk that takes no write does not stop the start: where the -shm file
// cannot be made, the WAL's index is kept in memory (the data directory is
// locked for the run, so no other process needs to share it), and where the
// set-up's own writes fail, the file is read as it is (`notSetUp`).
//
// Throws std::runtime_error starting with `label` when no database can be
// opened there at all. `vfs` names the SQLite VFS to open it with (a test's
// failing disk); none: the default one.
OpenedDatabase OpenChecked(const std::filesystem::path& path, std::string_view label,
                           const DamageCheck& check, const SetUp& setUp, const char* vfs = nullptr);

// During play (after a failed commit): the same file again, as it is, set up
// as OpenChecked would. Nothing is checked, moved aside or made anew under a
// running game: the progress stays where the next start looks for it.
OpenedDatabase OpenAsItIs(const std::filesystem::path& path, std::string_view label,
                          const SetUp& setUp, const char* vfs = nullptr);

// Runs the set-up of a store that waits for it (`notSetUp`); clears notSetUp
// when it succeeds. Throws std::runtime_error "<label> <path>: cannot write:
// <why>" while the disk still takes no write.
void SetUpAgain(OpenedDatabase& opened, const std::filesystem::path& path, std::string_view label,
                const SetUp& setUp);

// Prepares `sql` (sqlite3_prepare_v3 with `flags`) on the store's file into
// `*stmt`. While the file waits for its set-up, a write runs it first
// (SetUpAgain, which throws while the disk takes none), and a query of a table
// not made yet, or of a file that holds nothing, leaves `*stmt` empty with
// SQLITE_OK: the table holds nothing.
int PrepareOnStore(OpenedDatabase& opened, const std::filesystem::path& path,
                   std::string_view label, const SetUp& setUp, const char* sql, unsigned int flags,
                   sqlite3_stmt** stmt);

// journal_mode=WAL and synchronous=FULL, so that a commit is on disk when it
// returns: SQLITE_OK or the code of the pragma that failed.
int MakeDurable(sqlite3* db, const std::filesystem::path& path, std::string_view label);

}  // namespace vornel::sqlite
