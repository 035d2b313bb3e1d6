/*
 * Stores player profiles, the current sign-in, best scores and achievement unlocks in SQLite,
 * either in a file or in a private in-memory database. The public methods are thin: each hands its
 * SQL, a function that binds the parameters and, for queries, one that reads a row to Impl::Run,
 * which prepares, steps and turns errors into exceptions. Scores and unlocks refer to profiles by
 * id, so callers get an id from ProfileNamed first. Repeated calls are settled by the tables' keys
 * together with each statement's conflict clause.
 */
#include "platform/services/games/GamesStore.h"

#include <functional>
#include <stdexcept>

#include "platform/store/SqliteSupport.h"

namespace vornel {
namespace {

using namespace sqlite;
constexpr std::string_view kLabel = "games service";
// The keys carry the rules: one profile per name, at most one session row, one score per profile
// and leaderboard, one unlock per profile and achievement. The conflict clauses in the methods
// below depend on them.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS profiles(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, created_utc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS session(
  one INTEGER PRIMARY KEY CHECK(one = 1), profile_id INTEGER NOT NULL REFERENCES profiles(id));
CREATE TABLE IF NOT EXISTS scores(
  profile_id INTEGER NOT NULL REFERENCES profiles(id), leaderboard TEXT NOT NULL,
  score INTEGER NOT NULL, PRIMARY KEY(profile_id, leaderboard));
CREATE TABLE IF NOT EXISTS unlocks(
  profile_id INTEGER NOT NULL REFERENCES profiles(id), achievement TEXT NOT NULL,
  unlocked_utc INTEGER NOT NULL, PRIMARY KEY(profile_id, achievement));
)";

// Tries one query per table, naming the columns this code uses. A table that is missing is passed
// over, so a new or half-made file is accepted, while a `profiles` table without `created_utc`
// makes the file foreign.
std::optional<std::string> FindForeignShape(sqlite3* db) {
    for (const char* sql :
         {"SELECT id, name, created_utc FROM profiles", "SELECT one, profile_id FROM session",
          "SELECT profile_id, leaderboard, score FROM scores",
          "SELECT profile_id, achievement, unlocked_utc FROM unlocks"}) {
        Stmt stmt;
        if (Prepare(db, sql, stmt) == SQLITE_OK) continue;
        const std::string why = ErrorText(db);
        if (why.rfind("no such table", 0) == 0) continue;
        return "not a games service file: " + why;
    }
    return std::nullopt;
}

// Stops before creating tables if MakeDurable fails.
int SetUpFile(sqlite3* db, const std::filesystem::path& path) {
    if (const int rc = MakeDurable(db, path, kLabel); rc != SQLITE_OK) return rc;
    // Where the disk took only some of the tables, the next set-up makes the rest.
    return sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
}

}  // namespace

struct GamesStore::Impl {
    std::filesystem::path filePath;  // empty: in memory
    std::string path;
    // Mutable: a query of a file that waits for its set-up may run it.
    mutable OpenedDatabase file;

    sqlite3* db() const { return file.db.get(); }
    SetUp SetUpFn() const {
        return [this](sqlite3* d) { return SetUpFile(d, filePath); };
    }

    // Runs one statement to its end, calling `row` for each result row; without `row` the results
    // are passed over. Throws if the statement cannot be prepared or does not finish, so a method
    // that returns has had its statement run or had no table to run it on.
    void Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
             const std::function<void(sqlite3_stmt*)>& row = {}) const {
        sqlite3_stmt* raw = nullptr;
        const int prepared = PrepareOnStore(file, filePath, kLabel, SetUpFn(), sql, 0, &raw);
        // Takes ownership before the checks, so that the statement is released when Fail throws.
        Stmt stmt(raw);
        if (prepared != SQLITE_OK) Fail("cannot prepare");
        if (!stmt) return;  // a table not made yet: nothing stored
        if (bind) bind(stmt.get());
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            if (row) row(stmt.get());
        }
        if (rc != SQLITE_DONE) Fail("cannot run");
    }
    // The message is built from the connection's latest error, so call this before anything else
    // uses the database.
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string(kLabel) + " " + path + ": " + what + ": " +
                                 ErrorText(db()));
    }
};

