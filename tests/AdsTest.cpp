// The ad controllers over both networks, scripted: consent, banner and
// interstitial (AdsScript), the rewarded video from two networks
// (RewardedAdsScript), the second network's video (VideoAdsScript), and
// Game::ShowInterstitial, whose callback comes exactly once on every path.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ads/AdsScript.h"
#include "ads/RewardedAdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Logger.h"
#include "support/GameFixture.h"
#include "support/ScriptedAds.h"

namespace vornel {
namespace {

using testing::Held;
using testing::ScriptedAds;
using testing::ScriptedInterstitial;
using testing::ScriptedRewarded;

AdsScript::Ids TestIds() {
    return {"banner-unit", "interstitial-unit", "rewarded-unit", {"HASHED-1"}, {"DEVICE-1"}};
}

// ---------------- AdsScript ----------------

class AdsScriptTest : public ::testing::Test {
  protected:
    ScriptedAds sdk;
    AdsScript ads{sdk, TestIds()};
    std::vector<float> heights;

    void Init() {
        ads.InitAds([this](float h) { heights.push_back(h); });
    }
};

TEST_F(AdsScriptTest, InitAdsSetsTheSdkUpAndRequestsABannerAndAnInterstitial) {
    Init();
    ASSERT_EQ(sdk.consentRequests.size(), 1u);
    EXPECT_FALSE(sdk.consentRequests[0].tagForUnderAgeOfConsent);
    EXPECT_EQ(sdk.consentRequests[0].consentDebugSettings.debugGeography, DebugGeography::EEA);
    EXPECT_EQ(sdk.consentRequests[0].consentDebugSettings.testDeviceHashedIds,
              std::vector<std::string>{"HASHED-1"});
    EXPECT_TRUE(sdk.mainThread);
    ASSERT_TRUE(sdk.configuration.sameAppKeyEnabled.has_value()) << "off, not left unset";
    EXPECT_FALSE(*sdk.configuration.sameAppKeyEnabled);
    EXPECT_EQ(sdk.configuration.testDeviceIds, std::vector<std::string>{"DEVICE-1"});
    // Nothing waits for the consent answer.
    ASSERT_EQ(sdk.initializations.size(), 1u);
    sdk.FinishInitialization();
    ASSERT_EQ(sdk.banners.size(), 1u);
    EXPECT_EQ(sdk.bannerUnitIds[0], "banner-unit");
    EXPECT_EQ(sdk.banners[0]->loads, 1);
    ASSERT_EQ(sdk.interstitialLoads.size(), 1u);
    EXPECT_EQ(sdk.interstitialLoads[0].unitId, "interstitial-unit");
}

TEST_F(AdsScriptTest, TheBannerHeightIsReportedOncePerInitAds) {
    Init();
    sdk.FinishInitialization();
    auto first = sdk.banners[0];
    first->height = 0;  // a first banner that never loads reports nothing
    auto failed = first->OnBannerAdLoadFailed;
    failed(LoadAdError{3, "no fill"});
    EXPECT_TRUE(heights.empty());

    // The consent form dismissed: a second initialisation replaces the banner.
    sdk.AnswerConsentUpdate();
    sdk.AnswerFormLoad();
    sdk.DismissForm();
    sdk.FinishInitialization();
    ASSERT_EQ(sdk.banners.size(), 2u);
    EXPECT_FALSE(first.exists()) << "only one banner is ever on screen";
    auto loaded = sdk.banners[1]->OnBannerAdLoaded;
    loaded();
    loaded();
    EXPECT_EQ(heights, std::vector<float>{168.0f});
}

TEST(AdsScriptConsent, TheFormIsShownOnlyWhenRequiredAndItsDismissalInitialisesAgain) {
    struct Case {
        const char* what;
        bool formAvailable;
        ConsentStatus status;
        bool updateFails, loadFails, dismissFails;
        int formsShown;
        int initializations;
    };
    for (const Case& c : {
             Case{"no form", false, ConsentStatus::Required, false, false, false, 0, 1},
             Case{"not required", true, ConsentStatus::NotRequired, false, false, false, 0, 1},
             Case{"obtained", true, ConsentStatus::Obtained, false, false, false, 0, 1},
             Case{"required", true, ConsentStatus::Required, false, false, false, 1, 2},
             Case{"update fails", true, ConsentStatus::Required, true, false, false, 0, 1},
             Case{"load fails", true, ConsentStatus::Required, false, true, false, 0, 1},
             Case{"dismissal fails", true, ConsentStatus::Required, false, false, true, 1, 1},
         }) {
        ScriptedAds sdk;
        sdk.formAvailable = c.formAvailable;
        sdk.status = c.status;
        AdsScript ads(sdk, TestIds());
        ads.InitAds(nullptr);
        int inits = 1;
        int shown = 0;
        sdk.AnswerConsentUpdate(c.updateFails ? std::optional(FormError{1, "offline"})
                                              : std::nullopt);
        if (!sdk.formLoads.empty()) {
            sdk.AnswerFormLoad(c.loadFails ? std::optional(FormError{2, "bad"}) : std::nullopt);
        }
        EXPECT_EQ(ads._consentForm != nullptr, c.formAvailable && !c.updateFails && !c.loadFails)
            << c.what;
        if (!sdk.formShows.empty()) {
            ++shown;
            sdk.DismissForm(c.dismissFails ? std::optional(FormError{3, "gone"}) : std::nullopt);
        }
        inits = static_cast<int>(sdk.initializations.size());
        EXPECT_EQ(shown, c.formsShown) << c.what;
        EXPECT_EQ(inits, c.initializations) << c.what;
    }
}

TEST(AdsScriptConsent, PrivacyOptionsInitialiseAgainOnlyWhenDismissedWell) {
    ScriptedAds sdk;
    AdsScript ads(sdk, TestIds());
    ads.InitAds(nullptr);
    EXPECT_TRUE(ads.IsPrivacyOptionRequired());
    EXPECT_TRUE(ads.IsConsentFormAvailable());
    for (const auto& [loadError, dismissError, inits] :
         {std::tuple{false, false, 2u}, std::tuple{false, true, 2u}, std::tuple{true, false, 2u}}) {
        ads.ShowPrivacyOptionsForm();
        sdk.AnswerFormLoad(loadError ? std::optional(FormError{1, "x"}) : std::nullopt);
        if (!sdk.formShows.empty()) {
            sdk.DismissForm(dismissError ? std::optional(FormError{2, "y"}) : std::nullopt);
        }
        EXPECT_EQ(sdk.initializations.size(), inits) << loadError << dismissError;
    }
}

TEST_F(AdsScriptTest, ShowInterstitialCallsBackOnceOnEveryPath) {
    Init();
    sdk.FinishInitialization();
    int calls = 0;
    auto count = [&calls] { ++calls; };

    // Loaded: the callback waits for the close, then the next one loads.
    Held<ScriptedInterstitial> ad = sdk.LoadInterstitialNow();
    ASSERT_TRUE(ads.IsInterstitialLoaded());
    ads.ShowInterstitial(count);
    EXPECT_TRUE(ad->shown);
    EXPECT_EQ(calls, 0);
    ScriptedAds::Closed(ad);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ad.exists()) << "the closed ad is destroyed";
    ASSERT_EQ(sdk.interstitialLoads.size(), 1u);

