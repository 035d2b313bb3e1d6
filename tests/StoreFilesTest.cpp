// Every SQLite file of the data directory (the preference store, the ad
// consent, the notification schedule, the games service) against what may be
// found in its place: anything that is not such a file is set aside as it was
// found, as one file (what its WAL held folded in) or as the directory it is,
// said in one line, and a new file takes its place and keeps what is written.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/services/ads/DemoConsentStore.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/store/PreferenceStore.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs `sql` on a database at `path` as another program would. With
// `leaveWal`, it ends as a killed program leaves a WAL file: its last writes
// only in the -wal, the -shm beside it.
void MakeDatabase(const fs::path& path, const std::string& sql, bool leaveWal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    if (leaveWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

// What a reader of the file finds only in its WAL before the store opens it.
constexpr const char* kMarker = "kept-in-the-wal";

struct StoreKind {
    const char* name;
    std::string_view fileName;
    // A table by one of the store's names with other columns, holding kMarker.
    const char* foreignSql;
    // Opens the store at `path` and keeps a value in it; then reads it back.
    std::function<void(const fs::path&)> write;
    std::function<bool(const fs::path&)> readsBack;
};

const UtcTime kAt{std::chrono::seconds{1'800'000'000}};

const StoreKind kStores[] = {
    {"preference store", SqlitePreferenceStore::kFileName,
     "CREATE TABLE entries(id INTEGER PRIMARY KEY, name TEXT, value BLOB);"
     "INSERT INTO entries VALUES(1, 'kept-in-the-wal', x'00');",
     [](const fs::path& p) { SqlitePreferenceStore(p).Set("k", "v"); },
     [](const fs::path& p) { return SqlitePreferenceStore(p).Get("k") == "v"; }},
    {"ad consent", DemoConsentStore::kFileName,
     "CREATE TABLE consent(x TEXT); INSERT INTO consent VALUES('kept-in-the-wal');",
     [](const fs::path& p) { DemoConsentStore(p).SetChoice(true); },
     [](const fs::path& p) { return DemoConsentStore(p).Choice() == true; }},
    {"notification schedule", NotificationScheduleStore::kFileName,
     "CREATE TABLE entries(x TEXT); INSERT INTO entries VALUES('kept-in-the-wal');",
     [](const fs::path& p) {
         NotificationScheduleStore(p).SetPermission({PermissionStatus::Allowed, 0});
     },
     [](const fs::path& p) {
         return NotificationScheduleStore(p).Permission().status == PermissionStatus::Allowed;
     }},
    {"games service", GamesStore::kFileName,
     "CREATE TABLE profiles(x TEXT); INSERT INTO profiles VALUES('kept-in-the-wal');",
     [](const fs::path& p) {
         GamesStore store(p);
         store.SetSignedIn(store.ProfileNamed("Ann", kAt));
     },
     [](const fs::path& p) {
         GamesStore store(p);
         return store.SignedIn() && store.NameOf(*store.SignedIn()) == "Ann";
     }},
};

enum class Outcome {
    SameBytes,      // set aside, byte for byte as found
    HoldsMarker,    // set aside as one file that holds what its WAL held
    SameDirectory,  // set aside, the directory with what it held
    Pipe,           // set aside, the pipe it was
    Empty,          // kept: an empty file is a new database, and said
};

struct Found {
    const char* name;
    std::function<void(const fs::path& file, const StoreKind& store)> make;
    Outcome outcome;
};

const Found kFound[] = {
    {"text file", [](const fs::path& f, const StoreKind&) { WriteFile(f, "theme=dark\n"); },
     Outcome::SameBytes},
    {"garbage",
     [](const fs::path& f, const StoreKind&) { WriteFile(f, std::string(5000, '\xa7')); },
     Outcome::SameBytes},
    {"truncated database",
     [](const fs::path& f, const StoreKind&) {
         MakeDatabase(
             f,
             "CREATE TABLE t(a);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
             "INSERT INTO t SELECT randomblob(500) FROM n;");
         fs::resize_file(f, fs::file_size(f) / 2);
     },
     Outcome::SameBytes},
    {"damaged pages, the last write only in the WAL",
     [](const fs::path& f, const StoreKind&) {
         MakeDatabase(
             f,
             "PRAGMA journal_mode=WAL; CREATE TABLE t(a);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
             "INSERT INTO t SELECT randomblob(500) FROM n;"
             "PRAGMA wal_checkpoint(TRUNCATE);"
             "INSERT INTO t VALUES('kept-in-the-wal');",
             /*leaveWal=*/true);
         std::string bytes = ReadFile(f);
         for (std::size_t i = 4096; i < bytes.size(); i += 3) bytes[i] = '\x5a';
         WriteFile(f, bytes);
     },
     Outcome::HoldsMarker},
    {"foreign database, its rows only in the WAL",
     [](const fs::path& f, const StoreKind& store) {
         MakeDatabase(f, std::string("PRAGMA journal_mode=WAL;") + store.foreignSql,
                      /*leaveWal=*/true);
     },
     Outcome::HoldsMarker},
    {"0 bytes", [](const fs::path& f, const StoreKind&) { WriteFile(f, ""); }, Outcome::Empty},
    {"a directory",
     [](const fs::path& f, const StoreKind&) {
         fs::create_directory(f);
         WriteFile(f / "notes.txt", "mine");
     },
     Outcome::SameDirectory},
    {"a named pipe",
     [](const fs::path& f, const StoreKind&) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
     Outcome::Pipe},
};

class StoreFiles : public testing::ScratchDirTest {
  protected:
    StoreFiles() : ScratchDirTest("vornel-store-files-") {}

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(StoreFiles, WhatIsNotAStoreFileIsSetAsideAsOneAndANewFileKeepsWrites) {
    for (const StoreKind& store : kStores) {
        for (const Found& found : kFound) {
            SCOPED_TRACE(std::string(store.name) + ", " + found.name);
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
            const fs::path file = dir / store.fileName;
            found.make(file, store);
            ASSERT_FALSE(HasFatalFailure());
            const std::string bytes = fs::is_regular_file(file) ? ReadFile(file) : "";
            if (found.outcome == Outcome::HoldsMarker) {
                ASSERT_EQ(bytes.find(kMarker), std::string::npos) << "only in the WAL so far";
                ASSERT_TRUE(fs::exists(file.string() + "-wal"));
            }

            ::testing::internal::CaptureStderr();
            EXPECT_NO_THROW(store.write(file));
            const std::string said = ::testing::internal::GetCapturedStderr();

            // The store's file and, unless it was taken as it is, one copy.
            std::set<std::string> names = Names();
            ASSERT_EQ(names.erase(std::string(store.fileName)), 1u);
            if (found.outcome == Outcome::Empty) {
                EXPECT_EQ(names, std::set<std::string>{});
                EXPECT_NE(said.find(file.string() + " is empty (0 bytes)"), std::string::npos)
                    << said;
            } else {
                ASSERT_EQ(names.size(), 1u)
                    << "one copy, nothing beside it: " << ::testing::PrintToString(names);
                const std::string copyName = *names.begin();
                EXPECT_EQ(copyName.rfind(std::string(store.fileName) + ".damaged-", 0), 0u)
                    << copyName;
                const fs::path copy = dir / copyName;
                switch (found.outcome) {
                    case Outcome::SameBytes:
                        EXPECT_EQ(ReadFile(copy), bytes);
                        break;
                    case Outcome::HoldsMarker:
                        EXPECT_NE(ReadFile(copy).find(kMarker), std::string::npos);
                        break;
                    case Outcome::SameDirectory:
                        EXPECT_EQ(ReadFile(copy / "notes.txt"), "mine");
                        break;
                    case Outcome::Pipe:
                        EXPECT_TRUE(fs::is_fifo(copy));
                        break;
                    case Outcome::Empty:
                        break;
                }
                EXPECT_NE(said.find(file.string()), std::string::npos) << said;
                EXPECT_NE(said.find(copy.string()), std::string::npos) << said;
            }
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

            // The new file is the store's own: it reads back what was kept,
            // and a later start says nothing and sets nothing aside.
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(store.readsBack(file));
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(Names().size(), found.outcome == Outcome::Empty ? 1u : 2u);
        }
    }
}

// The start goes on where a directory stands in place of every file.
TEST_F(StoreFiles, TheGameStartsWithADirectoryInPlaceOfEachFile) {
    const fs::path data = dir / "data";
    for (const StoreKind& store : kStores) fs::create_directories(data / store.fileName);
    CommandLine options;
    options.dataDir = data;
    options.headless = true;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW({
        GameApp app(options);
        app.RunFrames(2);
    });
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (const StoreKind& store : kStores) {
        SCOPED_TRACE(store.name);
        EXPECT_TRUE(fs::is_regular_file(data / store.fileName));
        EXPECT_NE(said.find((data / store.fileName).string() + " is not usable (a directory"),
                  std::string::npos)
            << said;
    }
}

}  // namespace
}  // namespace vornel
