// A player's way out of an empty balance, through the game binary: the spin
// opens the free credits, the demo rewarded video pays 30 at COLLECT, the
// next spin goes; and an hour later the hourly bonus pays 75 and sets its
// reminder.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

using nlohmann::json;

class FreeCreditsProgram : public testing::ScratchDirTest {
  protected:
    FreeCreditsProgram() : ScratchDirTest("vornel-free-") {}

    // The stored balance of a returning player, written as the game would.
    void StoreBalance(std::int64_t credit) {
        const auto data = dir / "data";
        std::filesystem::create_directories(data);
        SqlitePreferenceStore store(data / SqlitePreferenceStore::kFileName);
        SecurityPrefs::Install(store, LoadOrCreateSecrets(Settings{}, data));
        SecurityPrefs::SetLong("Credit", credit);
        SecurityPrefs::SetInt("OpenCount", 1);
        SecurityPrefs::Uninstall();
    }
    json Run(const std::string& now, const std::string& args) const {
        return testing::ExecuteWithDump(
            std::string(VORNEL_SLOTS_PATH) + " --headless --seed 3 --data-dir '" +
                (dir / "data").string() + "' --now " + now +
                " --set notifications.permission=allowed --set ads.consent_geography=not_eea"
                " --set ads.video_seconds=2 --set ads.interstitial_fill=0 " + args,
            dir / "dump.json");
    }
    static std::string TextAt(const json& d, const std::string& path) {
        const json* n = testing::DumpedNode(d, path);
        return n != nullptr && (*n)["text"].is_string() ? (*n)["text"].get<std::string>() : "";
    }
    static bool Logged(const json& d, const std::string& call) {
        for (const json& s : d["services"]) {
            if (s == call) return true;
        }
        return false;
    }
};

TEST_F(FreeCreditsProgram, FromAnEmptyBalanceTheVideoPaysAndTheGameGoesOn) {
    const std::string popup = "CoverView/Free Credits Popup/Popup";
    const std::string counter = "GameView/Game BG/Machine/Dashboard/Credits/Credit Number";
    const std::string video =
        "--press 'Spin Button@30' --press 'Video Button@80' --press 'Close Ad@300'";

    // The refused spin opens the popup; the video plays to its end and is closed.
    StoreBalance(0);
    json d = Run("2026-12-23T10:00:00Z", "--frames 310 " + video);
    EXPECT_TRUE(Logged(d, "ShowFreeCredits"));
    EXPECT_EQ(d["state"]["_credit"], 30) << "paid when the video ended";
    EXPECT_EQ(TextAt(d, "CoverView/Alert Popup/Popup/Ok Button/Ok Label"), "COLLECT");
    EXPECT_EQ(TextAt(d, counter), "0") << "the counters wait for COLLECT";
    EXPECT_EQ(TextAt(d, popup + "/Credit/Credit Number"), "0");
    EXPECT_EQ(TextAt(d, popup + "/Video Button/Video Label").rfind("Next Video in 00:5", 0), 0u);

    // The same game again, on: COLLECT shows 30 on both counters.
    std::filesystem::remove_all(dir / "data");
    StoreBalance(0);
    d = Run("2026-12-23T10:00:00Z", "--frames 430 " + video + " --press 'Ok Button@320'");
    EXPECT_EQ(TextAt(d, counter), "30");
    EXPECT_EQ(TextAt(d, popup + "/Credit/Credit Number"), "30");

    // And on: the popup closes (no interstitial after a video) and the next spin goes.
    std::filesystem::remove_all(dir / "data");
    StoreBalance(0);
    d = Run("2026-12-23T10:00:00Z", "--frames 520 " + video +
                                        " --press 'Ok Button@320' --press 'Close Button@440' "
                                        "--press 'Spin Button@480'");
    EXPECT_FALSE(testing::DumpedNode(d, "CoverView/Free Credits Popup"));
    EXPECT_FALSE(d["state"]["isFreeView"].get<bool>());
    EXPECT_EQ(d["state"]["_credit"], 28) << "30 collected, a spin of 2 paid";
    EXPECT_TRUE(d["state"]["isSpinning"].get<bool>());
}

TEST_F(FreeCreditsProgram, AnHourLaterTheHourlyBonusPaysAndSetsItsReminder) {
    StoreBalance(100);
    Run("2026-12-23T10:00:00Z", "--frames 2");  // the deadlines of a first start
    const json d = Run("2026-12-23T11:00:00Z",
                       "--frames 90 --press 'Free Credits Button@30' --press 'Hourly Button@60'");
    EXPECT_EQ(d["state"]["_credit"], 175);
    bool reminder = false;
    for (const json& n : d["notifications"]) {
        if (n["id"] != 101) continue;
        reminder = true;
        // About 3600 s after the press, a second into a clock that moves with the frames.
        const std::string fire = n["fire_utc"];
        EXPECT_TRUE(fire >= "2026-12-23T11:59:55Z" && fire <= "2026-12-23T12:00:05Z") << fire;
    }
    EXPECT_TRUE(reminder);
}

}  // namespace
}  // namespace vornel