    // Failing to show counts as closed.
    ad = sdk.LoadInterstitialNow();
    ads.ShowInterstitial(count);
    ScriptedAds::FailedToShow(ad);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(sdk.interstitialLoads.size(), 1u);

    // Held but no longer showable: at once, and the held one makes way.
    ad = sdk.LoadInterstitialNow();
    ad->canShow = false;
    ads.ShowInterstitial(count);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(ad.exists());
    ASSERT_EQ(sdk.interstitialLoads.size(), 1u);

    // A failed load leaves the slot empty, without a retry.
    sdk.LoadInterstitialNow(0, /*fill=*/false);
    EXPECT_TRUE(sdk.interstitialLoads.empty());
    ads.ShowInterstitial(count);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(sdk.interstitialLoads.size(), 1u) << "asking again is what loads the next";
    ads.ShowInterstitial(nullptr);  // no callback: nothing to call
    EXPECT_EQ(calls, 4);
}

TEST_F(AdsScriptTest, NoCallerIsLeftWaitingByASecondRequestOrANewInitialisation) {
    Init();
    sdk.FinishInitialization();
    std::vector<std::string> calls;
    Held<ScriptedInterstitial> ad = sdk.LoadInterstitialNow();
    ads.ShowInterstitial([&] { calls.push_back("first"); });
    ads.ShowInterstitial([&] { calls.push_back("second"); });
    EXPECT_EQ(calls, std::vector<std::string>{"second"}) << "answered at once";
    EXPECT_TRUE(ad.exists()) << "the one on screen stays";
    // The privacy options were dismissed meanwhile: the new initialisation
    // replaces the interstitial on screen, whose close will never come.
    ads.ShowPrivacyOptionsForm();
    sdk.AnswerFormLoad();
    sdk.DismissForm();
    sdk.FinishInitialization();
    EXPECT_FALSE(ad.exists());
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
}

// Whatever happens while an interstitial is on screen, its caller hears back
// exactly once, and a later request shows a primary interstitial again.
TEST(AdsScriptOnScreen, EveryEventWhileTheAdIsOnScreenLeavesOneCallback) {
    enum class Event { Closed, FailedToShow, SecondRequest, Reinitialised, LoadCompletes };
    struct Case {
        const char* what;
        Event event;
        int callsAtOnce;  // the caller's calls right after the event
        bool adStays;     // the ad on screen is still held after the event
    };
    for (const Case& c : {
             Case{"closed", Event::Closed, 1, false},
             Case{"failed to show", Event::FailedToShow, 1, false},
             Case{"a second request", Event::SecondRequest, 0, true},
             Case{"a new initialisation completes", Event::Reinitialised, 1, false},
             Case{"a load completes while the ad is on screen", Event::LoadCompletes, 0, true},
         }) {
        SCOPED_TRACE(c.what);
        ScriptedAds sdk;
        AdsScript ads(sdk, TestIds());
        ads.InitAds(nullptr);
        sdk.FinishInitialization();
        // The privacy options dismissed while the first load is pending: a
        // second initialisation, and for most cases a second load in flight.
        ads.ShowPrivacyOptionsForm();
        sdk.AnswerFormLoad();
        sdk.DismissForm();
        if (c.event != Event::Reinitialised) {
            sdk.FinishInitialization();
            ASSERT_EQ(sdk.interstitialLoads.size(), 2u);
        }
        Held<ScriptedInterstitial> ad = sdk.LoadInterstitialNow(0);
        int calls = 0, secondCalls = 0;
        ads.ShowInterstitial([&calls] { ++calls; });
        ASSERT_TRUE(ad->shown);
        switch (c.event) {
            case Event::Closed:
                ScriptedAds::Closed(ad);
                break;
            case Event::FailedToShow:
                ScriptedAds::FailedToShow(ad);
                break;
            case Event::SecondRequest:
                ads.ShowInterstitial([&secondCalls] { ++secondCalls; });
                EXPECT_EQ(secondCalls, 1) << "answered at once";
                break;
            case Event::Reinitialised:
                sdk.FinishInitialization();
                break;
            case Event::LoadCompletes:
                sdk.LoadInterstitialNow(0);
                break;
        }
        EXPECT_EQ(calls, c.callsAtOnce);
        EXPECT_EQ(ad.exists(), c.adStays);
        if (c.adStays) {
            EXPECT_STREQ(ads.InterstitialState(), "showing");
            ScriptedAds::Closed(ad);
        }
        EXPECT_EQ(calls, 1) << "once the ad on screen has gone";
        EXPECT_FALSE(ad.exists());

        // The next request shows a primary interstitial again.
        ASSERT_FALSE(sdk.interstitialLoads.empty()) << "the end loads the next one";
        Held<ScriptedInterstitial> next;
        while (!sdk.interstitialLoads.empty()) next = sdk.LoadInterstitialNow(0);
        int nextCalls = 0;
        ads.ShowInterstitial([&nextCalls] { ++nextCalls; });
        EXPECT_TRUE(next->shown);
        EXPECT_EQ(nextCalls, 0);
        ScriptedAds::Closed(next);
        EXPECT_EQ(nextCalls, 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(secondCalls, c.event == Event::SecondRequest ? 1 : 0);
    }
}

TEST_F(AdsScriptTest, APaidEventChangesNothingAndIsLoggedOnlyInDebugBuilds) {
    Init();
    sdk.FinishInitialization();
    Held<ScriptedInterstitial> ad = sdk.LoadInterstitialNow();
    ::testing::internal::CaptureStderr();
    ScriptedAds::Paid(ad, AdValue{"USD", 1200});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Interstitial ad received a paid event. (currency: USD, value: 1200") !=
                  std::string::npos,
              Logger::ENABLE_LOGS)
        << log;
    EXPECT_TRUE(ads.IsInterstitialLoaded());
    EXPECT_TRUE(sdk.interstitialLoads.empty());
}

// ---------------- RewardedAdsScript ----------------

class RewardedTest : public ::testing::Test {
  protected:
    RewardedTest() {
        holder = std::make_unique<Node>("Video Button");
        rewarded = &holder->AddBehaviour<RewardedAdsScript>(&sdk, &sdk, "rewarded-unit");
        rewarded->LoadAd();
    }
    void Show() {
        rewarded->ShowAd([this](bool r) { answers.push_back(r); });
    }
    // Only the second network has a video.
    void SecondReady() {
        sdk.secondLoads.clear();
        sdk.rewardedLoads.clear();
        rewarded->LoadAd();
        sdk.rewardedLoads.clear();
        sdk.AnswerSecondLoad(true);
    }
    ScriptedAds sdk;
    std::unique_ptr<Node> holder;
    RewardedAdsScript* rewarded = nullptr;
    std::vector<bool> answers;
};

TEST_F(RewardedTest, LoadAdAsksBothNetworks) {
    EXPECT_EQ(rewarded->_adUnitId, "Android_Rewarded");
    ASSERT_EQ(sdk.secondLoads.size(), 1u);
    EXPECT_EQ(sdk.secondLoads[0].id, "Android_Rewarded");
    ASSERT_EQ(sdk.rewardedLoads.size(), 1u);
    EXPECT_EQ(sdk.rewardedLoads[0].unitId, "rewarded-unit");
    EXPECT_FALSE(rewarded->IsLoaded());
    // Another placement's load says nothing about ours; a failure clears it.
    sdk.AnswerSecondLoad(true, 0, "Android_Interstitial");
    EXPECT_FALSE(rewarded->IsLoaded());
}

TEST_F(RewardedTest, ThePrimaryNetworksOutcomes) {
    struct Case {
        const char* what;
        // 0: reward then close; 1: close before the reward; 2: failure to show
        int ending;
        std::vector<bool> answers;
    };
    for (const Case& c : {Case{"reward earned", 0, {true}}, Case{"closed early", 1, {}},
                          Case{"failed to show", 2, {false}}}) {
        answers.clear();
        sdk.rewardedLoads.clear();
        rewarded->LoadAd();
        sdk.secondLoads.clear();
        Held<ScriptedRewarded> ad = sdk.LoadRewardedNow();
        ASSERT_TRUE(rewarded->IsLoaded()) << c.what;
        Show();
        ASSERT_TRUE(ad->shown) << c.what;
        if (c.ending == 0) ScriptedAds::Reward(ad);
        if (c.ending == 2) {
            ScriptedAds::FailedToShow(ad);
        } else {
            ScriptedAds::Closed(ad);
        }
        EXPECT_EQ(answers, c.answers) << c.what;
        EXPECT_EQ(sdk.rewardedLoads.size(), 1u) << c.what << ": a new video is requested";
    }
    // The early close's callback waited; the next ShowAd clears it first.
    answers.clear();
    Show();
    EXPECT_EQ(answers, std::vector<bool>{false}) << "nothing ready now";
}

TEST_F(RewardedTest, TheSecondNetworksOutcomes) {
    struct Case {
        const char* what;
        std::optional<ShowCompletionState> state;  // none: failed
        std::string placement;                     // empty: ours
        bool answer;
        bool reloads;
    };
    for (const Case& c : {
             Case{"completed", ShowCompletionState::Completed, "", true, true},
             Case{"skipped", ShowCompletionState::Skipped, "", false, false},
             Case{"undetermined", ShowCompletionState::Unknown, "", false, false},
             Case{"another placement", ShowCompletionState::Completed, "Other", false, false},
             Case{"failed", std::nullopt, "", false, true},
         }) {
        answers.clear();
        SecondReady();
        ASSERT_TRUE(rewarded->IsLoaded()) << c.what;
        Show();
        ASSERT_EQ(sdk.secondShows.size(), 1u) << c.what;
        sdk.AnswerSecondShow(c.state, 0, c.placement);
        EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.what;
        EXPECT_EQ(sdk.secondLoads.size(), c.reloads ? 1u : 0u) << c.what;
        EXPECT_TRUE(rewarded->_isLoaded) << c.what << ": unchanged until a load reports";
    }
}

TEST_F(RewardedTest, NeitherOrBoth) {
    Show();
    EXPECT_EQ(answers, std::vector<bool>{false}) << "before ShowAd returns";
    sdk.AnswerSecondLoad(true);
    Held<ScriptedRewarded> ad = sdk.LoadRewardedNow();
    answers.clear();
    Show();
    EXPECT_TRUE(ad->shown) << "the primary network's video first";
    EXPECT_TRUE(sdk.secondShows.empty());
    EXPECT_TRUE(rewarded->_isLoaded);
}

TEST_F(RewardedTest, AControllerThatHasGoneHearsNothing) {
    sdk.AnswerSecondLoad(true);
    Held<ScriptedRewarded> shown = sdk.LoadRewardedNow();
    Show();
    rewarded->LoadAd();  // loads on both networks in flight again
    // The popup closes: the node and its controller go.
    holder.reset();
    EXPECT_FALSE(shown.exists()) << "the controller's ad goes with it";
    sdk.AnswerSecondLoad(true);
    sdk.LoadRewardedNow();
    ScriptedAds::Reward(shown);
    EXPECT_TRUE(answers.empty());
}

TEST_F(RewardedTest, AShowUnderWayWhenThePopupClosesCallsNothing) {
    SecondReady();
    Show();
    ASSERT_EQ(sdk.secondShows.size(), 1u);
    holder.reset();
    sdk.AnswerSecondShow(ShowCompletionState::Completed);
    EXPECT_TRUE(answers.empty());
}

// ---------------- VideoAdsScript and Game::ShowInterstitial ----------------

TEST(VideoAds, InitialisesLoadsAndShowsItsPlacement) {
    ScriptedAds network;
    VideoAdsScript video(network, {"game-android", "game-ios", true});
    bool loaded = false;
    video.InitializeAds([&] {
        loaded = true;
        video.LoadAd();
    });
    ASSERT_EQ(network.secondInits.size(), 1u);
    EXPECT_EQ(network.secondInits[0].id, "game-android");
    EXPECT_TRUE(network.secondTestMode);
    video.LoadAd();
    EXPECT_TRUE(network.secondLoads.empty()) << "not before it has started";
    network.AnswerSecondInit(true);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(network.secondLoads.size(), 1u);
    EXPECT_EQ(network.secondLoads[0].id, "Android_Interstitial");
    network.AnswerSecondLoad(true);
    EXPECT_TRUE(video.IsLoaded());

    int calls = 0;
    // A failed show calls back, stays loaded, and asks for nothing.
    video.ShowAd([&] { ++calls; });
    network.AnswerSecondShow(std::nullopt);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(video.IsLoaded());
    EXPECT_TRUE(network.secondLoads.empty());
    // Skipped counts like completed: called back, and the next one loads.
    video.ShowAd([&] { ++calls; });
    network.AnswerSecondShow(ShowCompletionState::Skipped);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_EQ(network.secondLoads.size(), 1u);
    // Another placement's answer is not ours.
    video.ShowAd([&] { ++calls; });
    network.AnswerSecondShow(ShowCompletionState::Completed, 0, "Android_Rewarded");
    EXPECT_EQ(calls, 2);
}

TEST(VideoAds, AFailedStartIsNotRetried) {
    ScriptedAds network;
    VideoAdsScript video(network, {"g", "i", false});
    video.InitializeAds([&] { video.LoadAd(); });
    network.AnswerSecondInit(false);
    video.LoadAd();
    EXPECT_TRUE(network.secondLoads.empty());
    EXPECT_FALSE(video._isInitialized);
}

class ShowInterstitialTest : public testing::GameFixture {
  protected:
    ShowInterstitialTest() : sdk(), primary(sdk, TestIds()), video(sdk, {"g", "i", false}) {}
    Game& Start() {
        Launch();
        game->_ads = &primary;
        game->_videoAds = &video;
        primary.InitAds(nullptr);
        video.InitializeAds([this] { video.LoadAd(); });
        return *game;
    }
    ScriptedAds sdk;
    AdsScript primary;
    VideoAdsScript video;
};

TEST_F(ShowInterstitialTest, FirstTheInterstitialThenTheVideoThenNone) {
    Game& g = Start();
    int calls = 0;
    g.ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1) << "nothing ready: before it returns";
    EXPECT_TRUE(sdk.interstitialLoads.empty()) << "and no load on that path";
    g.ShowInterstitial(nullptr);

    sdk.AnswerSecondInit(true);
    sdk.AnswerSecondLoad(true);
    g.ShowInterstitial([&] { ++calls; });
    ASSERT_EQ(sdk.secondShows.size(), 1u) << "the second network's video";
    sdk.AnswerSecondShow(ShowCompletionState::Completed);
    EXPECT_EQ(calls, 2);

    sdk.FinishInitialization();
    Held<ScriptedInterstitial> ad = sdk.LoadInterstitialNow();
    g.ShowInterstitial([&] { ++calls; });
    EXPECT_TRUE(ad->shown) << "the primary interstitial first";
    ScriptedAds::Closed(ad);
    EXPECT_EQ(calls, 3);
}

// Thousands of random orders of loads, shows, failures, closes and new
// initialisations: every ShowInterstitial's callback comes exactly once, once
// every show under way has been reported, and meanwhile only the callers of the
// ads on screen are waiting.
TEST_F(ShowInterstitialTest, ExactlyOneCallbackInAnyOrderOfEvents) {
    Game& g = Start();
    std::mt19937 rng(20261223);
    std::vector<int> calls;
    std::vector<Held<ScriptedInterstitial>> ads;
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int step = 0; step < 6000; ++step) {
        switch (pick(10)) {
            case 0: {  // ask for a full-screen ad
                const std::size_t me = calls.size();
                calls.push_back(0);
                g.ShowInterstitial([&calls, me] { ++calls[me]; });
                break;
            }
            case 1:
                if (!sdk.initializations.empty())
                    sdk.FinishInitialization(pick(sdk.initializations.size()));
                break;
            case 2:
                if (!sdk.interstitialLoads.empty()) {
                    ads.push_back(
                        sdk.LoadInterstitialNow(pick(sdk.interstitialLoads.size()), pick(3) != 0));
                }
                break;
            case 3:
            case 4:
                if (!ads.empty()) {
                    const auto& ad = ads[pick(ads.size())];
                    if (ad.exists() && ad.ad->shown) {
                        if (pick(2) == 0) {
                            ScriptedAds::Closed(ad);
                        } else {
                            ScriptedAds::FailedToShow(ad);
                        }
                    }
                }
                break;
            case 5:
                if (!ads.empty() && ads.back().exists()) ads.back().ad->canShow = pick(2) == 0;
                break;
            case 6:  // a consent or privacy-options form dismissed: initialise again
                primary.ShowPrivacyOptionsForm();
                sdk.AnswerFormLoad();
                sdk.DismissForm();
                break;
            case 7:
                if (!sdk.secondInits.empty()) sdk.AnswerSecondInit(pick(4) != 0);
                break;
            case 8:
                if (!sdk.secondLoads.empty()) sdk.AnswerSecondLoad(pick(3) != 0);
                break;
            case 9:
                if (!sdk.secondShows.empty()) {
                    const std::size_t kind = pick(3);
                    sdk.AnswerSecondShow(kind == 0   ? std::optional(ShowCompletionState::Completed)
                                         : kind == 1 ? std::optional(ShowCompletionState::Skipped)
                                                     : std::nullopt);
                }
                break;
        }
        // A caller waits only on an ad that is on screen and can still report its end.
        std::size_t onScreen = sdk.secondShows.size();
        for (const auto& ad : ads) onScreen += ad.exists() && ad.ad->shown ? 1 : 0;
        ASSERT_EQ(static_cast<std::size_t>(std::count(calls.begin(), calls.end(), 0)), onScreen)
            << "step " << step;
    }
    // Every show under way reports its end.
    while (!sdk.secondShows.empty()) sdk.AnswerSecondShow(ShowCompletionState::Completed);
    for (const auto& ad : ads) {
        if (ad.exists() && ad.ad->shown) ScriptedAds::Closed(ad);
    }
    ASSERT_GT(calls.size(), 300u);
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], 1) << "request " << i;
}

TEST_F(ShowInterstitialTest, TheBannerHeightReachesTheGameOnce) {
    sceneAds = &primary;
    Game& g = Launch(ScreenMetrics::FullScreen(1080, 1920, 420));
    ASSERT_NEAR(g.BANNER_HEIGHT, 140.0f, 0.01f) << "the estimate until a banner loads";
    sdk.FinishInitialization();
    auto loaded = sdk.banners.back()->OnBannerAdLoaded;
    loaded();
    EXPECT_NEAR(g.BANNER_HEIGHT, g.WIN_SIZE.y * 168.0f / 1920.0f, 0.01f);
    sdk.banners.back()->height = 300.0f;
    loaded();
    EXPECT_NEAR(g.BANNER_HEIGHT, g.WIN_SIZE.y * 168.0f / 1920.0f, 0.01f) << "reported once";
}

}  // namespace
}  // namespace vornel
