/*
 * Runs the consent dialogue, the banner and a one-ad interstitial slot through callbacks that the
 * ads SDK calls back later. InitAds starts the consent check and the SDK initialisation side by
 * side; when initialisation completes, a new banner and interstitial are requested, and a consent
 * or privacy form dismissed without error initialises again. The interstitial slot then feeds
 * itself: a show that ends answers its caller and loads the next ad. Callbacks that use this
 * object first test a weak pointer to life_, so one that arrives after destruction does nothing.
 */
#include "ads/AdsScript.h"

#include <string>

#include "core/Logger.h"
#include "platform/log/PlatformLog.h"

namespace vornel {

namespace {

// An error of code 0 with the message "no form", at the step "loading the consent form", logs as
// "consent: loading the consent form failed: no form (0)".
void LogFormError(const char* step, const FormError& error) {
    platform_log::Error(std::string("consent: ") + step + " failed: " + error.message + " (" +
                        std::to_string(error.code) + ")");
}

}  // namespace

// life_ is the last member declared, so it is destroyed first: a hook fired while the banner or
// the interstitial is being destroyed already finds it expired. Keep it last.
AdsScript::~AdsScript() = default;

// Takes a pointer to a member function and returns a callable that forwards its arguments to it.
// The weak pointer is what makes the captured `this` usable: it must be tested before `this` is
// touched.
template <class Fn>
auto AdsScript::Guarded(Fn fn) {
    return [this, alive = std::weak_ptr<const int>(life_), fn = std::move(fn)](auto&&... args) {
        if (alive.expired()) return;
        (this->*fn)(std::forward<decltype(args)>(args)...);
    };
}

// Without an SDK the callback is stored but not called, since no banner is ever made to report a
// height.
void AdsScript::InitAds(BannerHeightCallback callback) {
    initStarted_ = true;
    if (sdk_ == nullptr) {
        _callback_init = std::move(callback);
        return;
    }
    // 1-3. The consent answer comes whenever it comes; nothing waits for it.
    ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.consentDebugSettings.debugGeography = DebugGeography::EEA;
    request.consentDebugSettings.testDeviceHashedIds = ids_.consentTestDeviceHashedIds;
    sdk_->Consent().Update(request, Guarded(&AdsScript::OnConsentInfoUpdated));

    // 4-5.
    sdk_->SetRaiseAdEventsOnMainThread(true);
    RequestConfiguration configuration;
    configuration.sameAppKeyEnabled = false;  // off, not left unset
    configuration.testDeviceIds = ids_.testDeviceIds;
    sdk_->SetRequestConfiguration(configuration);

    // 6-7.
    _callback_init = std::move(callback);
    // The callback has to be stored before this call: completion requests the banner, and the
    // banner's first load takes the callback from _callback_init.
    Initialize();
}

// Can run more than once in a run, at start-up and again after a consent or privacy form. Each
// completion replaces the banner and the interstitial held from before.
void AdsScript::Initialize() {
    sdk_->Initialize([this, alive = std::weak_ptr<const int>(life_)] {
        if (alive.expired()) return;
        RequestBanner();
        RequestAndLoadInterstitialAd();
    });
}

// An error ends the consent steps here; the initialisation begun by InitAds goes on regardless.
void AdsScript::OnConsentInfoUpdated(std::optional<FormError> error) {
    if (error) {
        LogFormError("the consent information update", *error);
        return;
    }
    if (sdk_->Consent().IsConsentFormAvailable()) LoadConsentForm();
}

void AdsScript::LoadConsentForm() {
    sdk_->Consent().LoadConsentForm(Guarded(&AdsScript::OnLoadConsentForm));
}

void AdsScript::OnLoadConsentForm(std::shared_ptr<ConsentForm> form,
                                  std::optional<FormError> error) {
    if (error || !form) {
        LogFormError("loading the consent form", error.value_or(FormError{0, "no form"}));
        return;
    }
    _consentForm = form;
    // An available form is loaded whatever the status, but shown only while consent is still
    // required.
    if (sdk_->Consent().GetConsentStatus() == ConsentStatus::Required) {
        _consentForm->Show(Guarded(&AdsScript::OnShowForm));
    }
}

void AdsScript::OnShowForm(std::optional<FormError> error) {
    if (error) {
        LogFormError("showing the consent form", *error);
        return;
    }
    Initialize();
}

void AdsScript::ShowPrivacyOptionsForm() {
    if (sdk_ == nullptr) return;
    sdk_->Consent().LoadConsentForm(Guarded(&AdsScript::OnLoadPrivacyOptionsForm));
}

// The loaded form is not used: a load without error is just the condition for asking the SDK to
// show its own privacy options form.
void AdsScript::OnLoadPrivacyOptionsForm(std::shared_ptr<ConsentForm>,
                                         std::optional<FormError> error) {
    if (error) {
        LogFormError("loading the privacy options form", *error);
        return;
    }
    sdk_->Consent().ShowPrivacyOptionsForm(
        [this, alive = std::weak_ptr<const int>(life_)](std::optional<FormError> dismissed) {
            if (alive.expired() || dismissed) return;  // an error here is not logged
            Initialize();
        });
}

bool AdsScript::IsPrivacyOptionRequired() const {
    return sdk_ != nullptr && sdk_->Consent().GetPrivacyOptionsRequirementStatus() ==
                                  PrivacyOptionsRequirementStatus::Required;
}

bool AdsScript::IsConsentFormAvailable() const {
    return sdk_ != nullptr && sdk_->Consent().IsConsentFormAvailable();
}

// Needs an SDK, which it does not check; Initialize calls it once there is one. The old banner is
// destroyed first so that two never share the bottom of the screen.
void AdsScript::RequestBanner() {
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    const AdSize size = sdk_->GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(AdSize::FullWidth);
    bannerView = sdk_->CreateBannerView(ids_.bannerUnitId, size, AdPosition::Bottom);
    if (!bannerView) return;
    // The hooks are set before LoadAd so that a load that reports at once is not missed.
    bannerView->OnBannerAdLoaded = Guarded(&AdsScript::HandleAdLoaded);
    bannerView->OnBannerAdLoadFailed = Guarded(&AdsScript::HandleAdFailedToLoad);
    bannerView->OnAdFullScreenContentOpened = Guarded(&AdsScript::HandleAdOpened);
    bannerView->OnAdFullScreenContentClosed = Guarded(&AdsScript::HandleAdClosed);
    bannerView->LoadAd(AdRequest{});
}

void AdsScript::HandleAdLoaded() {
    if (!_callback_init || !bannerView) return;
    // Once per InitAds: later loads and refreshes report nothing.
    BannerHeightCallback callback = std::move(_callback_init);
    // Emptied before the call, so a callback that leads back here finds nothing to report twice.
    _callback_init = nullptr;
    callback(bannerView->GetHeightInPixels());
}

// A failed load leaves _callback_init stored, so a later load that succeeds still reports the
// height.
void AdsScript::HandleAdFailedToLoad(const LoadAdError&) {}
void AdsScript::HandleAdOpened() {}
void AdsScript::HandleAdClosed() {}

// The SDK check matters here because ShowInterstitial ends in this method even when there is none.
void AdsScript::RequestAndLoadInterstitialAd() {
    if (sdk_ == nullptr) return;
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    if (showing_) {
        // Its close will never be reported now: its caller must not wait for it.
        showing_ = false;
        // Moved out before it is called: a callback that asks for another interstitial then finds
        // the slot empty and is answered at once.
        Callback callback = std::move(_callback_interstitial);
        _callback_interstitial = nullptr;
        if (callback) callback();
    }
    sdk_->LoadInterstitial(
        ids_.interstitialUnitId, AdRequest{},
        [this, alive = std::weak_ptr<const int>(life_)](std::unique_ptr<InterstitialAd> ad,
                                                        std::optional<LoadAdError> error) {
            if (alive.expired() || error || !ad) return;  // no retry
            if (showing_) {
                // Another load was in flight while this one is on screen: the
                // one on screen keeps the slot and its hooks until its end is
                // reported, and that end loads the next one.
                ad->Destroy();
                return;
            }
            // Two loads can be in flight together, for instance after two ShowInterstitial calls
            // on an empty slot. The one that completes last keeps the slot.
            if (interstitialAd) interstitialAd->Destroy();
            interstitialAd = std::move(ad);
            interstitialAd->OnAdFullScreenContentClosed = Guarded(&AdsScript::OnInterstitialEnded);
            // Written out because Guarded would pass the AdError on, and OnInterstitialEnded takes
            // no argument.
            interstitialAd->OnAdFullScreenContentFailed = [this, alive](const AdError&) {
                if (!alive.expired()) OnInterstitialEnded();
            };
            interstitialAd->OnAdPaid = [](const AdValue& value) {
                Logger::Log("Interstitial ad received a paid event. (currency: " +
                            value.currencyCode + ", value: " + std::to_string(value.value));
            };
        });
}

void AdsScript::OnInterstitialEnded() {
    // Cleared before the reload, which would otherwise take the finished show for an interrupted
    // one.
    showing_ = false;
    Callback callback = std::move(_callback_interstitial);
    _callback_interstitial = nullptr;
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

const char* AdsScript::InterstitialState() const {
    // Tested first because the ad stays in the slot while it is on screen.
    if (showing_) return "showing";
    if (!interstitialAd) return "empty";
    return interstitialAd->CanShowAd() ? "loaded" : "unshowable";
}

bool AdsScript::IsInterstitialLoaded() const {
    return interstitialAd && interstitialAd->CanShowAd();
}

void AdsScript::ShowInterstitial(Callback callback) {
    if (showing_) {
        // One is on screen already and its caller is waiting for its end;
        // clearing that caller would leave it waiting for ever.
        if (callback) callback();
        return;
    }
    _callback_interstitial = nullptr;
    if (IsInterstitialLoaded()) {
        // The callback and the flag are set before Show, so an end reported from inside Show finds
        // both.
        _callback_interstitial = std::move(callback);
        showing_ = true;
        interstitialAd->Show();
        return;
    }
    // With nothing to show the caller goes on at once, and the load requested here serves a later
    // call.
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

}  // namespace vornel
