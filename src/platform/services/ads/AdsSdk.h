#pragma once

// The primary ads SDK, as the game's ad controllers use it: the consent
// service and its forms, set-up, the request configuration, and the banner,
// interstitial and rewarded formats with their events. Every completion and
// event is delivered on the main thread, in the frame loop, at a later frame
// than the call that caused it.
//
// Ownership: the caller owns the banner views and the ads it is handed and
// destroys them when it replaces them; an ad's events stop with it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornel {

struct AdError {
    int code = 0;
    std::string message;
};
using FormError = AdError;
using LoadAdError = AdError;

struct AdValue {
    std::string currencyCode;
    std::int64_t value = 0;  // micros of the currency
};

struct Reward {
    std::string type;
    double amount = 0;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

using FormCallback = std::function<void(std::optional<FormError>)>;

class ConsentForm {
  public:
    virtual ~ConsentForm() = default;
    virtual void Show(FormCallback onDismissed) = 0;
};

class ConsentInformation {
  public:
    virtual ~ConsentInformation() = default;
    virtual void Update(const ConsentRequestParameters& request, FormCallback onUpdated) = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const = 0;
    virtual void LoadConsentForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) = 0;
    virtual void ShowPrivacyOptionsForm(FormCallback onDismissed) = 0;
};

struct RequestConfiguration {
    std::optional<bool> sameAppKeyEnabled;  // unset, on or off
    std::vector<std::string> testDeviceIds;
};

// A new, empty request for every load: no keywords, no extras.
struct AdRequest {};

struct AdSize {
    int width = 0;  // density-independent pixels
    int height = 0;
    static constexpr int FullWidth = -1;
};

enum class AdPosition { Bottom };

class BannerView {
  public:
    virtual ~BannerView() = default;
    std::function<void()> OnBannerAdLoaded;
    std::function<void(const LoadAdError&)> OnBannerAdLoadFailed;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual float GetHeightInPixels() const = 0;
    virtual void Destroy() = 0;
};

// The events the full-screen formats share.
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
    std::function<void(const AdValue&)> OnAdPaid;

    virtual bool CanShowAd() const = 0;
    virtual void Destroy() = 0;
};

class InterstitialAd : public FullScreenAd {
  public:
    virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
  public:
    // `onReward` runs when the player has earned the reward.
    virtual void Show(std::function<void(const Reward&)> onReward) = 0;
};

template <class Ad>
using AdLoadCallback = std::function<void(std::unique_ptr<Ad>, std::optional<LoadAdError>)>;

class MobileAds {
  public:
    virtual ~MobileAds() = default;
    virtual ConsentInformation& Consent() = 0;
    // Every ad event on the game's main thread.
    virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    // `onComplete` runs once, with nothing the game examines.
    virtual void Initialize(std::function<void()> onComplete) = 0;

    // The anchored adaptive banner size for portrait at `width` dp
    // (AdSize::FullWidth: the whole screen).
    virtual AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) const = 0;
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId,
                                                         const AdSize& size,
                                                         AdPosition position) = 0;
    virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                  AdLoadCallback<InterstitialAd> onLoaded) = 0;
    virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                              AdLoadCallback<RewardedAd> onLoaded) = 0;
};

}  // namespace vornel
