/*
 * Answers the consent, ad and second-network interfaces from one object, with scheduler waits in
 * place of a real server. A load waits out the latency in Later, then Draw decides whether it is
 * filled; showing a filled ad hands a page to DemoAdScreens, whose callbacks come back as events a
 * frame later. Waiting steps hold a life token weakly, so they lapse when the ad or network behind
 * them replaces or releases it. Ads and forms refer back to the network, so it has to outlive
 * them. Consent reads as unknown until an Update is answered, and second-network loads wait for
 * that network's start.
 */
#include "platform/services/ads/DemoAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/services/ads/DemoConsentStore.h"

namespace vornel {
namespace {

constexpr std::int64_t kInterstitialPaid = 1500;  // micros of a dollar
constexpr std::int64_t kRewardedPaid = 4000;

// The kind of a second-network placement is read from its name, case included: "Rewarded" anywhere
// in the id selects the rewarded fill chance and the video length, while "rewarded" counts as an
// interstitial.
bool IsRewardedPlacement(const std::string& placementId) {
    return placementId.find("Rewarded") != std::string::npos;
}

// Fires an ad's event through a copy: the handler may destroy the ad.
template <class Event, class... Args>
void Fire(const Event& event, const Args&... args) {
    auto handler = event;
    if (handler) handler(args...);
}

}  // namespace

// ---------------- the formats ----------------

class DemoAdNetwork::Banner final : public BannerView {
  public:
    Banner(DemoAdNetwork& net, AdSize size) : net_(net), size_(size) {}
    ~Banner() override { Destroy(); }

    void LoadAd(const AdRequest&) override {
        // The step captures a bare `this`, so it is tied to the banner's own token rather than the
        // network's: the banner may go while the load is pending.
        net_.Later(life_, [this] {
            if (!net_.Draw(net_.settings_.bannerFill)) {
                Fire(OnBannerAdLoadFailed, LoadAdError{3, "demo: no fill"});
                return;
            }
            // Set before the height is taken, because GetHeightInPixels returns 0 until then and
            // the band would have no height.
            loaded_ = true;
            // The latest banner to load takes over the screen; an older one destroyed afterwards
            // no longer matches this pointer and leaves the new band alone.
            net_.shownBanner_ = this;
            net_.screens_.ShowBanner(HeightInUnits());
            Fire(OnBannerAdLoaded);
        });
    }
    float GetHeightInPixels() const override {
        return loaded_ ? static_cast<float>(size_.height) * net_.screen_.dpi / 160.0f : 0.0f;
    }
    void Destroy() override {
        life_ = std::make_shared<const int>(0);  // answers still on their way are dropped
        if (net_.shownBanner_ == this) {
            net_.shownBanner_ = nullptr;
            net_.screens_.HideBanner();
        }
        loaded_ = false;
    }

  private:
    // Converts pixels to the camera's units. The orthographic size is half the view's height,
    // hence the doubling: with a size of 640 and a window 2560 pixels high, 100 pixels become 1280
    // * 100 / 2560 = 50 units.
    float HeightInUnits() const {
        const float windowUnits = net_.engine_.cameraOrthographicSize() * 2.0f;
        return windowUnits * GetHeightInPixels() / net_.screen_.height;
    }
    DemoAdNetwork& net_;
    AdSize size_;
    bool loaded_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// What the interstitial and the rewarded ad share: showing once, then gone.
template <class Base>
class DemoFullScreen : public Base {
  public:
    explicit DemoFullScreen(DemoAdNetwork& net) : net_(net) {}
    bool CanShowAd() const override { return !shown_ && !destroyed_; }
    // Cuts off events still to come, the reward included, but does not close a page that is
    // already open.
    void Destroy() override {
        destroyed_ = true;
        life_ = std::make_shared<const int>(0);
    }

  protected:
    // Shows the page, or fails, and reports as the SDK does, a frame later.
    void Present(bool rewarded, double seconds, std::int64_t paid, std::function<void()> onEnd);

