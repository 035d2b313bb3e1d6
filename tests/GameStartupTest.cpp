#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/PayTable.h"
#include "platform/crypto/Crypto.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Blink.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using testing::GameFixture;
using testing::kNow;
using ::testing::Not;

struct LayoutCase {
    const char* name;
    ScreenMetrics screen;
    Vec2 winSize, safeSize, safePosition;
    float bannerHeight;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class Layout : public GameFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, FitsTheDesignScreenToTheSafeArea) {
    const LayoutCase& c = GetParam();
    const Game& g = Launch(c.screen);
    constexpr float kTol = 0.01f;
    EXPECT_NEAR(g.WIN_SIZE.x, c.winSize.x, kTol);
    EXPECT_NEAR(g.WIN_SIZE.y, c.winSize.y, kTol);
    EXPECT_NEAR(g.SAFE_SIZE.x, c.safeSize.x, kTol);
    EXPECT_NEAR(g.SAFE_SIZE.y, c.safeSize.y, kTol);
    EXPECT_NEAR(g.SAFE_POSITION.x, c.safePosition.x, kTol);
    EXPECT_NEAR(g.SAFE_POSITION.y, c.safePosition.y, kTol);
    EXPECT_NEAR(g.BANNER_HEIGHT, c.bannerHeight, kTol);
    EXPECT_NEAR(engine->cameraOrthographicSize(), c.winSize.y * 0.5f, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Layout,
    ::testing::Values(
        // 0.5625 is not above 640/1136: the width decides.
        LayoutCase{"phone_420dpi",
                   ScreenMetrics::FullScreen(1080, 1920, 420),
                   {640, 1137.78f},
                   {640, 1137.78f},
                   {0, 0},
                   140.0f},
        // Low dpi: the estimate falls under 100.
        LayoutCase{"phone_160dpi",
                   ScreenMetrics::FullScreen(1080, 1920, 160),
                   {640, 1137.78f},
                   {640, 1137.78f},
                   {0, 0},
                   100.0f},
        // 15 % of the screen caps the banner.
        LayoutCase{"phone_640dpi",
                   ScreenMetrics::FullScreen(1080, 1920, 640),
                   {640, 1137.78f},
                   {640, 1137.78f},
                   {0, 0},
                   170.67f},
        // A tablet: the height decides.
        LayoutCase{"tablet",
                   ScreenMetrics::FullScreen(1536, 2048, 480),
                   {852, 1136},
                   {852, 1136},
                   {0, 0},
                   149.77f},
        // A notch: 1080 x 2280 with 80 px cut from the top and 40 from the bottom.
        LayoutCase{"notch",
                   {1080, 2280, {0, 40, 1080, 2160}, 420},
                   {640, 1351.11f},
                   {640, 1280},
                   {0, -11.85f},
                   140.0f}),
    [](const auto& info) { return std::string(info.param.name); });

class StartUp : public GameFixture {};

TEST_F(StartUp, FirstLaunchStoresTheDefaultsInTheEntryFormat) {
    const Game& g = Launch();
    EXPECT_EQ(g._credit, 300);
    EXPECT_EQ(g._bet, 2);
    EXPECT_EQ(g._spinCount, 0);
    EXPECT_EQ(g._reelIndex, (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(g.isSound);
    EXPECT_FALSE(g.isReview);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g.hourly, kNow + 10min);
    EXPECT_EQ(g.daily, kNow + 1h);
    EXPECT_EQ(g.video, kNow);

    // What a first launch writes: the three deadlines and the launch count.
    EXPECT_EQ(store.entries().size(), 4u);
    EXPECT_EQ(Stored("hourly"), "12/22/2026 11:30:10 PM");
    EXPECT_EQ(Stored("daily"), "12/23/2026 12:20:10 AM");
    EXPECT_EQ(Stored("video"), "12/22/2026 11:20:10 PM");
    EXPECT_EQ(Stored("OpenCount"), "1");
    for (const auto& [name, value] : store.entries()) {
        EXPECT_EQ(name.size(), 32u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        EXPECT_TRUE(crypto::Base64Decode(value).has_value()) << value;
    }
    EXPECT_THAT(g.serviceLog, Not(Contains("WWWBannerInfo")));
}

TEST_F(StartUp, SecondLaunchReadsBackCountsAndFetchesTheCrossPromotion) {
    Launch();
    clock.Advance(3h);
    SecurityPrefs::SetLong("Credit", 1234);
    SecurityPrefs::SetInt("Bet", 1);
    SecurityPrefs::SetString("Reel", "5|37|8");
    SecurityPrefs::SetString("isSound", "false");

    const Game& g = Launch();
    EXPECT_EQ(g._credit, 1234);
    EXPECT_EQ(g._bet, 1);
    EXPECT_EQ(g._reelIndex, (std::array<int, 3>{5, 37, 8}));
    EXPECT_FALSE(g.isSound);
    // Deadlines are the stored ones, not new defaults.
    EXPECT_EQ(g.hourly, kNow + 10min);
    EXPECT_EQ(Stored("OpenCount"), "2");
    EXPECT_THAT(g.serviceLog, Contains("WWWBannerInfo"));
}

TEST_F(StartUp, CallsTheServicesInOrder) {
    const Game& g = Launch();
    const std::vector<std::string> expected{
        "InitAds",        "RegisterNotificationChannel",   "InitGameView",
        "SignInSilently", "RequestNotificationPermission", "SendNotifications",
        "InitializeAds"};
    EXPECT_EQ(g.serviceLog, expected);
    EXPECT_TRUE(ads.initStarted());
    EXPECT_TRUE(videoAds.initStarted());
    EXPECT_EQ(engine->fixedTimeStep(), 0.005f);
    EXPECT_EQ(engine->targetFrameRate(), 60);
}

TEST_F(StartUp, DamagedValuesReadAsTheirDefaults) {
    struct Case {
        const char* key;
        const char* rawEntryValue;  // stored as is, bypassing the encryption
    };
    for (const Case c : {Case{"Credit", "not base64!"}, Case{"Credit", "QUJD"},
                         Case{"Credit", "AAAAAAAAAAAAAAAAAAAAAA=="}}) {
        store.Set(SecurityPrefs::EntryName(c.key), c.rawEntryValue);
        EXPECT_EQ(Launch()._credit, 300) << c.rawEntryValue;
    }
}

TEST_F(StartUp, UnreadableReelPositionsFallBackAndAreWrittenBack) {
    for (const char* bad : {"1|2", "1|2|x", "0|0|38", "-1|0|0", "||", "7"}) {
        SecurityPrefs::SetString("Reel", bad);
        EXPECT_EQ(Launch()._reelIndex, (std::array<int, 3>{0, 0, 0})) << bad;
        EXPECT_EQ(Stored("Reel"), "0|0|0") << bad;
    }
    SecurityPrefs::SetString("Reel", "1|2|3|4");  // only the first three count
    EXPECT_EQ(Launch()._reelIndex, (std::array<int, 3>{1, 2, 3}));
}

TEST_F(StartUp, ABetOutsideOneOrTwoReadsAsTwo) {
    for (const int bad : {0, -5, 3, 2'000'000'000}) {
        SecurityPrefs::SetInt("Bet", bad);
        EXPECT_EQ(Launch()._bet, 2) << bad;
    }
    SecurityPrefs::SetInt("Bet", 1);
    EXPECT_EQ(Launch()._bet, 1);
}

TEST_F(StartUp, UnreadableDatesAndBooleansFallBack) {
    SecurityPrefs::SetString("hourly", "13/45/2026 99:00:00 XM");
    SecurityPrefs::SetString("daily", "2026-12-24T08:00:00Z");  // ISO is read too
    SecurityPrefs::SetString("isSound", "maybe");
    const Game& g = Launch();
    EXPECT_EQ(g.hourly, kNow + 10min);
    EXPECT_EQ(Stored("hourly"), "12/22/2026 11:30:10 PM");
    EXPECT_EQ(g.daily, std::chrono::sys_days{std::chrono::year{2026} / 12 / 24} + 8h);
    EXPECT_EQ(Stored("daily"), "12/24/2026 8:00:00 AM");
    EXPECT_TRUE(g.isSound);
}

TEST_F(StartUp, ForegroundFetchesOnlyWhenTheLastBannerIsOverFourHoursOld) {
    Game& g = Launch();
    auto fetches = [&] {
        return std::count(g.serviceLog.begin(), g.serviceLog.end(), "WWWBannerInfo");
    };

    g.OnApplicationPause(true);
    EXPECT_EQ(Stored("banner"), "");  // the background never touches it

    g.OnApplicationPause(false);  // nothing stored: now is stored, no fetch
    EXPECT_EQ(Stored("banner"), text::FormatDateTime(kNow));
    EXPECT_EQ(fetches(), 0);

    clock.Advance(4h);
    g.OnApplicationPause(false);  // exactly 4 hours: the test is strict
    EXPECT_EQ(fetches(), 0);

    clock.Advance(1s);
    g.OnApplicationPause(false);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(Stored("banner"), text::FormatDateTime(kNow));
}

TEST_F(StartUp, BackgroundReschedulesTheNotifications) {
    Game& g = Launch();
    g.serviceLog.clear();
    g.OnApplicationPause(true);
    EXPECT_EQ(g.serviceLog, std::vector<std::string>{"SendNotifications"});
}

TEST_F(StartUp, FreeCreditBlinkPausesWhileNothingIsAvailable) {
    Game& g = Launch();
    Node& cover = engine->root().AddChild(std::make_unique<Node>("Free Cover"));
    g.freeCreditBlink = &cover.AddBehaviour<Blink>();
    g.freeCreditBlink->StartBlink("Images/bt_free_fire");
    g.isDaily = true;
    engine->RunFrame(1.0 / 60.0);
    EXPECT_FALSE(g.freeCreditBlink->isPaused);
    g.isDaily = false;
    engine->RunFrame(1.0 / 60.0);
    EXPECT_TRUE(g.freeCreditBlink->isPaused);
}

}  // namespace
}  // namespace vornel
