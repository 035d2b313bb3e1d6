/*
 * Plays the primary ad SDK, its consent interface and the second network in one object. Requests
 * that end in a callback or a listener are queued by kind, and an answer method takes one entry
 * out of its queue before calling back. Answering a load with a fill builds a scripted ad, hands
 * its ownership to the callback and returns a Held, which shares a flag with the ad that the ad's
 * destructor clears. The test fires the ad's later events through that handle. Getters answer at
 * once, several from public fields that the test can change beforehand.
 */
#pragma once

// Both ad networks as a test scripts them: every call is written down and
// waits until the test answers it, in any order, at any time. Ads that a
// controller has destroyed can no longer be answered (answering one fails
// the test), and a second-network listener whose owner has gone is skipped,
// as the real networks do.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads/AdsSdk.h"
#include "platform/services/ads/SecondAdNetwork.h"

namespace vornel::testing {

// What every scripted ad shares: whether it still exists, and its events.
template <class Base>
class ScriptedAd : public Base {
  public:
    // The flag must not be null, as it is written here and in the destructor. It lives apart from
    // the ad, so a handle can still read it once the ad is deleted.
    explicit ScriptedAd(std::shared_ptr<bool> alive) : alive_(std::move(alive)) { *alive_ = true; }
    ~ScriptedAd() override { *alive_ = false; }
    // An ad can be shown once; setting canShow to false makes it refuse even before that.
    bool CanShowAd() const override { return canShow && !shown; }
    // Only records the call. The alive flag stays true until the object itself is deleted, so
    // until then handles still count the ad as existing and its events still fire.
    void Destroy() override { destroyed = true; }
    bool canShow = true;
    bool shown = false;
    bool destroyed = false;

  private:
    std::shared_ptr<bool> alive_;
};

class ScriptedInterstitial final : public ScriptedAd<InterstitialAd> {
  public:
    using ScriptedAd::ScriptedAd;
    void Show() override { shown = true; }
};

class ScriptedRewarded final : public ScriptedAd<RewardedAd> {
  public:
    using ScriptedAd::ScriptedAd;
    // Keeps the handler without calling it, so the test decides whether and when the reward comes,
    // before or after the close event.
    void Show(std::function<void(const Reward&)> handler) override {
        shown = true;
        onReward = std::move(handler);
    }
    std::function<void(const Reward&)> onReward;
};

class ScriptedBanner final : public BannerView {
  public:
    explicit ScriptedBanner(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {
        *alive_ = true;
    }
    ~ScriptedBanner() override { *alive_ = false; }
    void LoadAd(const AdRequest&) override { ++loads; }
    float GetHeightInPixels() const override { return height; }
    void Destroy() override { destroyed = true; }
    float height = 168.0f;
    int loads = 0;
    bool destroyed = false;

  private:
    std::shared_ptr<bool> alive_;
};

// A handle on an ad the controller owns: usable while the ad exists.
template <class Ad>
struct Held {
    // Not owning: the load callback or the caller of CreateBannerView gets the ad itself.
    Ad* ad = nullptr;
    std::shared_ptr<bool> alive;
    Ad* operator->() const {
        EXPECT_TRUE(alive && *alive) << "the controller destroyed this ad";
        return ad;
    }
    // Asks without failing the test, unlike the arrow operator. A default-made handle, as returned
    // for a load without fill, has no flag and gives false.
    bool exists() const { return alive && *alive; }
};

template <class Ad>
struct PendingLoad {
    std::string unitId;
    AdLoadCallback<Ad> done;
};

class ScriptedAds final : public MobileAds, public ConsentInformation, public SecondAdNetwork {
  public:
    // ---- Primary SDK ----
    ConsentInformation& Consent() override { return *this; }
    void SetRaiseAdEventsOnMainThread(bool on) override { mainThread = on; }
    void SetRequestConfiguration(const RequestConfiguration& c) override { configuration = c; }
    void Initialize(std::function<void()> done) override {
        initializations.push_back(std::move(done));
    }
    AdSize GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) const override {
        return {width, 50};
    }
    std::unique_ptr<BannerView> CreateBannerView(const std::string& unitId, const AdSize&,
                                                 AdPosition) override {
        auto alive = std::make_shared<bool>(true);
        auto banner = std::make_unique<ScriptedBanner>(alive);
        // Noted before the banner is handed over. Entries are never removed, so banners[i] and
        // bannerUnitIds[i] describe the same banner even after it is gone.
        banners.push_back({banner.get(), alive});
        bannerUnitIds.push_back(unitId);
        return banner;
    }
    void LoadInterstitial(const std::string& unitId, const AdRequest&,
                          AdLoadCallback<InterstitialAd> done) override {
        interstitialLoads.push_back({unitId, std::move(done)});
    }
    void LoadRewarded(const std::string& unitId, const AdRequest&,
                      AdLoadCallback<RewardedAd> done) override {
        rewardedLoads.push_back({unitId, std::move(done)});
    }

