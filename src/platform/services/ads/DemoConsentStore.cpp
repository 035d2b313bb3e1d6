/*
 * Keeps one yes-or-no consent answer, in an SQLite file when a path is given and otherwise in a
 * plain member. The constructor opens the file with a shape check and a set-up step; Choice and
 * SetChoice then go by whether a database handle exists. Storage failures while saving are logged
 * and not thrown, so the caller carries on.
 */
#include "platform/services/ads/DemoConsentStore.h"

#include <stdexcept>

#include "platform/log/PlatformLog.h"
#include "platform/store/SqliteSupport.h"

namespace vornel {
namespace {

using namespace sqlite;
constexpr std::string_view kLabel = "ad consent store";
// The CHECK on the primary key allows a single row, so a new answer replaces the old one.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS consent(one INTEGER PRIMARY KEY CHECK(one = 1), "
    "choice TEXT NOT NULL CHECK(choice IN ('consent', 'do_not_consent')))";

// Preparing the query makes SQLite look up the table and its columns without reading a row. A
// missing table is accepted, since the set-up creates it; another error, such as a missing column,
// marks the file as foreign.
std::optional<std::string> FindForeignShape(sqlite3* db) {
    Stmt stmt;
    if (Prepare(db, "SELECT one, choice FROM consent", stmt) == SQLITE_OK) return std::nullopt;
    const std::string why = ErrorText(db);
    if (why.rfind("no such table", 0) == 0) return std::nullopt;
    return "not an ad consent store: " + why;
}

// The table is made only once MakeDurable has succeeded. Running this again does no harm, as an
// existing table is left alone.
int SetUpFile(sqlite3* db, const std::filesystem::path& path) {
    if (const int rc = MakeDurable(db, path, kLabel); rc != SQLITE_OK) return rc;
    return RunStatement(db, kSchema);
}

}  // namespace

struct DemoConsentStore::Impl {
    std::filesystem::path path;
    OpenedDatabase file;
    std::optional<bool> memory;  // without a file

    // The function reads `path` through `this` when it is called, so `path` must be set before the
    // file is opened.
    SetUp SetUpFn() const {
        return [this](sqlite3* db) { return SetUpFile(db, path); };
    }
};

DemoConsentStore::DemoConsentStore(const std::optional<std::filesystem::path>& path)
    : impl_(std::make_unique<Impl>()) {
    if (!path) return;
    impl_->path = *path;
    impl_->file = OpenChecked(*path, kLabel, FindForeignShape, impl_->SetUpFn());
}

DemoConsentStore::~DemoConsentStore() = default;

std::optional<bool> DemoConsentStore::Choice() const {
    sqlite3* db = impl_->file.db.get();
    if (!db) return impl_->memory;
    // No answer when it cannot be read (no table yet on a file that waits for
    // its set-up): the player is asked.
    std::optional<bool> choice;
    if (impl_->file.HoldsNothing()) return choice;
    RunQuery(db, "SELECT choice FROM consent WHERE one = 1",
             [&](sqlite3_stmt* s) { choice = ColumnText(s, 0) == "consent"; });
    return choice;
}

void DemoConsentStore::SetChoice(bool consented) {
    sqlite3* db = impl_->file.db.get();
    if (!db) {
        impl_->memory = consented;
        return;
    }
    // Collects the reason from both ways of failing: an exception from the set-up or an error code
    // from the statement.
    std::string why;
    try {
        SetUpAgain(impl_->file, impl_->path, kLabel, impl_->SetUpFn());
        const std::string sql = std::string("INSERT OR REPLACE INTO consent VALUES(1, '") +
                                (consented ? "consent" : "do_not_consent") + "')";
        if (RunStatement(db, sql.c_str()) != SQLITE_OK) why = ErrorText(db);
    } catch (const std::exception& e) {
        why = e.what();
    }
    // The answer holds for this run; the next start asks again.
    if (!why.empty()) platform_log::Error("ad consent store: cannot keep the answer: " + why);
}

}  // namespace vornel
