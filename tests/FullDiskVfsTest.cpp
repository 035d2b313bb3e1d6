// The real store on a disk that fills up (FailingVfs). For every point where a
// write of a spin or of the start-up can fail (N = 0, 1, 2, ... write-side
// calls let through, until the operation no longer reaches the failure): the
// game goes on, shows no progress that a fresh start would not read, says what
// was not kept, and once space is back stores again with sums that add up; the
// file stays whole. Then every other write the player can cause, on a full disk.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ScriptedPresses.h"
#include "platform/engine/Node.h"
#include "platform/input/PointerInput.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Number.h"
#include "support/FailingVfs.h"
#include "support/GameFixture.h"
#include "support/ScriptedAds.h"
#include "support/ScriptedGames.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::FailingVfs;

constexpr double kFrame = 1.0 / 60.0;
// Far more write-side calls than one spin or start-up makes.
constexpr int kMaxFailurePoints = 200;

struct Disk {
    const char* name;
    int code;          // what each failing call answers
    const char* said;  // the alert's body
};
const Disk kFullDisk{"full", SQLITE_FULL, "Progress cannot be saved: the disk is full."};
const Disk kBrokenDisk{"ioerr", SQLITE_IOERR_WRITE,
                       "Progress cannot be saved: the game's data cannot be written."};

// The game's keys as a fresh start reads them (empty: not stored).
using Entries = std::map<std::string, std::string>;
const char* const kKeys[] = {"Credit", "SpinCount",     "WinAll",       "Bet",     "Reel",
                             "hourly", "daily",         "video",        "isSound", "OpenCount",
                             "banner", "Authenticated", "isReview1.2.1"};

std::int64_t Number(const Entries& e, const char* key, std::int64_t fallback) {
    const std::string& text = e.at(key);
    return text.empty() ? fallback : std::stoll(text);
}

// What has been kept so far, by the test's own count.
struct Ledger {
    std::int64_t credit = Game::CREDITS;
    std::int64_t spins = 0;
    std::int64_t wins = 0;
    std::int64_t bets = 0;
};

class FullDiskVfsTest : public testing::GameFixture {
  protected:
    FullDiskVfsTest() {
        useSeeded = true;
        // "full" in the directory's name: the alert must go by SQLite's
        // reason, not by a word that the file's path happens to hold.
        std::string pattern = (fs::temp_directory_path() / "vornel-full-disk-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~FullDiskVfsTest() override {
        Quit();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path StorePath() const { return dir / SqlitePreferenceStore::kFileName; }

    // An empty data directory.
    void Wipe() {
        Quit();
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    }

    // The start's first step: the store on the failing disk, SecurityPrefs on it.
    void OpenStore() {
        SecurityPrefs::Uninstall();
        db = std::make_unique<SqlitePreferenceStore>(
            StorePath(), SqlitePreferenceStore::Options{FailingVfs::kName});
        SecurityPrefs::Install(*db, testing::kTestSecrets);
    }

    // The process ends: the game, then the store (closing folds the WAL in).
    void Quit() {
        engine.reset();
        game = nullptr;
        SecurityPrefs::Uninstall();
        db.reset();
    }

    // What a new start would read if the game stopped now, killed: a copy of
    // the database and its WAL as they are on disk, opened afresh (SQLite
    // recovers the WAL from the file alone), after its integrity check.
    Entries ReadAfresh() {
        Entries entries;
        OpenAfresh([&](SqlitePreferenceStore& reopened) {
            SecurityPrefs::Uninstall();
            SecurityPrefs::Install(reopened, testing::kTestSecrets);
            for (const char* key : kKeys) entries[key] = SecurityPrefs::GetString(key, "");
            entries["(any entry)"] = reopened.HasEntries() ? "yes" : "";
            SecurityPrefs::Uninstall();
        });
        if (db) SecurityPrefs::Install(*db, testing::kTestSecrets);
        return entries;
    }

    // The copy a new start would read, opened on the default VFS.
    void OpenAfresh(const std::function<void(SqlitePreferenceStore&)>& read) {
        const fs::path copyDir = dir / "afresh";
        fs::remove_all(copyDir);
        fs::create_directory(copyDir);
        const fs::path copy = copyDir / SqlitePreferenceStore::kFileName;
        for (const char* suffix : {"", "-wal"}) {
            const fs::path from = StorePath().string() + suffix;
            if (fs::exists(from)) fs::copy_file(from, copy.string() + suffix);
        }
        EXPECT_EQ(IntegrityCheck(copy), "ok");
        {
            SqlitePreferenceStore reopened(copy);
            read(reopened);
        }
        fs::remove_all(copyDir);
    }

    static std::string IntegrityCheck(const fs::path& file) {
        if (!fs::exists(file)) return "ok";
        sqlite3* raw = nullptr;
        std::string result;
        if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &stmt, nullptr);
            while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
                result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            sqlite3_finalize(stmt);
        }
        if (result.empty()) result = sqlite3_errmsg(raw);
        sqlite3_close(raw);
        return result;
    }

