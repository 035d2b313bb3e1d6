/*
 * Exercises a SQLite-backed key/value store through real files in a scratch directory that each
 * test gets for itself. The fixture sets the directory up, the tests open stores on paths inside
 * it, and a separate SQLite connection or a raw byte read then checks what reached the disk. Many
 * tests put a store in an inner block, because its end closes the database, and what follows can
 * then judge the file as a later start would find it. Beyond plain reads and writes, the tests
 * cover damaged files being moved aside, file permissions, failing writes and writes held back by
 * a callback.
 */
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Reads bytes up to the end of the stream, NULs included. A file that can't be opened gives ""
// rather than an error, so a comparison with non-empty content is what reveals a missing file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The temporary stream is destroyed at the end of the statement, so
// the bytes are flushed before the caller opens the file.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs SQL on the file through a separate connection, as another tool would.
void Exec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only; the calling test carries on. The macro also
    // needs a void function, which is why Query below uses EXPECT instead.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // On success the message is still null, and sqlite3_free accepts that.
    sqlite3_free(error);
    sqlite3_close(db);
}

// The text of the first column of every row of `sql`.
std::vector<std::string> Query(const fs::path& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opening read-only means a wrong path fails here instead of creating an empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // SQL NULL comes back as a null pointer; the marker keeps it distinct from an empty text,
        // which gives "". The text is taken as a C string, so it would end at an embedded NUL.
        rows.emplace_back(text ? text : "<null>");
    }
    // The statement has to go first: sqlite3_close refuses a connection that still has unfinalized
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class PreferenceStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // string, and the same string then holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "prefstore-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / SqlitePreferenceStore::kFileName;
    }
    void TearDown() override {
        // Entries can be removed only from a directory its owner may write to, so the rights are
        // added back before the removal. This touches dir_ itself, not its subdirectories.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    // A database made by hand with a table big enough to span many pages,
    // kept in rollback mode so that everything is in the one file.
    std::string MakeBigDatabase() {
        // The size comes from 200 rows of 500 random bytes, each 1000 characters as hex: about 200
        // KB of values, or some fifty pages of 4096 bytes.
        const fs::path other = dir_ / "big.sqlite3";
        Exec(other,
             "CREATE TABLE entries(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
             "INSERT INTO entries SELECT 'key' || i, hex(randomblob(500)) FROM n;");
        return ReadFile(other);
    }

    fs::path dir_;
    // SetUp only forms this path and creates nothing there, so a test decides whether the store
    // meets no file, an empty one or a prepared one.
    fs::path path_;
};

TEST_F(PreferenceStoreTest, AnEmptyFileIsSaidNotTakenInSilence) {
    std::ofstream(path_).flush();  // 0 bytes
    ::testing::internal::CaptureStderr();
    { SqlitePreferenceStore store(path_); }
    // The store was both opened and closed during the capture, so output from closing counts too.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is empty (0 bytes)"), std::string::npos) << err;
    ::testing::internal::CaptureStderr();
    { SqlitePreferenceStore again(path_); }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a store in use says nothing";
}

TEST_F(PreferenceStoreTest, SetGetOverwriteDelete) {
    SqlitePreferenceStore store(path_);
    // A missing entry reads as "", so Get alone can't tell it from one stored empty; the row count
    // at the end of this test can.
    EXPECT_EQ(store.Get("missing"), "");
    store.Set("a", "1");
    store.Set("b", "2");
    EXPECT_EQ(store.Get("a"), "1");
    store.Set("a", "one");
    EXPECT_EQ(store.Get("a"), "one");
    store.Delete("a");
    store.Delete("never-there");
    EXPECT_EQ(store.Get("a"), "");
    EXPECT_EQ(store.Get("b"), "2");
    store.Set("c", "3");
    store.DeleteAll();
    EXPECT_EQ(store.Get("b"), "");
    EXPECT_EQ(store.Get("c"), "");
    EXPECT_TRUE(store.movedAside().empty());
    EXPECT_EQ(Query(path_, "SELECT count(*) FROM entries"), std::vector<std::string>{"0"});
}

