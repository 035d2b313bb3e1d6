// The whole start on a disk that fills up just as one of the data
// directory's files first writes (its -shm, its set-up, its first entry),
// for each of the files, on a first start and on a start after a kept game:
// the game starts, reads what is stored, says the disk is full, and keeps
// nothing; with space back, the next spin and the next notification schedule
// are kept.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/ads/DemoConsentStore.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"
#include "support/FailingVfs.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::FailingVfs;

const std::string_view kFiles[] = {SqlitePreferenceStore::kFileName, DemoConsentStore::kFileName,
                                   NotificationScheduleStore::kFileName, GamesStore::kFileName};

class FullDiskStart : public testing::ScratchDirTest {
  protected:
    FullDiskStart() : ScratchDirTest("vornel-full-start-") {}

    fs::path Data() const { return dir / "data"; }

    CommandLine Options(bool presetPermission) const {
        CommandLine options;
        options.dataDir = Data();
        options.headless = true;
        options.seed = 11;
        options.sets = {"ads.consent_geography=not_eea"};
        if (presetPermission) options.sets.push_back("notifications.permission=allowed");
        return options;
    }

    static void SpinToTheEnd(GameApp& app) {
        app.game().StartSpin();
        for (int i = 0; i < 60 * 30 && app.game().isSpinning; ++i) app.RunFrames(1);
        ASSERT_FALSE(app.game().isSpinning);
    }

    // Every row of every table of the data directory's files as a start
    // after a kill would read them: the file and its WAL, copied, opened on
    // the real disk.
    std::string Dump() {
        std::string dump;
        const fs::path copies = dir / "copies";
        for (std::string_view name : kFiles) {
            fs::remove_all(copies);
            fs::create_directories(copies);
            const fs::path file = Data() / name;
            if (!fs::exists(file)) continue;
            for (const char* suffix : {"", "-wal"}) {
                const fs::path from = file.string() + suffix;
                if (fs::exists(from)) fs::copy_file(from, (copies / name).string() + suffix);
            }
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open_v2((copies / name).c_str(), &db, SQLITE_OPEN_READWRITE,
                                      vfs.base()->zName),
                      SQLITE_OK);
            std::vector<std::string> tables;
            Rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", tables);
            for (const std::string& table : tables) {
                std::vector<std::string> rows;
                Rows(db, ("SELECT * FROM \"" + table + "\"").c_str(), rows);
                std::sort(rows.begin(), rows.end());
                // An empty table keeps nothing (a set-up the disk took).
                for (const std::string& row : rows) {
                    dump += std::string(name) + " " + table + ": " + row + "\n";
                }
            }
            sqlite3_close(db);
        }
        fs::remove_all(copies);
        return dump;
    }

    static void Rows(sqlite3* db, const char* sql, std::vector<std::string>& out) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row += (c > 0 ? "|" : "") + std::string(text ? text : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
    }

    // The bodies of the "Progress Not Saved" alerts on screen, which are closed.
    static std::vector<std::string> TakeStoreAlerts(GameApp& app) {
        std::vector<std::string> bodies;
        std::vector<Node*> alerts;
        for (const auto& child : app.game().coverView->children()) {
            if (child->name() != "Alert Popup" || child->pendingDestroy()) continue;
            const auto& labels = child->FindChild("Popup")->children();
            if (labels.size() < 2 || labels[0]->text->text != "Progress Not Saved") continue;
            bodies.push_back(labels[1]->text->text);
            alerts.push_back(child.get());
        }
        for (Node* alert : alerts) app.engine().DestroyNow(*alert);
        return bodies;
    }

    FailingVfs vfs{FailingVfs::Use::AsDefault};  // the default VFS while it lives
};

TEST_F(FullDiskStart, EveryFileThatFillsTheDiskFirst) {
    for (const bool keptBefore : {false, true}) {
        for (std::string_view fillsFirst : kFiles) {
            SCOPED_TRACE(std::string(keptBefore ? "after a kept game" : "first start") +
                         ", the disk fills at " + std::string(fillsFirst));
            fs::remove_all(Data());
            vfs.SpaceIsBack();
            std::int64_t credit = Game::CREDITS;
            int spins = 0;
            if (keptBefore) {
                GameApp app(Options(/*presetPermission=*/true));
                app.RunFrames(2);
                SpinToTheEnd(app);
                credit = app.game()._credit;
                spins = 1;
            }
            const std::string before = Dump();

            vfs.FailFromFirstWriteTo(std::string(fillsFirst));
            ::testing::internal::CaptureStderr();
            std::unique_ptr<GameApp> app;
            EXPECT_NO_THROW(app = std::make_unique<GameApp>(Options(false)));
            if (app) app->RunFrames(2);
            const std::string said = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(app);
            EXPECT_GT(vfs.failures(), 0) << "the disk filled up";

            // What is stored is read, and what the start could not keep is said.
            EXPECT_EQ(app->game()._credit, credit);
            if (keptBefore) {
                EXPECT_EQ(app->notifications().permission(), PermissionStatus::Allowed);
            }
            EXPECT_EQ(TakeStoreAlerts(*app),
                      std::vector<std::string>{"Progress cannot be saved: the disk is full."})
                << said;
            EXPECT_EQ(Dump(), before) << "nothing kept";
            // Said once by each service, not once a write.
            for (const char* service : {"notifications: cannot", "not kept:"}) {
                std::size_t lines = 0;
                for (std::size_t at = said.find(service); at != std::string::npos;
                     at = said.find(service, at + 1)) {
                    ++lines;
                }
                EXPECT_LE(lines, 1u) << service << "\n" << said;
            }

            // Space again: the next spin is kept, and so is the next schedule.
            vfs.SpaceIsBack();
            SpinToTheEnd(*app);
            EXPECT_EQ(TakeStoreAlerts(*app), std::vector<std::string>{});
            credit = app->game()._credit;
            app->Pause(true);
            app.reset();

            SqlitePreferenceStore prefs(Data() / SqlitePreferenceStore::kFileName);
            SecurityPrefs::Install(prefs, LoadOrCreateSecrets(Settings{}, Data()));
            EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), spins + 1);
            EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), credit);
            SecurityPrefs::Uninstall();
            EXPECT_FALSE(NotificationScheduleStore(Data() / NotificationScheduleStore::kFileName)
                             .All()
                             .empty());
        }
    }
}

}  // namespace
}  // namespace vornel