    DemoAdNetwork& net_;
    bool shown_ = false;
    bool destroyed_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

class DemoAdNetwork::Interstitial final : public DemoFullScreen<InterstitialAd> {
  public:
    using DemoFullScreen::DemoFullScreen;
    void Show() override {
        Present(false, net_.settings_.interstitialSeconds, kInterstitialPaid, {});
    }
};

class DemoAdNetwork::Rewarded final : public DemoFullScreen<RewardedAd> {
  public:
    using DemoFullScreen::DemoFullScreen;
    // The reward hangs on the end of the countdown, not on closing, so a video closed early earns
    // nothing.
    void Show(std::function<void(const Reward&)> onReward) override {
        Present(true, net_.settings_.videoSeconds, kRewardedPaid, [onReward] {
            if (onReward) onReward(Reward{"credits", 1});
        });
    }
};

template <class Base>
void DemoFullScreen<Base>::Present(bool rewarded, double seconds, std::int64_t paid,
                                   std::function<void()> onEnd) {
    Scheduler& scheduler = net_.engine_.scheduler();
    if (shown_ || destroyed_) {
        scheduler.WaitFrame(life_, [this] {
            Fire(this->OnAdFullScreenContentFailed, AdError{4, "demo: the ad was shown already"});
        });
        return;
    }
    // Marked before the draw, so a failed show uses the ad up as well.
    shown_ = true;
    if (net_.Draw(net_.settings_.showFailure)) {
        scheduler.WaitFrame(life_, [this] {
            Fire(this->OnAdFullScreenContentFailed, AdError{1, "demo: the ad failed to show"});
        });
        return;
    }
    // Held weakly, since the page may outlast the ad: a strong copy in the page's callbacks would
    // keep the token alive after Destroy and let steps run for an ad that is gone.
    std::weak_ptr<const void> alive = life_;
    DemoAdScreens::FullScreenAd page;
    page.network = DemoNetwork::Primary;
    page.rewarded = rewarded;
    page.seconds = seconds;
    page.onEnd = [&scheduler, alive, onEnd = std::move(onEnd)] {
        if (onEnd) scheduler.WaitFrame(alive, onEnd);
    };
    // The page's watched-to-the-end flag is ignored, as the reward has its own path through onEnd.
    page.onClose = [this, &scheduler, alive](bool) {
        scheduler.WaitFrame(alive, [this] { Fire(this->OnAdFullScreenContentClosed); });
    };
    net_.screens_.ShowFullScreen(std::move(page));
    scheduler.WaitFrame(life_, [this, paid] {
        Fire(this->OnAdFullScreenContentOpened);
        Fire(this->OnAdImpressionRecorded);
        Fire(this->OnAdPaid, AdValue{"USD", paid});
    });
}

class DemoAdNetwork::Form final : public ConsentForm {
  public:
    explicit Form(DemoAdNetwork& net) : net_(net) {}
    void Show(FormCallback onDismissed) override { net_.ShowConsentPage(std::move(onDismissed)); }

