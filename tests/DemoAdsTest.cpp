// The demo ad network as a player meets it, through the game binary: the
// consent form and its kept answer, the banner, an interstitial and rewarded
// videos from both networks with their buttons, and the [ads] settings.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/AdsScript.h"
#include "ads/RewardedAdsScript.h"
#include "ads/VideoAdsScript.h"
#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Execute;
using testing::Result;

class DemoAds : public testing::ScratchDirTest {
  protected:
    DemoAds() : ScratchDirTest("vornel-ads-") {}
    // Runs within one test share the data directory, so what one run stores is there for the next.
    // A test that needs a first start again has to remove that directory itself.
    json Run(const std::string& args) const {
        return testing::ExecuteWithDump(std::string(VORNEL_SLOTS_PATH) +
                                            " --headless --data-dir '" + (dir / "data").string() +
                                            "' --set notifications.permission=allowed " + args,
                                        dir / "dump.json");
    }
    static bool Has(const json& d, const std::string& path) {
        return testing::DumpedNode(d, path) != nullptr;
    }
    // Entries are compared whole, so "Rewarded earned" does not match an entry that reads
    // "Rewarded not earned".
    static bool Logged(const json& d, const std::string& call) {
        for (const json& s : d["services"]) {
            if (s == call) return true;
        }
        return false;
    }
};

TEST_F(DemoAds, TheConsentFormIsAskedOnceAndItsAnswerKept) {
    json d = Run("--frames 90");
    EXPECT_TRUE(Has(d, "System Overlay/Consent Form")) << "the first start asks";
    EXPECT_EQ(d["ads"]["consent_status"], "required");
    EXPECT_EQ(d["ads"]["banner"], "loaded") << "the ads did not wait for the answer";

    // The press comes at frame 90, by which time the run above has shown the form to be up. The
    // ten frames left let the answer take effect before the dump.
    d = Run("--frames 100 --press 'Do Not Consent@90'");
    EXPECT_FALSE(Has(d, "System Overlay/Consent Form"));
    EXPECT_EQ(d["ads"]["consent_status"], "obtained");
    EXPECT_TRUE(fs::exists(dir / "data" / "ads.sqlite3"));

    // No press is given here, so the missing form and the "obtained" status can only come from
    // what the second run left in the data directory.
    d = Run("--frames 120");
    EXPECT_FALSE(Has(d, "System Overlay/Consent Form")) << "answered before: not asked again";
    EXPECT_EQ(d["ads"]["consent_status"], "obtained");
    EXPECT_TRUE(d["ads"]["consent_form_available"].get<bool>());
}

TEST_F(DemoAds, TheBannerSitsInTheReservedBandUnderEveryOtherScreen) {
    const json d = Run("--frames 90 --set ads.consent_geography=not_eea");
    EXPECT_EQ(d["ads"]["banner"], "loaded");
    // A dp is 1/160 inch, so the height is 90 * 96 / 160 = 54 pixels.
    EXPECT_EQ(d["ads"]["banner_height_px"], 54.0);  // 90 dp at 96 dpi
    std::vector<int> banner, spin;
    int bannerIndex = -1, index = 0;
    for (const json& n : d["nodes"]) {
        // The banner is matched by its full path but the spin button by name alone. Moving the
        // banner to another parent leaves the vector empty and stops the test at the size check
        // below.
        if (n["path"] == "System Overlay/Banner Layer/Banner Ad") {
            banner = n["rect"].get<std::vector<int>>();
            bannerIndex = index;
        }
        if (n["name"] == "Spin Button") spin = n["rect"].get<std::vector<int>>();
        ++index;
    }
    ASSERT_EQ(banner.size(), 4u);
    ASSERT_EQ(spin.size(), 4u);
    // A rect is x, y, width, height with y growing downwards, so y plus height is the bottom edge.
    // The next check compares the button's bottom edge with the banner's top edge in the same way.
    EXPECT_EQ(banner[1] + banner[3], 960) << "at the bottom of the window";
    EXPECT_LE(spin[1] + spin[3], banner[1]) << "the machine is never covered";
    EXPECT_GT(bannerIndex, 0);
    EXPECT_EQ(d["ads"]["second_network_video_loaded"], true);
}

TEST_F(DemoAds, AnInterstitialClosesOnlyAfterItsCountdown) {
    const std::string base = "--set ads.consent_geography=not_eea --gallery interstitial ";
    json d = Run(base + "--frames 100");
    EXPECT_TRUE(Has(d, "System Overlay/Interstitial Ad"));
    EXPECT_EQ(d["ads"]["interstitial"], "showing");
    // Before the countdown ends there is no "Close Ad" to press: the press
    // finds nothing (and says so, with status 1) and the ad stays.
    const Result early = Execute(std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" +
                                 (dir / "data").string() +
                                 "' --set notifications.permission=allowed " + base +
                                 "--frames 100 --press 'Close Ad@90' --dump '" +
                                 (dir / "early.json").string() + "'");
    // This run goes through Execute because the exit status and the output are under test, and Run
    // returns only the dump. The dump is still written despite status 1, so it is parsed by hand
    // below.
    EXPECT_EQ(early.exitCode, 1) << early.out;
    EXPECT_NE(early.out.find("Close Ad@90"), std::string::npos) << early.out;
    std::ifstream earlyDump(dir / "early.json");
    EXPECT_TRUE(Has(json::parse(earlyDump), "System Overlay/Interstitial Ad"));
    // The same "Close Ad" press that found nothing at frame 90 works at 420, so the countdown has
    // to end between the two. The 80 frames after it give the next interstitial time to load.
    d = Run(base + "--frames 500 --press 'Learn More@80' --press 'Close Ad@420'");
    EXPECT_FALSE(Has(d, "System Overlay/Interstitial Ad"));
    EXPECT_TRUE(Logged(d, "Interstitial over"));
    // The whole array is compared, so a second opened link would fail here as well as a wrong one.
    EXPECT_EQ(d["links_opened"], json::array({"market://search?q=pub:Dorvik"}));
    EXPECT_EQ(d["ads"]["interstitial"], "loaded") << "the next one is ready";
    // Without a primary interstitial, the second network's video stands in.
    d = Run(base + "--frames 100 --set ads.interstitial_fill=0");
    EXPECT_TRUE(Has(d, "System Overlay/Video Ad"));
}