TEST_F(PreferenceStoreTest, AwkwardNamesAndValuesSurviveReopen) {
    // The s suffix on the "nul" value keeps all 12 characters (6 + NUL + 5); a plain literal would
    // turn into "before".
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"quote'd", "it's \"quoted\"; DROP TABLE entries; --"},
        {"unicode", "Grüße, 日本語, \xf0\x9f\x8e\xb0"},
        {"big", std::string(10 * 1024, 'x') + "end"},
        {"nul", "before\0after"s},
        {"empty", ""},
        {"", "value under the empty name"},
    };
    {
        SqlitePreferenceStore store(path_);
        for (const auto& [name, value] : entries) store.Set(name, value);
        // A default view has a null pointer: it must still mean "", not SQL NULL.
        store.Set("null-view", std::string_view{});
    }
    SqlitePreferenceStore store(path_);
    EXPECT_TRUE(store.movedAside().empty());
    for (const auto& [name, value] : entries) EXPECT_EQ(store.Get(name), value) << name;
    EXPECT_EQ(store.Get(std::string_view{}), "value under the empty name");
    // Comparing NULL with '' is not true in SQL, so a count of 1 proves that an empty text was
    // stored.
    EXPECT_EQ(Query(path_, "SELECT count(*) FROM entries WHERE name = 'null-view' AND value = ''"),
              std::vector<std::string>{"1"});
    // Six listed entries and null-view make 7 rows, so no two names were folded into one.
    EXPECT_EQ(Query(path_, "SELECT count(*) FROM entries"),
              std::vector<std::string>{std::to_string(entries.size() + 1)});
}