  private:
    DemoAdNetwork& net_;
};

// ---------------- the network ----------------

DemoAdNetwork::DemoAdNetwork(Engine& engine, DemoAdScreens& screens, DemoConsentStore& consent,
                             DemoAdSettings settings, ScreenMetrics screen)
    : engine_(engine),
      screens_(screens),
      consent_(consent),
      settings_(std::move(settings)),
      screen_(screen) {}

DemoAdNetwork::~DemoAdNetwork() = default;

void DemoAdNetwork::Later(std::weak_ptr<const void> owner, std::function<void()> step) {
    engine_.scheduler().WaitSeconds(settings_.latency, std::move(owner), std::move(step));
}

bool DemoAdNetwork::Draw(double chance) {
    // Certain outcomes take no draw, so a filled demo leaves the game's draws alone.
    if (chance <= 0.0) return false;
    if (chance >= 1.0) return true;
    // The chance is compared in thousandths: 0.25 gives a limit of 250, and 0.0004 rounds down to
    // 0.
    return engine_.random().Range(0, 1000) < static_cast<int>(std::lround(chance * 1000.0));
}

void DemoAdNetwork::SetRaiseAdEventsOnMainThread(bool onMainThread) {
    mainThread_ = onMainThread;
}

void DemoAdNetwork::SetRequestConfiguration(const RequestConfiguration& configuration) {
    configuration_ = configuration;
}

void DemoAdNetwork::Initialize(std::function<void()> onComplete) {
    Later(life_, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
}

// For a 1080 by 1920 screen at 480 dpi a pixel is a third of a dp: the full width is 360 dp, 360 /
// 6.4 = 56.25 rounds to 56, and the cap is min(90, 640 * 0.15) = 90, so the result is 360 by 56.
AdSize DemoAdNetwork::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) const {
    const float dpPerPixel = 160.0f / screen_.dpi;
    const float widthDp = width == AdSize::FullWidth ? screen_.width * dpPerPixel : float(width);
    // Anchored adaptive: about 6.4 times as wide as high, 50 to 90 dp, and
    // never more than 15 % of the screen.
    const float highest = std::max(50.0f, std::min(90.0f, screen_.height * dpPerPixel * 0.15f));
    // On a screen 300 dp high 15 % would be 45 dp. The 50 dp floor wins there, which also keeps
    // the upper bound from falling below the lower one, as std::clamp requires.
    const float height = std::clamp(std::round(widthDp / 6.4f), 50.0f, highest);
    return {static_cast<int>(std::lround(widthDp)), static_cast<int>(height)};
}

std::unique_ptr<BannerView> DemoAdNetwork::CreateBannerView(const std::string&, const AdSize& size,
                                                            AdPosition) {
    return std::make_unique<Banner>(*this, size);
}

float DemoAdNetwork::bannerHeightInPixels() const {
    return shownBanner_ != nullptr ? shownBanner_->GetHeightInPixels() : 0.0f;
}

void DemoAdNetwork::LoadInterstitial(const std::string&, const AdRequest&,
                                     AdLoadCallback<InterstitialAd> onLoaded) {
    // The draw is made when the answer falls due, not at the request. onLoaded must hold a
    // callable; it receives either an ad, which it then owns, or an error.
    Later(life_, [this, onLoaded = std::move(onLoaded)] {
        if (!Draw(settings_.interstitialFill)) {
            onLoaded(nullptr, LoadAdError{3, "demo: no fill"});
            return;
        }
        onLoaded(std::make_unique<Interstitial>(*this), std::nullopt);
    });
}

void DemoAdNetwork::LoadRewarded(const std::string&, const AdRequest&,
                                 AdLoadCallback<RewardedAd> onLoaded) {
    Later(life_, [this, onLoaded = std::move(onLoaded)] {
        if (!Draw(settings_.rewardedFill)) {
            onLoaded(nullptr, LoadAdError{3, "demo: no fill"});
            return;
        }
        onLoaded(std::make_unique<Rewarded>(*this), std::nullopt);
    });
}

// ---------------- consent ----------------

bool DemoAdNetwork::InEea() const {
    // The setting outranks the game's request; with another value the geography of the latest
    // Update decides. Before the first Update the optional is empty, compares unequal to EEA and
    // gives false.
    if (settings_.consentGeography == "eea") return true;
    if (settings_.consentGeography == "not_eea") return false;
    return requestedGeography_ == DebugGeography::EEA;
}

void DemoAdNetwork::Update(const ConsentRequestParameters& request, FormCallback onUpdated) {
    // Takes effect at once, while updated_ waits for the answer: after a first Update the status
    // stays Unknown in between, but on a repeated one the new geography already counts.
    requestedGeography_ = request.consentDebugSettings.debugGeography;
    Later(life_, [this, onUpdated = std::move(onUpdated)] {
        updated_ = true;
        if (onUpdated) onUpdated(std::nullopt);
    });
}

bool DemoAdNetwork::IsConsentFormAvailable() const {
    return updated_ && InEea();
}

// A forced status outranks both the geography and the stored answer, but not the wait for the
// first Update.
ConsentStatus DemoAdNetwork::GetConsentStatus() const {
    if (!updated_) return ConsentStatus::Unknown;
    if (settings_.consentStatus == "required") return ConsentStatus::Required;
    if (settings_.consentStatus == "obtained") return ConsentStatus::Obtained;
    if (settings_.consentStatus == "not_required") return ConsentStatus::NotRequired;
    if (!InEea()) return ConsentStatus::NotRequired;
    // Tests whether an answer is stored, not which one: a refusal also counts as Obtained.
    return consent_.Choice() ? ConsentStatus::Obtained : ConsentStatus::Required;
}

PrivacyOptionsRequirementStatus DemoAdNetwork::GetPrivacyOptionsRequirementStatus() const {
    if (!updated_) return PrivacyOptionsRequirementStatus::Unknown;
    return InEea() ? PrivacyOptionsRequirementStatus::Required
                   : PrivacyOptionsRequirementStatus::NotRequired;
}

void DemoAdNetwork::LoadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) {
    Later(life_, [this, onLoaded = std::move(onLoaded)] {
        // Checked when the answer is due, so an Update completed in the meantime counts.
        if (!IsConsentFormAvailable()) {
            onLoaded(nullptr, FormError{1, "demo: no consent form for this geography"});
            return;
        }
        onLoaded(std::make_shared<Form>(*this), std::nullopt);
    });
}

void DemoAdNetwork::ShowPrivacyOptionsForm(FormCallback onDismissed) {
    if (!InEea()) {
        engine_.scheduler().WaitFrame(life_, [onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(FormError{2, "demo: privacy options are not required"});
        });
        return;
    }
    ShowConsentPage(std::move(onDismissed));
}

void DemoAdNetwork::ShowConsentPage(FormCallback onDismissed) {
    screens_.ShowConsentForm(consent_.Choice(),
                             [this, onDismissed = std::move(onDismissed)](bool consented) {
                                 // Stored before the game is told, so that a handler asking for
                                 // the consent status finds the new answer in place.
                                 consent_.SetChoice(consented);
                                 engine_.scheduler().WaitFrame(life_, [onDismissed] {
                                     if (onDismissed) onDismissed(std::nullopt);
                                 });
                             });
}

// ---------------- the second network ----------------

void DemoAdNetwork::Initialize(const std::string&, bool, InitializationListener& listener,
                               Owner owner) {
    // A repeated call leaves a ready or failed network in that state until the new answer arrives,
    // so loads go on being answered.
    if (secondState_ == SecondState::NotStarted) secondState_ = SecondState::Starting;
    Later(life_, [this, &listener, owner] {
        // Settled before the owner is checked: the network has its outcome even if the listener
        // has gone, and waiting loads can be answered.
        secondState_ = settings_.secondInitFailure ? SecondState::Failed : SecondState::Ready;
        if (owner.expired()) return;
        if (secondState_ == SecondState::Failed) {
            listener.OnInitializationFailed(InitializationError::InternalError,
                                            "demo: the second network is set to fail");
        } else {
            listener.OnInitializationComplete();
        }
    });
}

void DemoAdNetwork::Load(const std::string& placementId, LoadListener& listener, Owner owner) {
    Later(life_, [this, placementId, &listener, owner] {
        if (owner.expired()) return;
        if (secondState_ == SecondState::NotStarted || secondState_ == SecondState::Starting) {
            // With a latency of 0.5 s, a Load at 0 s and Initialize at 0.7 s, this looks at about
            // 0.5, 1.0 and 1.5 s and is answered at the last, the start having finished at 1.2 s.
            // Without an Initialize it goes on waiting while its owner lives.
            Load(placementId, listener, owner);  // answered once the network has started
            return;
        }
        const double fill = IsRewardedPlacement(placementId) ? settings_.secondRewardedFill
                                                             : settings_.secondInterstitialFill;
        if (secondState_ == SecondState::Failed) {
            listener.OnPlacementLoadFailed(placementId, LoadError::Initializing,
                                           "demo: the second network did not start");
        } else if (Draw(fill)) {
            secondLoaded_.insert(placementId);
            listener.OnPlacementLoaded(placementId);
        } else {
            listener.OnPlacementLoadFailed(placementId, LoadError::NoFill, "demo: no fill");
        }
    });
}

void DemoAdNetwork::Show(const std::string& placementId, ShowListener& listener, Owner owner) {
    engine_.scheduler().WaitFrame(life_, [this, placementId, &listener, owner] {
        if (owner.expired()) return;
        if (secondLoaded_.count(placementId) == 0) {
            listener.OnPlacementShowFailure(placementId, ShowError::NotReady,
                                            "demo: nothing loaded for this placement");
            return;
        }
        // This failure comes before the erase, so the placement stays loaded and can be shown
        // again, unlike a primary ad after a failed show.
        if (Draw(settings_.showFailure)) {
            listener.OnPlacementShowFailure(placementId, ShowError::VideoPlayerError,
                                            "demo: the video failed to play");
            return;
        }
        secondLoaded_.erase(placementId);
        listener.OnPlacementShowStart(placementId);
        DemoAdScreens::FullScreenAd page;
        page.network = DemoNetwork::Second;
        page.rewarded = IsRewardedPlacement(placementId);
        page.seconds = page.rewarded ? settings_.videoSeconds : settings_.interstitialSeconds;
        page.onClose = [this, placementId, &listener, owner](bool watchedToEnd) {
            // Two lifetimes matter here: life_ covers the network, while owner tells whether the
            // listener may still be called.
            engine_.scheduler().WaitFrame(life_, [placementId, &listener, owner, watchedToEnd] {
                if (owner.expired()) return;
                listener.OnPlacementShowComplete(placementId, watchedToEnd
                                                                  ? ShowCompletionState::Completed
                                                                  : ShowCompletionState::Skipped);
            });
        };
        screens_.ShowFullScreen(std::move(page));
    });
}

}  // namespace vornel