TEST_F(DemoAds, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        const char* args;
        const char* logged;  // none: no answer at all
    };
    // Both networks are closed early at frame 200 and late at frame 1050. They differ in the early
    // case: the primary logs neither answer, while the second network reports "Rewarded not
    // earned". Setting rewarded_fill to 0 is what selects the second one.
    for (const Case& c : {
             Case{"primary, closed early", "--frames 300 --press 'Close Ad@200'", nullptr},
             Case{"primary, to the end", "--frames 1100 --press 'Close Ad@1050'",
                  "Rewarded earned"},
             Case{"second, closed early",
                  "--frames 300 --set ads.rewarded_fill=0 --press 'Close Ad@200'",
                  "Rewarded not earned"},
             Case{"second, to the end",
                  "--frames 1100 --set ads.rewarded_fill=0 --press 'Close Ad@1050'",
                  "Rewarded earned"},
         }) {
        // Each case begins from an empty data directory, so nothing stored by the case before can
        // affect it.
        fs::remove_all(dir / "data");
        const json d =
            Run(std::string("--set ads.consent_geography=not_eea --gallery rewarded ") + c.args);
        // Both answers are checked in each case, so a null expectation means that neither may
        // appear. The null test must come first, as a std::string cannot be built from a null
        // pointer.
        EXPECT_EQ(Logged(d, "Rewarded earned"),
                  c.logged && std::string(c.logged) == "Rewarded earned")
            << c.what;
        EXPECT_EQ(Logged(d, "Rewarded not earned"),
                  c.logged && std::string(c.logged) == "Rewarded not earned")
            << c.what;
    }
}

TEST_F(DemoAds, BadSettingsAreNamedAtStartUp) {
    std::ofstream(dir / "ads.ini") << "[ads]\nbanner_fill = 2\n";
    const Result file =
        Execute(std::string(VORNEL_SLOTS_PATH) + " --headless --frames 1 --data-dir '" +
                (dir / "data").string() + "' --settings '" + (dir / "ads.ini").string() + "'");
    // A bad value in a settings file ends with status 1, whereas a bad --set on the command line,
    // tried below, ends with 2.
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_NE(file.out.find("ads.banner_fill"), std::string::npos) << file.out;
    for (const char* bad : {"ads.latency=-1", "ads.banner_unit_id=", "ads.video_seconds=0",
                            "ads.show_failure=x", "ads.nope=1"}) {
        const Result run =
            Execute(std::string(VORNEL_SLOTS_PATH) + " --headless --frames 1 --set " + bad);
        EXPECT_EQ(run.exitCode, 2) << bad;
        // The output must name the setting, which is the part before the equals sign:
        // "ads.latency=-1" is looked up as "ads.latency".
        EXPECT_NE(run.out.find(std::string(bad).substr(0, std::string(bad).find('='))),
                  std::string::npos)
            << bad << "\n"
            << run.out;
    }
}

// A popup's controller goes while its loads and a show are under way on the
// real demo network: nothing reaches it afterwards (ASan watches).
TEST(DemoAdsInProcess, ARewardedControllerThatHasGoneHearsNothing) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    // Ids are reused, so a leftover directory is removed first.
    const fs::path data =
        fs::temp_directory_path() / ("vornel-ads-life-" + std::to_string(::getpid()));
    fs::remove_all(data);
    {
        // The inner block destroys the app before its data directory is deleted at the end of the
        // test.
        CommandLine options;
        options.dataDir = data;
        options.headless = true;
        options.seed = 5;
        options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                        "ads.rewarded_fill=0"};
        GameApp app(options);
        app.RunFrames(2);
        Game& game = app.game();
        int answers = 0;
        // Each round removes the controller at a different moment: round 0 while the ad is
        // loading, round 1 just after the show begins, and round 2 likewise but with enough frames
        // afterwards for the video to finish.
        for (int round = 0; round < 3; ++round) {
            Node& holder = game.coverView->AddChild(std::make_unique<Node>("Video Button"));
            // The script belongs to the holder node and goes with it, while the sdk and the
            // network it was given live on in the game and may still have calls under way.
            auto& rewarded = holder.AddBehaviour<RewardedAdsScript>(
                game._ads->sdk(), game._videoAds->network(), game._ads->ids().rewardedUnitId);
            rewarded.LoadAd();
            if (round > 0) {
                // Waits for at most 120 frames, so a load that never finishes fails the assertion
                // below instead of hanging the test.
                for (int i = 0; i < 120 && !rewarded.IsLoaded(); ++i) app.RunFrames(1);
                ASSERT_TRUE(rewarded.IsLoaded());
                rewarded.ShowAd([&answers](bool) { ++answers; });
                app.RunFrames(2);  // the video is on screen
            }
            // Destroy takes effect at the end of a frame, so the node is really gone only once the
            // RunFrames call below has run.
            app.engine().Destroy(holder);
            app.RunFrames(round == 2 ? 1200 : 60);  // round 2: the video runs to its end
        }
        EXPECT_EQ(answers, 0);
    }
    fs::remove_all(data);
}

}  // namespace
}  // namespace vornel