TEST_F(PreferenceStoreTest, SchemaAndJournalModeAreFixed) {
    { SqlitePreferenceStore store(path_); }
    // The index that SQLite creates for the TEXT primary key has no SQL of its own. Without
    // coalesce the whole concatenation would be NULL. The table's text is compared verbatim, so
    // even a change of spacing in the schema fails here.
    EXPECT_EQ(Query(path_,
                    "SELECT type || ' ' || name || ': ' || coalesce(sql, '-') FROM sqlite_master "
                    "ORDER BY name"),
              (std::vector<std::string>{
                  "table entries: CREATE TABLE entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)",
                  "index sqlite_autoindex_entries_1: -"}));
    // WAL mode is recorded in the database file, so a new connection reports it after the store
    // has closed.
    EXPECT_EQ(Query(path_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(PreferenceStoreTest, FilesArePrivate) {
    // With this mask a file requested as 0666 would become 0644, so 0600 can't come from the
    // environment. The mask belongs to the whole process and is restored before any assertion can
    // leave the test.
    const mode_t old = umask(022);
    SqlitePreferenceStore store(path_);
    store.Set("secret", "value");
    umask(old);
    // The store must still be open here, since SQLite normally deletes the -wal and -shm files
    // when the last connection closes.
    for (const fs::path& file :
         {path_, fs::path(path_.string() + "-wal"), fs::path(path_.string() + "-shm")}) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
}

TEST_F(PreferenceStoreTest, SaveCheckpointsIntoTheMainFile) {
    // Kept open past the copy on purpose: closing the last connection checkpoints by itself and
    // would hide a Save that did nothing.
    SqlitePreferenceStore store(path_);
    store.Set("kept", "yes");
    store.Save();
    // Only the main file, as a backup that ignores the -wal would copy it.
    const fs::path copy = dir_ / "copy.sqlite3";
    fs::copy_file(path_, copy);
    EXPECT_EQ(Query(copy, "SELECT value FROM entries WHERE name = 'kept'"),
              std::vector<std::string>{"yes"});
}

TEST_F(PreferenceStoreTest, AcceptsDatabaseWithOtherTablesAndEmptyFile) {
    Exec(path_,
         "CREATE TABLE entries(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "INSERT INTO entries VALUES('kept', 'yes');"
         "CREATE TABLE notes(body TEXT);"
         "INSERT INTO notes VALUES('other tool');");
    {
        SqlitePreferenceStore store(path_);
        EXPECT_TRUE(store.movedAside().empty());
        EXPECT_EQ(store.Get("kept"), "yes");
    }
    EXPECT_EQ(Query(path_, "SELECT body FROM notes"), std::vector<std::string>{"other tool"});

    // An empty file is what a crash right after creating it leaves behind.
    const fs::path empty = dir_ / "empty.sqlite3";
    WriteFile(empty, "");
    SqlitePreferenceStore store(empty);
    EXPECT_TRUE(store.movedAside().empty());
    store.Set("a", "b");
    EXPECT_EQ(store.Get("a"), "b");
}

TEST_F(PreferenceStoreTest, ForeignOrDamagedFilesAreMovedAside) {
    const std::string big = MakeBigDatabase();
    // Every third byte from offset 4096 on is overwritten, so the first page stays intact and the
    // file still looks like a database when opened.
    std::string scribbled = big;
    // Garbage over the pages behind the header and the schema page.
    for (std::size_t i = 4096; i < scribbled.size(); i += 3) scribbled[i] = '\x5a';
    // The table has the expected name but other columns, so checking the name alone would accept
    // it.
    const std::string otherShape = [&] {
        const fs::path other = dir_ / "shape.sqlite3";
        Exec(other, "CREATE TABLE entries(id INTEGER PRIMARY KEY, name TEXT, value BLOB);");
        return ReadFile(other);
    }();
    // Structurally readable, so only the integrity check notices.
    const std::string wrongFreelist = [&] {
        const fs::path other = dir_ / "freelist.sqlite3";
        Exec(other,
             "CREATE TABLE t(a);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
             "INSERT INTO t SELECT randomblob(1000) FROM n;"
             "DELETE FROM t WHERE rowid > 50;");
        std::string bytes = ReadFile(other);
        // The header stores this count big-endian in bytes 36 to 39. A count of 12, for example,
        // would read 15 while the list of free pages itself stays as it was.
        bytes[39] = static_cast<char>(bytes[39] + 3);  // low byte of the free page count
        return bytes;
    }();
    // Both column names match and reads would work, but a plain view takes no writes.
    const std::string entriesView = [&] {
        const fs::path other = dir_ / "view.sqlite3";
        Exec(other, "CREATE VIEW entries AS SELECT 'a' AS name, 'b' AS value;");
        return ReadFile(other);
    }();

    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"text file", "theme=dark\nvolume=7\n"},
        {"garbage", std::string(5000, '\xa7')},
        {"a few bytes", "SQLite"},
        {"truncated database", big.substr(0, big.size() / 2)},
        {"truncated header", big.substr(0, 60)},
        {"scribbled pages", scribbled},
        {"wrong free page count", wrongFreelist},
        {"entries of another shape", otherShape},
        {"entries is a view", entriesView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the fresh store that the previous case left at this path.
        fs::remove(path_);
        WriteFile(path_, c.content);
        WriteFile(path_.string() + "-wal", "stale wal");

        testing::internal::CaptureStderr();
        fs::path moved;
        {
            SqlitePreferenceStore store(path_);
            // Copied out because the store is gone by the time the path is checked.
            moved = store.movedAside();
            store.Set("fresh", "start");
        }
        const std::string log = testing::internal::GetCapturedStderr();

        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved.parent_path(), dir_);
        // The name carries eight digits, T, six digits and Z, then optionally a number such as -1
        // for a name already taken.
        EXPECT_TRUE(std::regex_match(moved.filename().string(),
                                     std::regex(R"(prefs\.sqlite3\.damaged-\d{8}T\d{6}Z(-\d+)?)")))
            << moved;
        // The copy must match byte for byte: opening the damaged file may not alter it before the
        // move.
        EXPECT_EQ(ReadFile(moved), c.content);
        // Not a WAL, so nothing of it was ever read: SQLite's close drops it,
        // and nothing is left beside the copy or the new store to play back.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            EXPECT_FALSE(fs::exists(moved.string() + suffix)) << suffix;
        }
        // Reported once, with both places.
        EXPECT_NE(log.find(path_.string()), std::string::npos) << log;
        EXPECT_NE(log.find(moved.string()), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

        // The fresh database is a proper store and stays put.
        SqlitePreferenceStore again(path_);
        EXPECT_TRUE(again.movedAside().empty());
        EXPECT_EQ(again.Get("fresh"), "start");
        fs::remove(moved);
    }
}

TEST_F(PreferenceStoreTest, SecondDamageInTheSameSecondGetsItsOwnName) {
    WriteFile(path_, "first");
    fs::path first;
    {
        SqlitePreferenceStore store(path_);
        first = store.movedAside();
    }
    // The first store left a fresh, valid database here; it makes way for a second damaged file.
    fs::remove(path_);
    WriteFile(path_, "second");
    testing::internal::CaptureStderr();
    SqlitePreferenceStore store(path_);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(store.movedAside().empty());
    // The two moves normally fall within one second and share a timestamp, so the numbered ending
    // has to separate them. The two reads below show that the second move didn't overwrite the
    // first copy.
    EXPECT_NE(store.movedAside(), first);
    EXPECT_EQ(ReadFile(first), "first");
    EXPECT_EQ(ReadFile(store.movedAside()), "second");
}

TEST_F(PreferenceStoreTest, UncreatableLocationThrowsNamingThePath) {
    WriteFile(dir_ / "plain-file", "x");
    std::vector<fs::path> paths = {
        dir_ / "plain-file" / "prefs.sqlite3",  // parent is not a directory
        dir_ / "missing" / "prefs.sqlite3",     // parent does not exist
    };
    // Root ignores directory permissions, so this case only means something otherwise.
    if (geteuid() != 0) {
        fs::create_directory(dir_ / "locked");
        // Read and search rights without write: the directory can be entered, but no file can be
        // created in it.
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        paths.push_back(dir_ / "locked" / "prefs.sqlite3");
    }
    for (const fs::path& path : paths) {
        try {
            SqlitePreferenceStore store(path);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& e) {
            // Only runtime_error is caught; an exception of another type would escape and fail the
            // test.
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    if (geteuid() != 0) {
        // TearDown restores rights on dir_ alone, so this subdirectory gets its own back before
        // the recursive removal.
        fs::permissions(dir_ / "locked", fs::perms::owner_all);
    }
}

TEST_F(PreferenceStoreTest, WriteErrorsThrowSqliteMessageAndStoreCarriesOn) {
    // Another tool's trigger stands in for a disk that refuses the write.
    Exec(path_,
         "CREATE TABLE entries(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "INSERT INTO entries VALUES('locked', 'old');"
         "CREATE TRIGGER no_update BEFORE UPDATE ON entries WHEN OLD.name = 'locked' "
         "BEGIN SELECT RAISE(ABORT, 'locked entry refused'); END;"
         "CREATE TRIGGER no_delete BEFORE DELETE ON entries WHEN OLD.name = 'locked' "
         "BEGIN SELECT RAISE(ABORT, 'locked entry refused'); END;");
    SqlitePreferenceStore store(path_);
    ASSERT_TRUE(store.movedAside().empty());

    // The second round repeats each refused write after it has already failed once, which shows
    // that the failure left nothing stuck.
    for (int round = 0; round < 2; ++round) {
        try {
            // The trigger fires on UPDATE, so this also pins down that Set changes an existing row
            // by updating it.
            store.Set("locked", "new");
            ADD_FAILURE() << "Set did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("locked entry refused"), std::string::npos)
                << e.what();
        }
        EXPECT_THROW(store.Delete("locked"), std::runtime_error);
        // ABORT undoes the whole statement, so one refused row keeps the others too.
        EXPECT_THROW(store.DeleteAll(), std::runtime_error);
        // A failed write leaves its statement ready for the next one.
        store.Set("other", std::to_string(round));
        EXPECT_EQ(store.Get("other"), std::to_string(round));
        EXPECT_EQ(store.Get("locked"), "old");
    }
}

// What must be on disk before anything is stored (the keys the values are
// sealed with) holds every kind of write back until it is there, once.
TEST_F(PreferenceStoreTest, WritesWaitForTheStepTheyComeAfter) {
    SqlitePreferenceStore store(path_);
    // Stored before the callback is registered, so it goes through without it and gives the
    // refused deletes something to spare.
    store.Set("before", "1");
    int calls = 0;
    store.WriteOnlyAfter([&] {
        // The four refused writes below are calls 1 to 4 and throw. The next Set makes call 5,
        // which succeeds, and the Set after it must not call again, so the count stays at 5.
        if (++calls < 5) throw std::runtime_error("the keys are not kept yet");
    });
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"set", [&] { store.Set("name", "value"); }},
        {"delete", [&] { store.Delete("before"); }},
        {"delete all", [&] { store.DeleteAll(); }},
        {"batch", [&] { store.BeginBatch(); }},
    };
    for (const auto& [what, write] : writes) {
        try {
            write();
            ADD_FAILURE() << what << " went through";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // The message must carry both the store's path and the callback's own text, so the
            // cause isn't lost on the way.
            EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
            EXPECT_NE(message.find("cannot write: the keys are not kept yet"), std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(store.Get("before"), "1") << "reads go on";
    EXPECT_EQ(store.Get("name"), "");
    store.Set("name", "value");
    store.Set("other", "2");
    EXPECT_EQ(calls, 5) << "run until it went through, then no more";
    // Opened while the first store is still in use, so it can only see what has been committed to
    // the database.
    SqlitePreferenceStore reopened(path_);
    EXPECT_EQ(reopened.Get("name"), "value");
    EXPECT_EQ(reopened.Get("before"), "1");
}

}  // namespace
}  // namespace vornel
