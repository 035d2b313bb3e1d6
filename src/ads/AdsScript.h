#pragma once

// Consent, banner and interstitial ads on the primary ads SDK. Comes with the
// scene and lives for the whole run.
//
// Interstitial slot:  empty -> loading -> loaded -> showing -> (closed | failed) -> loading
// A failed load leaves the slot empty until the next initialisation completes
// or an interstitial closes or fails to show. ShowInterstitial calls its
// callback exactly once on every path, provided the SDK reports the show's end:
// a request while an interstitial is on screen is answered at once (the one
// on screen keeps its caller), a load that completes meanwhile is dropped (the
// one on screen keeps its hooks), and an interstitial taken away before its
// end was reported (a new initialisation replaces it) answers its caller then.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ads/AdsSdk.h"

namespace vornel {

class AdsScript {
  public:
    using Callback = std::function<void()>;
    using BannerHeightCallback = std::function<void(float heightInPixels)>;

    // Build settings.
    struct Ids {
        std::string bannerUnitId;
        std::string interstitialUnitId;
        std::string rewardedUnitId;  // used by RewardedAdsScript
        std::vector<std::string> consentTestDeviceHashedIds;
        std::vector<std::string> testDeviceIds;
    };

    AdsScript() = default;
    AdsScript(MobileAds& sdk, Ids ids) : sdk_(&sdk), ids_(std::move(ids)) {}
    ~AdsScript();
    AdsScript(const AdsScript&) = delete;
    AdsScript& operator=(const AdsScript&) = delete;

    // ---- Fields, in the order the system declares them ----
    std::unique_ptr<BannerView> bannerView;
    std::unique_ptr<InterstitialAd> interstitialAd;
    Callback _callback_interstitial;
    BannerHeightCallback _callback_init;
    std::shared_ptr<ConsentForm> _consentForm;

    // Consent check, SDK set-up and initialisation. Called once, at creation.
    void InitAds(BannerHeightCallback callback);
    void ShowPrivacyOptionsForm();
    bool IsPrivacyOptionRequired() const;
    bool IsConsentFormAvailable() const;
    void RequestBanner();
    void RequestAndLoadInterstitialAd();
    bool IsInterstitialLoaded() const;
    void ShowInterstitial(Callback callback);

    // Banner events.
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const LoadAdError& error);
    void HandleAdOpened();
    void HandleAdClosed();

    bool initStarted() const { return initStarted_; }
    // The interstitial slot: "empty", "loaded", "unshowable" (held, but the SDK
    // will not show it) or "showing".
    const char* InterstitialState() const;
    MobileAds* sdk() const { return sdk_; }
    const Ids& ids() const { return ids_; }

  private:
    void OnConsentInfoUpdated(std::optional<FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ConsentForm> form, std::optional<FormError> error);
    void OnShowForm(std::optional<FormError> error);
    void OnLoadPrivacyOptionsForm(std::shared_ptr<ConsentForm> form,
                                  std::optional<FormError> error);
    // Initialises the SDK; on completion a new banner and interstitial.
    void Initialize();
    // The interstitial closed or failed to show: the caller's turn, then the next one.
    void OnInterstitialEnded();
    // Wraps a completion so that it does nothing once this controller has gone.
    template <class Fn>
    auto Guarded(Fn fn);

    MobileAds* sdk_ = nullptr;
    Ids ids_;
    bool initStarted_ = false;
    // The held interstitial is on screen and its end not yet reported.
    bool showing_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
