// The online services as a player meets them, through the game binary: the
// LEADERS button with its sign-in dialog, the silent sign-in of the next
// start, the [games] settings, and the cross-promotion from our promo-server.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/CurlHttpClient.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

using nlohmann::json;
using testing::Execute;

// Each test starts the real game binary without a window, scripts its input by frame number, and
// reads the JSON dump written at the end. The runs of one test share a data directory, so what one
// start stores, such as a sign-in, is there for the next, and their order matters. The promotion
// test also starts a local HTTPS server and asks it for its request counts, which shows what the
// game fetched and what it took from its cache.
class OnlineProgram : public testing::ScratchDirTest {
  protected:
    OnlineProgram() : ScratchDirTest("vornel-online-") {}
    // The notification permission and the consent region are fixed on the command line. The
    // caller's arguments come last, after these common ones.
    json Run(const std::string& args) const {
        return testing::ExecuteWithDump(
            std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" + (dir / "data").string() +
                "' --set notifications.permission=allowed --set ads.consent_geography=not_eea " +
                args,
            dir / "dump.json");
    }
    // The promotions' link opened, and the server's counts.
    static json Stats(const std::string& base, const std::string& ca) {
        // The server's certificate is not one the system knows, so the client is given the file to
        // check it against.
        HttpLimits limits;
        limits.caFile = ca;
        CurlHttpClient client(limits);
        const auto request = client.GetText(base + "/stats");
        // Waits at most 100 times 0.1 seconds, about ten seconds, so a server that does not answer
        // cannot hang the test.
        for (int i = 0; i < 100 && !request->completion->done(); ++i) {
            client.WaitForFinished(0.1);
            client.Poll();
        }
        // With exceptions turned off, a text that is not JSON yields a discarded value instead of
        // throwing here.
        return json::parse(request->text, nullptr, false);
    }
    static bool Has(const json& d, const std::string& path) {
        return testing::DumpedNode(d, path) != nullptr;
    }
};

TEST_F(OnlineProgram, LeadersSignsInThroughTheDialogAndTheNextStartSignsInSilently) {
    // This run ends with the dialog still open, so nobody is signed in yet and the next run starts
    // from the same state.
    json d = Run("--frames 60 --press 'Leaderboard Button@10'");
    EXPECT_TRUE(Has(d, "System Overlay/Sign In Dialog/Sign In Panel/Player Name"));
    EXPECT_FALSE(d["games"]["signed_in"].get<bool>());

    // The button opens the dialog at frame 10, the name is typed at 40 and confirmed at 45. The
    // typed text has a space on either side, and the player is still stored as Ann.
    d = Run("--frames 100 --press 'Leaderboard Button@10' --type ' Ann @40' --press 'Sign In@45'");
    EXPECT_FALSE(Has(d, "System Overlay/Sign In Dialog"));
    EXPECT_TRUE(Has(d, "System Overlay/Leaderboard/App Bar/Close"));
    EXPECT_EQ(d["games"]["player"], "Ann");

    // Silent sign-in at start-up, and the stored total sent to the board.
    d = Run("--frames 60");
    EXPECT_TRUE(d["games"]["signed_in"].get<bool>());
    EXPECT_EQ(d["games"]["leaderboard"], json::parse(R"([{"name":"Ann","rank":1,"score":0}])"));
    // Now signed in, the same button leads straight to the board with its rows.
    d = Run("--frames 60 --press 'Leaderboard Button@30'");
    EXPECT_TRUE(Has(d, "System Overlay/Leaderboard/Player Row"));
}

// With the result forced to a network error, the button must leave neither the dialog nor the
// board on screen.
TEST_F(OnlineProgram, AForcedSignInFailureOpensNothing) {
    const json d =
        Run("--frames 90 --set games.sign_in_result=network_error --press 'Leaderboard Button@10'");
    EXPECT_FALSE(Has(d, "System Overlay/Sign In Dialog"));
    EXPECT_FALSE(Has(d, "System Overlay/Leaderboard"));
    EXPECT_FALSE(d["games"]["signed_in"].get<bool>());

    // A latency that is not a valid value has to stop the program with a message naming the
    // setting. It is run through Execute because the exit code and the output are what count here.
    const auto bad = Execute(std::string(VORNEL_SLOTS_PATH) + " --set games.latency=soon");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.out.find("games.latency"), std::string::npos) << bad.out;
}

TEST_F(OnlineProgram, ThePromoServersPromotionShowsFromTheSecondStartAndIsCachedAfter) {
    // Port 0 lets the system choose a free port, so the real address has to be read from the line
    // the server prints.
    testing::BackgroundProgram server({PROMO_SERVER_PATH, "--port", "0", "--state-dir",
                                       (dir / "server").string(), "--picture",
                                       "promo_bingo.jpg"});
    const std::string line = server.ReadLine();
    const auto at = line.find("https://127.0.0.1:");
    const auto certAt = line.find("(certificate: ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_NE(certAt, std::string::npos) << line;
    // The address runs from https up to the next space.
    const std::string base = line.substr(at, line.find(' ', at) - at);
    // The label "(certificate: " is 14 characters long, so the path starts at certAt + 14. Taking
    // 15 off the rest of the line also drops the closing bracket.
    const std::string ca = line.substr(certAt + 14, line.size() - certAt - 15);
    // The leading assignment puts the picture cache inside the scratch directory, so the cache
    // starts out empty.
    const std::string args = "XDG_CACHE_HOME='" + (dir / "cache").string() + "' " +
                             std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" +
                             (dir / "data").string() +
                             "' --set notifications.permission=allowed --set "
                             "ads.consent_geography=not_eea --set cross_promotion.url=" +
                             base + " --set cross_promotion.ca_file=" + ca;
    auto run = [&](const std::string& more) {
        return testing::ExecuteWithDump(args + " " + more, dir / "dump.json");
    };

    json d = run("--frames 30");  // the first start asks for nothing
    EXPECT_FALSE(Has(d, "CoverView/Banner Popup"));
    EXPECT_EQ(Stats(base, ca)["cross"], 0);

    // The press comes at frame 110 of 120, which leaves the earlier frames for fetching the
    // promotion and showing its popup.
    d = run("--frames 120 --press 'Download Button@110'");
    EXPECT_EQ(Stats(base, ca)["img"]["promo_bingo.jpg"], 1);
    EXPECT_EQ(d["links_opened"], json::parse(R"(["https://vornel.example/more-games/promo_bingo"])"));
    EXPECT_FALSE(Has(d, "CoverView/Banner Popup")) << "closed by its button";
    EXPECT_NE(d["cross_promotion"]["banner"], "");
    EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "vornel-slots" / "promo_bingo.jpg"));

    d = run("--frames 60");
    EXPECT_TRUE(Has(d, "CoverView/Banner Popup/Banner/Download Button/Download"));
    const json stats = Stats(base, ca);
    // The second and third starts each asked for the promotion once, but the picture was sent only
    // in the second.
    EXPECT_EQ(stats["cross"], 2);
    EXPECT_EQ(stats["img"]["promo_bingo.jpg"], 1) << "the second showing comes from the cache";
}

}  // namespace
}  // namespace vornel