    // One spin with space enough: it must be kept, and the ledger with it.
    void SpinKept(Game& g, Ledger& kept) {
        const std::int64_t before = g._credit;
        const int bet = g._bet;
        SpinToTheEnd(g);
        EXPECT_EQ(TakeStoreAlerts(g), std::vector<std::string>{}) << "space was back";
        EXPECT_EQ(g._credit, before - bet + g._win);
        kept.credit = g._credit;
        kept.spins += 1;
        kept.wins += g._win;
        kept.bets += bet;
    }

    // The ledger against the store: balance + bets - wins is where it began,
    // and "SpinCount" counts the kept spins.
    void ExpectStored(const Ledger& kept) {
        const Entries e = ReadAfresh();
        EXPECT_EQ(Number(e, "Credit", Game::CREDITS), kept.credit);
        EXPECT_EQ(Number(e, "Credit", Game::CREDITS) + kept.bets - kept.wins, Game::CREDITS);
        EXPECT_EQ(Number(e, "SpinCount", 0), kept.spins);
        EXPECT_EQ(Number(e, "WinAll", 0), kept.wins);
    }

    // The bodies of the "Progress Not Saved" alerts on screen, which are closed.
    std::vector<std::string> TakeStoreAlerts(Game& g) {
        std::vector<std::string> bodies;
        std::vector<Node*> alerts;
        for (const auto& child : g.coverView->children()) {
            if (child->name() != "Alert Popup" || child->pendingDestroy()) continue;
            const Node* panel = child->FindChild("Popup");
            const auto& labels = panel->children();
            if (labels.size() < 2 || labels[0]->text->text != "Progress Not Saved") continue;
            bodies.push_back(labels[1]->text->text);
            alerts.push_back(child.get());
        }
        for (Node* alert : alerts) engine->DestroyNow(*alert);
        return bodies;
    }

    FailingVfs vfs;  // outlives every connection on it
    fs::path dir;
    std::unique_ptr<SqlitePreferenceStore> db;
};

// ---- Every failure point of a spin and of the start-up ----

enum class Operation { Spin, FirstStart, SecondStart };