    // ---- Consent ----
    void Update(const ConsentRequestParameters& request, FormCallback done) override {
        consentRequests.push_back(request);
        consentUpdates.push_back(std::move(done));
    }
    bool IsConsentFormAvailable() const override { return formAvailable; }
    ConsentStatus GetConsentStatus() const override { return status; }
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override {
        return privacy;
    }
    void LoadConsentForm(
        std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) override {
        formLoads.push_back(std::move(done));
    }
    void ShowPrivacyOptionsForm(FormCallback done) override {
        formShows.push_back(std::move(done));
    }

    class Form final : public ConsentForm {
      public:
        explicit Form(ScriptedAds& ads) : ads_(ads) {}
        // Shares formShows with the privacy options form, so DismissForm answers whichever was
        // shown first. The form refers to the ScriptedAds that made it and must not be shown after
        // that is gone.
        void Show(FormCallback done) override { ads_.formShows.push_back(std::move(done)); }

      private:
        ScriptedAds& ads_;
    };

    // ---- Second network ----
    struct Call {
        std::string id;  // game id or placement id
        // Untyped so that one struct serves three listener interfaces. The queue tells the type:
        // each answer method casts back to exactly the pointer type that was stored in its own
        // queue.
        void* listener;
        Owner owner;
    };
    void Initialize(const std::string& gameId, bool testMode, InitializationListener& l,
                    Owner owner) override {
        // Holds the value of the latest call only; the ids of earlier calls stay in secondInits
        // until answered.
        secondTestMode = testMode;
        secondInits.push_back({gameId, &l, std::move(owner)});
    }
    void Load(const std::string& id, LoadListener& l, Owner owner) override {
        secondLoads.push_back({id, &l, std::move(owner)});
    }
    void Show(const std::string& id, ShowListener& l, Owner owner) override {
        secondShows.push_back({id, &l, std::move(owner)});
    }

    // ---- The test's answers ----
    template <class T>
    static T Take(std::vector<T>& list, std::size_t at) {
        // Throws std::out_of_range when the test answers a call that was not made. Later entries
        // move down: with A, B and C waiting, taking index 1 gives B and leaves C at index 1.
        T item = std::move(list.at(at));
        list.erase(list.begin() + static_cast<long>(at));
        return item;
    }
    // The entry has left the queue before the callback runs, so a callback that makes a new
    // request simply adds it at the end.
    void FinishInitialization(std::size_t at = 0) { Take(initializations, at)(); }
    // Does not touch status, privacy or formAvailable; a test whose callback should see new values
    // sets them first.
    void AnswerConsentUpdate(std::optional<FormError> error = std::nullopt) {
        Take(consentUpdates, 0)(error);
    }
    void AnswerFormLoad(std::optional<FormError> error = std::nullopt) {
        auto done = Take(formLoads, 0);
        // With an error the callback gets a null form, otherwise a new form and no error.
        done(error ? nullptr : std::make_shared<Form>(*this), error);
    }
    void DismissForm(std::optional<FormError> error = std::nullopt) { Take(formShows, 0)(error); }

