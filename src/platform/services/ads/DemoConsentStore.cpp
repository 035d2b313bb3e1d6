#include "platform/services/ads/DemoConsentStore.h"

#include <stdexcept>

#include "platform/log/PlatformLog.h"
#include "platform/store/SqliteSupport.h"

namespace vornel {
namespace {

using namespace sqlite;
constexpr std::string_view kLabel = "ad consent store";
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS consent(one INTEGER PRIMARY KEY CHECK(one = 1), "
    "choice TEXT NOT NULL CHECK(choice IN ('consent', 'do_not_consent')))";

std::optional<std::string> FindForeignShape(sqlite3* db) {
    Stmt stmt;
    if (Prepare(db, "SELECT one, choice FROM consent", stmt) == SQLITE_OK) return std::nullopt;
    const std::string why = ErrorText(db);
    if (why.rfind("no such table", 0) == 0) return std::nullopt;
    return "not an ad consent store: " + why;
}

}  // namespace

struct DemoConsentStore::Impl {
    Db db;
    std::optional<bool> memory;  // without a file
};

DemoConsentStore::DemoConsentStore(const std::optional<std::filesystem::path>& path)
    : impl_(std::make_unique<Impl>()) {
    if (!path) return;
    OpenedDatabase opened = OpenChecked(*path, kLabel, FindForeignShape);
    impl_->db = std::move(opened.db);
    ConfigureDurable(impl_->db.get(), *path, kLabel);
    if (RunStatement(impl_->db.get(), kSchema) != SQLITE_OK) {
        throw std::runtime_error(std::string(kLabel) + " " + path->string() +
                                 ": cannot set up: " + ErrorText(impl_->db.get()));
    }
}

DemoConsentStore::~DemoConsentStore() = default;

std::optional<bool> DemoConsentStore::Choice() const {
    if (!impl_->db) return impl_->memory;
    std::optional<bool> choice;
    RunQuery(impl_->db.get(), "SELECT choice FROM consent WHERE one = 1",
             [&](sqlite3_stmt* s) { choice = ColumnText(s, 0) == "consent"; });
    return choice;
}

void DemoConsentStore::SetChoice(bool consented) {
    if (!impl_->db) {
        impl_->memory = consented;
        return;
    }
    const std::string sql = std::string("INSERT OR REPLACE INTO consent VALUES(1, '") +
                            (consented ? "consent" : "do_not_consent") + "')";
    if (RunStatement(impl_->db.get(), sql.c_str()) != SQLITE_OK) {
        // The answer holds for this run; the next start asks again.
        platform_log::Error("ad consent store: cannot keep the answer: " +
                            ErrorText(impl_->db.get()));
    }
}

}  // namespace vornel