struct FailureCase {
    const char* name;
    Operation operation;
    Disk disk;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryFailurePoint : public FullDiskVfsTest,
                          public ::testing::WithParamInterface<FailureCase> {
  protected:
    // Runs the operation with `n` write-side calls let through. False when
    // it did not reach the failure (every later n would be the same).
    bool RunSpin(int n, const Disk& disk);
    bool RunStart(int n, const Disk& disk, bool onExistingStore);
};

bool EveryFailurePoint::RunSpin(int n, const Disk& disk) {
    Wipe();
    OpenStore();
    Game& g = Launch();
    EXPECT_EQ(TakeStoreAlerts(g), std::vector<std::string>{});
    Ledger kept;

    vfs.FailAfter(n, disk.code);
    const std::int64_t before = g._credit;
    const int bet = g._bet;
    ::testing::internal::CaptureStderr();
    SpinToTheEnd(g);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const bool reached = vfs.failures() > 0;
    const std::vector<std::string> alerts = TakeStoreAlerts(g);

    if (alerts.empty()) {
        // Kept: the failure, if any, came after the settlement's commit or
        // in its sync, and the store found the commit in the file.
        EXPECT_EQ(g._credit, before - bet + g._win);
        kept = {g._credit, 1, g._win, bet};
    } else {
        EXPECT_EQ(alerts, std::vector<std::string>{disk.said});
        EXPECT_TRUE(reached);
        EXPECT_EQ(g._credit, before) << "an unkept spin is undone";
        EXPECT_EQ(g.creditNumber->_current, before);
        EXPECT_NE(err.find("not kept"), std::string::npos) << err;
    }
    EXPECT_FALSE(g.isSpinning);
    // Nothing on screen that a fresh start would not read.
    ExpectStored(kept);
    EXPECT_EQ(Number(ReadAfresh(), "Credit", Game::CREDITS), g._credit);

    vfs.SpaceIsBack();
    SpinKept(g, kept);
    ExpectStored(kept);
    Quit();
    ExpectStored(kept);
    EXPECT_EQ(IntegrityCheck(StorePath()), "ok");
    return reached;
}

bool EveryFailurePoint::RunStart(int n, const Disk& disk, bool onExistingStore) {
    Wipe();
    Ledger kept;
    if (onExistingStore) {
        OpenStore();
        SpinKept(Launch(), kept);
        Quit();
    }
    const Entries before = ReadAfresh();
    const std::int64_t opens = Number(before, "OpenCount", 0);

    vfs.FailAfter(n, disk.code);
    ::testing::internal::CaptureStderr();
    Game* g = nullptr;
    // The store reads the file as it is, whatever the disk refuses.
    EXPECT_NO_THROW(OpenStore()) << "a start-up write that fails stops nothing";
    if (db) {
        EXPECT_NO_THROW(g = &Launch()) << "a start-up write that fails stops nothing";
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const bool reached = vfs.failures() > 0;
    const Entries afterwards = ReadAfresh();

    if (g != nullptr) {
        const std::vector<std::string> alerts = TakeStoreAlerts(*g);
        // Said once when not kept; a commit whose sync failed may be kept
        // after all (the store looks), and then there is nothing to say.
        if (!alerts.empty()) {
            EXPECT_TRUE(reached);
            EXPECT_EQ(alerts, std::vector<std::string>{disk.said});
        }
        // The start reads what is stored, and writes its part all or none.
        EXPECT_EQ(g->_credit, kept.credit);
        EXPECT_EQ(Number(afterwards, "Credit", Game::CREDITS), kept.credit);
        EXPECT_EQ(Number(afterwards, "SpinCount", 0), kept.spins);
        EXPECT_EQ(Number(afterwards, "OpenCount", 0), alerts.empty() ? opens + 1 : opens);
        if (alerts.empty() || onExistingStore) {
            // The deadlines on screen are the stored ones: nothing drifts.
            EXPECT_EQ(afterwards.at("hourly"), text::FormatDateTime(g->hourly));
            EXPECT_EQ(afterwards.at("daily"), text::FormatDateTime(g->daily));
            EXPECT_EQ(afterwards.at("video"), text::FormatDateTime(g->video));
        } else {
            // A first start that kept nothing left nothing: the next one is a
            // first start again, not a store "written with other keys".
            EXPECT_EQ(afterwards.at("(any entry)"), "") << err;
        }

        // Space is back: the same run's next spin is kept.
        vfs.SpaceIsBack();
        SpinKept(*g, kept);
        ExpectStored(kept);
    }
    Quit();

    // The next start, with space: it reads everything kept, says nothing.
    vfs.SpaceIsBack();
    const std::int64_t opensNow = Number(ReadAfresh(), "OpenCount", 0);
    ::testing::internal::CaptureStderr();
    OpenStore();
    Game& next = Launch();
    const std::string nextErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TakeStoreAlerts(next), std::vector<std::string>{});
    EXPECT_EQ(nextErr.find("other keys"), std::string::npos) << nextErr;
    EXPECT_EQ(next._credit, kept.credit);
    SpinKept(next, kept);
    ExpectStored(kept);
    EXPECT_EQ(Number(ReadAfresh(), "OpenCount", 0), opensNow + 1);
    Quit();
    EXPECT_EQ(IntegrityCheck(StorePath()), "ok");
    return reached;
}

TEST_P(EveryFailurePoint, KeepsTheGameAndItsStoreInStep) {
    const FailureCase& c = GetParam();
    int n = 0;
    for (;; ++n) {
        ASSERT_LT(n, kMaxFailurePoints) << "the operation never got past the failures";
        SCOPED_TRACE(std::string(c.name) + ", failing after " + std::to_string(n) +
                     " write-side calls");
        bool reached = false;
        switch (c.operation) {
            case Operation::Spin:
                reached = RunSpin(n, c.disk);
                break;
            case Operation::FirstStart:
                reached = RunStart(n, c.disk, false);
                break;
            case Operation::SecondStart:
                reached = RunStart(n, c.disk, true);
                break;
        }
        if (HasFatalFailure() || !reached) break;
    }
    // At least one failure point, or the operation wrote nothing at all.
    EXPECT_GT(n, 0);
    RecordProperty("failure_points", n);
}

INSTANTIATE_TEST_SUITE_P(
    FullDiskVfs, EveryFailurePoint,
    ::testing::Values(FailureCase{"spin_full", Operation::Spin, kFullDisk},
                      FailureCase{"spin_ioerr", Operation::Spin, kBrokenDisk},
                      FailureCase{"first_start_full", Operation::FirstStart, kFullDisk},
                      FailureCase{"first_start_ioerr", Operation::FirstStart, kBrokenDisk},
                      FailureCase{"second_start_full", Operation::SecondStart, kFullDisk},
                      FailureCase{"second_start_ioerr", Operation::SecondStart, kBrokenDisk}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The store itself: a call that failed kept nothing, one that returned all ----

// A commit can fail after its WAL frames reached the file (its sync failed):
// the next start would still read it. The store looks, and answers as the
// file holds it, so its caller never believes the wrong one.
TEST_F(FullDiskVfsTest, AFailedStoreCallKeptNothingAndOneThatReturnedKeptAll) {
    using Names = std::map<std::string, std::string>;
    const Names before{{"a", "1"}, {"b", "2"}};
    struct Call {
        const char* name;
        std::function<void(SqlitePreferenceStore&)> run;
        Names after;
    };
    const Call calls[] = {
        {"set", [](SqlitePreferenceStore& s) { s.Set("a", "10"); }, {{"a", "10"}, {"b", "2"}}},
        {"new entry",
         [](SqlitePreferenceStore& s) { s.Set("c", "3"); },
         {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"delete", [](SqlitePreferenceStore& s) { s.Delete("a"); }, {{"b", "2"}}},
        {"delete all", [](SqlitePreferenceStore& s) { s.DeleteAll(); }, {}},
        {"batch",
         [](SqlitePreferenceStore& s) {
             s.BeginBatch();
             try {
                 s.Set("a", "10");
                 s.Delete("b");
                 s.Set("c", "3");
                 s.CommitBatch();
             } catch (...) {
                 s.AbortBatch();
                 throw;
             }
         },
         {{"a", "10"}, {"c", "3"}}},
    };
    const auto read = [](const SqlitePreferenceStore& s) {
        Names names;
        for (const char* name : {"a", "b", "c", "d"}) {
            if (std::string value = s.Get(name); !value.empty()) names[name] = value;
        }
        return names;
    };

    for (const Call& call : calls) {
        for (int n = 0;; ++n) {
            ASSERT_LT(n, kMaxFailurePoints);
            SCOPED_TRACE(std::string(call.name) + ", failing after " + std::to_string(n));
            Wipe();
            db = std::make_unique<SqlitePreferenceStore>(
                StorePath(), SqlitePreferenceStore::Options{FailingVfs::kName});
            for (const auto& [name, value] : before) db->Set(name, value);

            vfs.FailAfter(n, SQLITE_FULL);
            bool threw = false;
            try {
                call.run(*db);
            } catch (const std::runtime_error& e) {
                threw = true;
                EXPECT_NE(std::string(e.what()).find("disk is full"), std::string::npos)
                    << e.what();
            }
            const bool reached = vfs.failures() > 0;
            const Names expected = threw ? before : call.after;
            EXPECT_EQ(read(*db), expected) << "the store's own answer";
            OpenAfresh([&](SqlitePreferenceStore& s) {
                EXPECT_EQ(read(s), expected) << "what the next start reads";
            });

            // Space again: the store goes on on the same connection.
            vfs.SpaceIsBack();
            db->Set("d", "4");
            Names withD = expected;
            withD["d"] = "4";
            OpenAfresh([&](SqlitePreferenceStore& s) { EXPECT_EQ(read(s), withD); });
            db.reset();
            EXPECT_EQ(IntegrityCheck(StorePath()), "ok");
            if (HasFatalFailure() || !reached) break;
        }
    }
}

// ---- Every other write the player can cause, on a full disk ----

// Each write either leaves memory as the store has it, or stands in memory
// for this run only; either way the player is told, once: the alert, or one
// line on standard error for what keeps no progress. Nothing escapes the
// frame (an exception there would end the game).
// A failed commit opens the file again to see what it holds; that reopen
// never moves a file aside or makes a new one under the running game: here
// the file is gone, and the store says so instead of going on in an empty one.
TEST_F(FullDiskVfsTest, AReopenDuringPlayNeverMakesANewStore) {
    Wipe();
    db = std::make_unique<SqlitePreferenceStore>(
        StorePath(), SqlitePreferenceStore::Options{FailingVfs::kName});
    db->Set("a", "1");
    fs::remove(StorePath());
    vfs.FailAfter(0, SQLITE_FULL);
    EXPECT_THROW(db->Set("a", "2"), std::runtime_error);
    vfs.SpaceIsBack();
    EXPECT_THROW(db->Set("b", "3"), std::runtime_error) << "no store to write to";
    EXPECT_FALSE(fs::exists(StorePath())) << "no new, empty store made during play";
    db.reset();
}

TEST_F(FullDiskVfsTest, EveryOtherWriteOnAFullDiskIsUndoneOrSaid) {
    testing::ScriptedGames scriptedGames;
    games = &scriptedGames;
    std::unique_ptr<PointerInput> input;
    const auto click = [&](std::string_view name) {
        ASSERT_TRUE(ClickNamed(engine->root(), *input, name)) << name;
    };
    const auto finishSpin = [&](Game& g) {
        for (int i = 0; i < 60 * 30 && g.isSpinning; ++i) engine->RunFrame(kFrame);
    };

    struct Row {
        const char* name;
        std::function<void(Game&)> setUp;  // with space
        std::function<void(Game&)> act;
        bool alert;               // told by the alert, else on standard error
        bool memoryFollowsStore;  // not kept: memory keeps what the store has
        // The store holds the row's value as memory has it.
        std::function<bool(Game&, const Entries&)> inStep;
    };
    const Row rows[] = {
        {"sound switch", [&](Game& g) { g.ShowInfo(); }, [&](Game&) { click("Sound"); }, true,
         false,
         [](Game& g, const Entries& e) {
             return (e.at("isSound").empty() ? "True" : e.at("isSound")) ==
                    text::FormatBool(g.isSound);
         }},
        {"bet one", nullptr, [](Game& g) { g.OnBetOne(); }, true, true,
         [](Game& g, const Entries& e) { return Number(e, "Bet", 2) == g._bet; }},
        {"max bet", [](Game& g) { g.OnBetOne(); },
         [&](Game& g) {
             g.OnMaxBet();
             finishSpin(g);
         },
         true, true, [](Game& g, const Entries& e) { return Number(e, "Bet", 2) == g._bet; }},
        {"hourly bonus",
         [&](Game& g) {
             clock.Advance(std::chrono::hours{2});
             g.ShowFreeCredits();
         },
         [&](Game&) { click("Hourly Button"); }, true, true,
         [](Game& g, const Entries& e) {
             return e.at("hourly") == text::FormatDateTime(g.hourly);
         }},
        {"review: rate now", nullptr,
         [&](Game& g) {
             g.ShowReviewAlert(true);
             click("Ok Button");
         },
         false, false,
         [](Game& g, const Entries& e) { return (e.at("isReview1.2.1") == "True") == g.isReview; }},
        {"foreground stamp", nullptr, [](Game& g) { g.OnApplicationPause(false); }, false, false,
         [&](Game&, const Entries& e) {
             return e.at("banner") == text::FormatDateTime(clock.UtcNow());
         }},
        {"signed in", nullptr,
         [&](Game& g) {
             g.SignInSilently();
             scriptedGames.Answer(SignInStatus::Success);
         },
         false, false, [](Game&, const Entries& e) { return e.at("Authenticated") == "True"; }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wipe();
        OpenStore();
        Game& g = Launch();
        scriptedGames.pending.clear();  // the start's sign-in: unanswered
        input = std::make_unique<PointerInput>(engine->root());
        if (row.setUp) row.setUp(g);
        ASSERT_EQ(TakeStoreAlerts(g), std::vector<std::string>{});

        vfs.FailAfter(0, SQLITE_FULL);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(row.act(g));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(TakeStoreAlerts(g), row.alert ? std::vector<std::string>{kFullDisk.said}
                                                : std::vector<std::string>{});
        std::size_t said = 0;
        for (std::size_t at = err.find("not kept"); at != std::string::npos;
             at = err.find("not kept", at + 1)) {
            ++said;
        }
        EXPECT_EQ(said, 1u) << err;
        Entries stored = ReadAfresh();
        EXPECT_EQ(row.inStep(g, stored), row.memoryFollowsStore);
        EXPECT_EQ(Number(stored, "Credit", Game::CREDITS), g._credit);

        // Space again: the same action is kept, and nothing more is said.
        vfs.SpaceIsBack();
        ::testing::internal::CaptureStderr();
        row.act(g);
        const std::string later = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(TakeStoreAlerts(g), std::vector<std::string>{});
        EXPECT_EQ(later.find("not kept"), std::string::npos) << later;
        stored = ReadAfresh();
        EXPECT_TRUE(row.inStep(g, stored));
        EXPECT_EQ(Number(stored, "Credit", Game::CREDITS), g._credit);
        input.reset();
    }
    Quit();  // before the games service goes
}

// A rewarded video whose credits the disk could not keep pays nothing, now or
// later: memory keeps what the store has, the offer stays on, and the next
// write that is kept stores no trace of it.
TEST_F(FullDiskVfsTest, AnUnkeptVideoLeavesNoCreditsForALaterWrite) {
    testing::ScriptedAds sdk;
    AdsScript primary(sdk, {"banner", "interstitial", "rewarded", {}, {}});
    Wipe();
    OpenStore();
    Game& g = Launch();
    g._ads = &primary;
    PointerInput input(engine->root());
    const auto click = [&](std::string_view name) {
        ASSERT_TRUE(ClickNamed(engine->root(), input, name)) << name;
    };
    clock.Advance(std::chrono::hours{2});
    g.ShowFreeCredits();
    const UtcTime videoBefore = g.video;
    auto ad = sdk.LoadRewardedNow(sdk.rewardedLoads.size() - 1);
    click("Video Button");
    ASSERT_TRUE(ad->shown);

    vfs.FailAfter(0, SQLITE_FULL);
    ::testing::internal::CaptureStderr();
    testing::ScriptedAds::Reward(ad);
    testing::ScriptedAds::Closed(ad);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TakeStoreAlerts(g), std::vector<std::string>{kFullDisk.said})
        << "and no \"Earned Credits\"";
    Entries stored = ReadAfresh();
    EXPECT_EQ(g._credit, Game::CREDITS);
    EXPECT_EQ(Number(stored, "Credit", Game::CREDITS), g._credit);
    EXPECT_EQ(g.video, videoBefore);
    EXPECT_EQ(stored.at("video"), text::FormatDateTime(g.video));
    EXPECT_FALSE(g.isAdWatched) << "closing still goes through the interstitial";
    EXPECT_TRUE(g.isVideo);

    // Space again: the hourly bonus is kept, with the balance the player saw.
    vfs.SpaceIsBack();
    click("Hourly Button");
    EXPECT_EQ(TakeStoreAlerts(g), std::vector<std::string>{});
    stored = ReadAfresh();
    EXPECT_EQ(Number(stored, "Credit", Game::CREDITS), Game::CREDITS + Game::HOURLY_REWARD);
    EXPECT_EQ(g._credit, Game::CREDITS + Game::HOURLY_REWARD);
    Quit();
}

}  // namespace
}  // namespace vornel