    Held<ScriptedInterstitial> LoadInterstitialNow(std::size_t at = 0, bool fill = true) {
        auto load = Take(interstitialLoads, at);
        if (!fill) {
            load.done(nullptr, LoadAdError{3, "no fill"});
            return {};
        }
        auto alive = std::make_shared<bool>(true);
        auto ad = std::make_unique<ScriptedInterstitial>(alive);
        // The handle is made before the ad is moved away. If the callback drops the ad at once,
        // the returned handle already reports that it no longer exists.
        Held<ScriptedInterstitial> held{ad.get(), alive};
        load.done(std::move(ad), std::nullopt);
        return held;
    }
    Held<ScriptedRewarded> LoadRewardedNow(std::size_t at = 0, bool fill = true) {
        auto load = Take(rewardedLoads, at);
        if (!fill) {
            load.done(nullptr, LoadAdError{3, "no fill"});
            return {};
        }
        auto alive = std::make_shared<bool>(true);
        auto ad = std::make_unique<ScriptedRewarded>(alive);
        Held<ScriptedRewarded> held{ad.get(), alive};
        load.done(std::move(ad), std::nullopt);
        return held;
    }
    // An ad's events, fired the way the SDK does: through a copy, so the
    // handler may destroy the ad it belongs to. A destroyed ad fires nothing.
    template <class Ad>
    static void Closed(const Held<Ad>& held) {
        // Checked through exists(), so an event for a deleted ad is dropped without failing the
        // test.
        if (!held.exists()) return;
        auto handler = held.ad->OnAdFullScreenContentClosed;
        if (handler) handler();
    }
    template <class Ad>
    static void FailedToShow(const Held<Ad>& held) {
        if (!held.exists()) return;
        auto handler = held.ad->OnAdFullScreenContentFailed;
        if (handler) handler(AdError{1, "scripted"});
    }
    template <class Ad>
    static void Paid(const Held<Ad>& held, AdValue value) {
        if (!held.exists()) return;
        auto handler = held.ad->OnAdPaid;
        if (handler) handler(value);
    }
    // Does nothing before Show has stored a handler. The handler is kept, so a second call rewards
    // again.
    static void Reward(const Held<ScriptedRewarded>& held) {
        if (!held.exists()) return;
        auto handler = held.ad->onReward;
        // Qualified because inside this class the plain name means the method.
        if (handler) handler(vornel::Reward{"credits", 30});
    }

    // Second-network answers; a listener whose owner has gone hears nothing.
    void AnswerSecondInit(bool ok, std::size_t at = 0) {
        Call c = Take(secondInits, at);
        // The owner is checked before the listener pointer is used. The call is used up either
        // way, so the next answer goes to the following entry.
        if (c.owner.expired()) return;
        auto* l = static_cast<InitializationListener*>(c.listener);
        if (ok) {
            l->OnInitializationComplete();
        } else {
            l->OnInitializationFailed(InitializationError::InternalError, "scripted");
        }
    }
    void AnswerSecondLoad(bool ok, std::size_t at = 0, std::string placement = "") {
        Call c = Take(secondLoads, at);
        if (c.owner.expired()) return;
        auto* l = static_cast<LoadListener*>(c.listener);
        // A given placement replaces the requested id in the answer: a load of "a" answered with
        // "b" reports "b" to the listener that asked for "a".
        const std::string id = placement.empty() ? c.id : placement;
        if (ok) {
            l->OnPlacementLoaded(id);
        } else {
            l->OnPlacementLoadFailed(id, LoadError::NoFill, "scripted");
        }
    }
    // `state` none: the show failed.
    void AnswerSecondShow(std::optional<ShowCompletionState> state, std::size_t at = 0,
                          std::string placement = "") {
        Call c = Take(secondShows, at);
        if (c.owner.expired()) return;
        auto* l = static_cast<ShowListener*>(c.listener);
        const std::string id = placement.empty() ? c.id : placement;
        if (state) {
            // Start and completion arrive back to back within one answer, while a failed show
            // reports no start at all.
            l->OnPlacementShowStart(id);
            l->OnPlacementShowComplete(id, *state);
        } else {
            l->OnPlacementShowFailure(id, ShowError::VideoPlayerError, "scripted");
        }
    }

    bool mainThread = false;
    RequestConfiguration configuration;
    std::vector<ConsentRequestParameters> consentRequests;
    bool formAvailable = true;
    ConsentStatus status = ConsentStatus::Required;
    PrivacyOptionsRequirementStatus privacy = PrivacyOptionsRequirementStatus::Required;
    bool secondTestMode = false;

    std::vector<std::function<void()>> initializations;
    std::vector<FormCallback> consentUpdates;
    std::vector<std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)>>
        formLoads;
    std::vector<FormCallback> formShows;
    std::vector<Held<ScriptedBanner>> banners;
    std::vector<std::string> bannerUnitIds;
    std::vector<PendingLoad<InterstitialAd>> interstitialLoads;
    std::vector<PendingLoad<RewardedAd>> rewardedLoads;
    std::vector<Call> secondInits, secondLoads, secondShows;
};

}  // namespace vornel::testing
