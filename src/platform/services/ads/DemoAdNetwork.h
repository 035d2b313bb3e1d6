#pragma once

// The desktop's ad networks: both the primary ads SDK and the second network,
// served by our own demo network, drawn in-game by DemoAdScreens. Every
// answer comes through the engine's timed sequences, `latency` seconds later,
// on the main thread; fill and show failures are drawn from the game's
// seeded generator, so --seed repeats them.
//
// Consent: with the European Economic Area as the geography (the game asks
// for it as its debug geography; [ads] consent_geography may say otherwise),
// a form is available and consent is required until the player has answered;
// the answer is kept in ads.sqlite3, so later starts have it obtained.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/engine/Screen.h"
#include "platform/services/ads/AdsSdk.h"
#include "platform/services/ads/DemoAdScreens.h"
#include "platform/services/ads/DemoAdSettings.h"
#include "platform/services/ads/SecondAdNetwork.h"

namespace vornel {

class DemoConsentStore;
class Engine;
template <class Base>
class DemoFullScreen;

class DemoAdNetwork final : public MobileAds, public ConsentInformation, public SecondAdNetwork {
  public:
    DemoAdNetwork(Engine& engine, DemoAdScreens& screens, DemoConsentStore& consent,
                  DemoAdSettings settings, ScreenMetrics screen);
    ~DemoAdNetwork() override;

    // ---- MobileAds ----
    ConsentInformation& Consent() override { return *this; }
    void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void()> onComplete) override;
    AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) const override;
    std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, const AdSize& size,
                                                 AdPosition position) override;
    void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> onLoaded) override;
    void LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                      AdLoadCallback<RewardedAd> onLoaded) override;

    // ---- ConsentInformation ----
    void Update(const ConsentRequestParameters& request, FormCallback onUpdated) override;
    bool IsConsentFormAvailable() const override;
    ConsentStatus GetConsentStatus() const override;
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override;
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)>
                             onLoaded) override;
    void ShowPrivacyOptionsForm(FormCallback onDismissed) override;

    // ---- SecondAdNetwork ----
    void Initialize(const std::string& gameId, bool testMode, InitializationListener& listener,
                    Owner owner) override;
    void Load(const std::string& placementId, LoadListener& listener, Owner owner) override;
    void Show(const std::string& placementId, ShowListener& listener, Owner owner) override;

    // For --dump and tests.
    const DemoAdSettings& settings() const { return settings_; }
    bool mainThreadEvents() const { return mainThread_; }
    const RequestConfiguration& requestConfiguration() const { return configuration_; }
    bool secondInitialized() const { return secondState_ == SecondState::Ready; }
    float bannerHeightInPixels() const;

  private:
    class Banner;
    class Interstitial;
    class Rewarded;
    class Form;
    template <class Base>
    friend class DemoFullScreen;
    friend class Banner;
    friend class Interstitial;
    friend class Rewarded;
    friend class Form;

    // Runs `step` after the configured latency, while `owner` lives.
    void Later(std::weak_ptr<const void> owner, std::function<void()> step);
    // A draw against a chance from 0 to 1.
    bool Draw(double chance);
    bool InEea() const;
    void ShowConsentPage(FormCallback onDismissed);

    enum class SecondState { NotStarted, Starting, Ready, Failed };

    Engine& engine_;
    DemoAdScreens& screens_;
    DemoConsentStore& consent_;
    DemoAdSettings settings_;
    ScreenMetrics screen_;
    bool mainThread_ = false;
    RequestConfiguration configuration_;
    std::optional<DebugGeography> requestedGeography_;
    bool updated_ = false;
    SecondState secondState_ = SecondState::NotStarted;
    std::set<std::string> secondLoaded_;
    BannerView* shownBanner_ = nullptr;  // the banner on screen, if any
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
