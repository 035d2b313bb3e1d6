// The online services as a player meets them, through the game binary: the
// LEADERS button with its sign-in dialog, the silent sign-in of the next
// start, and the [games] settings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/RunProgram.h"

namespace vornel {
namespace {

using nlohmann::json;
using testing::Execute;

class OnlineProgram : public testing::ScratchDirTest {
  protected:
    OnlineProgram() : ScratchDirTest("vornel-online-") {}
    json Run(const std::string& args) const {
        return testing::ExecuteWithDump(
            std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" + (dir / "data").string() +
                "' --set notifications.permission=allowed --set ads.consent_geography=not_eea " +
                args,
            dir / "dump.json");
    }
    static bool Has(const json& d, const std::string& path) {
        return testing::DumpedNode(d, path) != nullptr;
    }
};

TEST_F(OnlineProgram, LeadersSignsInThroughTheDialogAndTheNextStartSignsInSilently) {
    json d = Run("--frames 60 --press 'Leaderboard Button@10'");
    EXPECT_TRUE(Has(d, "System Overlay/Sign In Dialog/Sign In Panel/Player Name"));
    EXPECT_FALSE(d["games"]["signed_in"].get<bool>());

    d = Run("--frames 100 --press 'Leaderboard Button@10' --type ' Ann @40' --press 'Sign In@45'");
    EXPECT_FALSE(Has(d, "System Overlay/Sign In Dialog"));
    EXPECT_TRUE(Has(d, "System Overlay/Leaderboard/App Bar/Close"));
    EXPECT_EQ(d["games"]["player"], "Ann");

    // Silent sign-in at start-up, and the stored total sent to the board.
    d = Run("--frames 60");
    EXPECT_TRUE(d["games"]["signed_in"].get<bool>());
    EXPECT_EQ(d["games"]["leaderboard"], json::parse(R"([{"name":"Ann","rank":1,"score":0}])"));
    d = Run("--frames 60 --press 'Leaderboard Button@30'");
    EXPECT_TRUE(Has(d, "System Overlay/Leaderboard/Player Row"));
}

TEST_F(OnlineProgram, AForcedSignInFailureOpensNothing) {
    const json d =
        Run("--frames 90 --set games.sign_in_result=network_error --press 'Leaderboard Button@10'");
    EXPECT_FALSE(Has(d, "System Overlay/Sign In Dialog"));
    EXPECT_FALSE(Has(d, "System Overlay/Leaderboard"));
    EXPECT_FALSE(d["games"]["signed_in"].get<bool>());

    const auto bad = Execute(std::string(VORNEL_SLOTS_PATH) + " --set games.latency=soon");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("games.latency"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace vornel