GamesStore::GamesStore(const std::optional<std::filesystem::path>& path)
    : impl_(std::make_unique<Impl>()) {
    if (path) {
        // Both paths are set before the file is opened: the set-up function reads `filePath`.
        impl_->filePath = *path;
        impl_->path = path->string();
        impl_->file = OpenChecked(*path, kLabel, FindForeignShape, impl_->SetUpFn());
        return;
    }
    // An in-memory database starts empty and vanishes when closed, so it needs neither the shape
    // check nor MakeDurable, and its tables are made directly.
    impl_->path = ":memory:";
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    impl_->file.db.reset(raw);
    if (sqlite3_exec(impl_->db(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        impl_->Fail("cannot set up");
    }
}

// Defined here because the unique_ptr can delete Impl only where its type is complete.
GamesStore::~GamesStore() = default;

// Finds or creates. For a known name the insert is ignored, which keeps the old id and creation
// time; the query then finds the id in both cases. The result is 0 if no row comes back.
std::int64_t GamesStore::ProfileNamed(const std::string& name, UtcTime now) {
    impl_->Run("INSERT OR IGNORE INTO profiles(name, created_utc) VALUES(?1, ?2)",
               [&](sqlite3_stmt* s) {
                   BindText(s, 1, name);
                   sqlite3_bind_int64(s, 2, now.time_since_epoch().count());
               });
    std::int64_t id = 0;
    impl_->Run("SELECT id FROM profiles WHERE name = ?1",
               [&](sqlite3_stmt* s) { BindText(s, 1, name); },
               [&](sqlite3_stmt* s) { id = sqlite3_column_int64(s, 0); });
    return id;
}

// None when nobody is signed in, and also when the session table has not been made yet.
std::optional<std::int64_t> GamesStore::SignedIn() const {
    std::optional<std::int64_t> id;
    impl_->Run("SELECT profile_id FROM session WHERE one = 1", {},
               [&](sqlite3_stmt* s) { id = sqlite3_column_int64(s, 0); });
    return id;
}

// An unknown id gives an empty name.
std::string GamesStore::NameOf(std::int64_t profileId) const {
    std::string name;
    impl_->Run("SELECT name FROM profiles WHERE id = ?1",
               [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, profileId); },
               [&](sqlite3_stmt* s) { name = ColumnText(s, 0); });
    return name;
}

// The fixed key 1 makes this replace whoever was signed in before.
void GamesStore::SetSignedIn(std::int64_t profileId) {
    impl_->Run("INSERT OR REPLACE INTO session VALUES(1, ?1)",
               [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, profileId); });
}

// Only the session row goes; the profile keeps its scores and unlocks for the next sign-in.
void GamesStore::SignOut() {
    impl_->Run("DELETE FROM session", {});
}

// Keeps the best score. With 900 stored, a report of 750 leaves 900 and one of 1200 replaces it;
// the first report is simply inserted.
void GamesStore::ReportScore(std::int64_t profileId, const std::string& leaderboard,
                             std::int64_t score) {
    impl_->Run(
        "INSERT INTO scores VALUES(?1, ?2, ?3) ON CONFLICT(profile_id, leaderboard) "
        "DO UPDATE SET score = max(score, excluded.score)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, profileId);
            BindText(s, 2, leaderboard);
            sqlite3_bind_int64(s, 3, score);
        });
}

std::optional<std::int64_t> GamesStore::Score(std::int64_t profileId,
                                              const std::string& leaderboard) const {
    std::optional<std::int64_t> score;
    impl_->Run("SELECT score FROM scores WHERE profile_id = ?1 AND leaderboard = ?2",
               [&](sqlite3_stmt* s) {
                   sqlite3_bind_int64(s, 1, profileId);
                   BindText(s, 2, leaderboard);
               },
               [&](sqlite3_stmt* s) { score = sqlite3_column_int64(s, 0); });
    return score;
}

// Highest score first, equal scores by name. The ranking below compares a row only with the one
// before it, so it depends on this order.
std::vector<LeaderboardRow> GamesStore::Leaderboard(const std::string& leaderboard) const {
    std::vector<LeaderboardRow> rows;
    impl_->Run(
        "SELECT p.id, p.name, s.score FROM scores s JOIN profiles p ON p.id = s.profile_id "
        "WHERE s.leaderboard = ?1 ORDER BY s.score DESC, p.name",
        [&](sqlite3_stmt* s) { BindText(s, 1, leaderboard); },
        [&](sqlite3_stmt* s) {
            LeaderboardRow row;
            row.profileId = sqlite3_column_int64(s, 0);
            row.name = ColumnText(s, 1);
            row.score = sqlite3_column_int64(s, 2);
            // Equal scores share a rank.
            row.rank = rows.empty()                     ? 1
                       : rows.back().score == row.score ? rows.back().rank
                                                        : static_cast<int>(rows.size()) + 1;
            rows.push_back(row);
        });
    return rows;
}

// A repeated unlock is ignored, so the time of the first one stays.
void GamesStore::Unlock(std::int64_t profileId, const std::string& achievement, UtcTime at) {
    impl_->Run("INSERT OR IGNORE INTO unlocks VALUES(?1, ?2, ?3)", [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, profileId);
        BindText(s, 2, achievement);
        sqlite3_bind_int64(s, 3, at.time_since_epoch().count());
    });
}

std::optional<UtcTime> GamesStore::UnlockedAt(std::int64_t profileId,
                                              const std::string& achievement) const {
    std::optional<UtcTime> at;
    impl_->Run("SELECT unlocked_utc FROM unlocks WHERE profile_id = ?1 AND achievement = ?2",
               [&](sqlite3_stmt* s) {
                   sqlite3_bind_int64(s, 1, profileId);
                   BindText(s, 2, achievement);
               },
               [&](sqlite3_stmt* s) { at = UtcTime{std::chrono::seconds{sqlite3_column_int64(s, 0)}}; });
    return at;
}

}  // namespace vornel
