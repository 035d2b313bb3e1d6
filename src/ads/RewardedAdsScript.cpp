/*
 * Offers one rewarded video from two networks and turns their differing reports into a single yes
 * or no for the caller of ShowAd. LoadAd asks both networks; ShowAd prefers the primary ad and
 * falls back to the second network's placement. The waiting callback sits in _callback until
 * Finish takes it out and calls it, so later reports of the same show find nothing to answer.
 * life_ tells completions that arrive late that this object has gone.
 */
#include "ads/RewardedAdsScript.h"

#include "core/Logger.h"

namespace vornel {

RewardedAdsScript::RewardedAdsScript(MobileAds* sdk, SecondAdNetwork* network,
                                     std::string rewardedUnitId, bool isIos)
    : sdk_(sdk), network_(network), rewardedUnitId_(std::move(rewardedUnitId)), isIos_(isIos) {}

RewardedAdsScript::~RewardedAdsScript() {
    if (_rewardedAd) _rewardedAd->Destroy();
}

bool RewardedAdsScript::IsLoaded() const {
    return _isLoaded || (_rewardedAd && _rewardedAd->CanShowAd());
}

// The id and the flag are set before Load, because OnPlacementLoaded compares against _adUnitId
// and may be called from inside it.
void RewardedAdsScript::LoadAd() {
    _adUnitId = isIos_ ? _iOsAdUnitId : _androidAdUnitId;
    _isLoaded = false;
    // Asked whether or not the network has finished starting: its answer decides.
    if (network_ != nullptr) network_->Load(_adUnitId, *this, life_);
    RequestAndLoadRewardedAd();
}

// The held ad goes first, so IsLoaded stops counting it while the next one loads.
void RewardedAdsScript::RequestAndLoadRewardedAd() {
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
    if (sdk_ == nullptr) return;
    sdk_->LoadRewarded(
        rewardedUnitId_, AdRequest{},
        [this, alive = std::weak_ptr<const int>(life_)](std::unique_ptr<RewardedAd> ad,
                                                        std::optional<LoadAdError> error) {
            if (alive.expired() || error || !ad) return;  // no retry
            // A second request may have filled the slot while this load was under way; the newer
            // arrival replaces that ad.
            if (_rewardedAd) _rewardedAd->Destroy();
            _rewardedAd = std::move(ad);
            // Closing is not an answer: the reward handler has given it, or
            // the player left before the reward and the callback keeps waiting.
            _rewardedAd->OnAdFullScreenContentClosed = [this, alive] {
                if (!alive.expired()) RequestAndLoadRewardedAd();
            };
            _rewardedAd->OnAdFullScreenContentFailed = [this, alive](const AdError&) {
                if (alive.expired()) return;
                // The caller is answered before the reload destroys the ad that failed.
                Finish(false);
                RequestAndLoadRewardedAd();
            };
            _rewardedAd->OnAdPaid = [](const AdValue& value) {
                Logger::Log("Rewarded ad received a paid event. (currency: " + value.currencyCode +
                            ", value: " + std::to_string(value.value));
            };
        });
}

// The member is emptied before the call, so a callback that starts another show can store a new
// one without it being wiped afterwards.
void RewardedAdsScript::Finish(bool rewarded) {
    Callback callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback(rewarded);
}

void RewardedAdsScript::ShowAd(Callback callback) {
    // A callback left from a primary ad closed before its reward is dropped here uncalled, so the
    // new show cannot answer it.
    _callback = nullptr;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // Stored before Show, so a reward or a failure reported from inside it finds its caller.
        _callback = std::move(callback);
        _rewardedAd->Show([this, alive = std::weak_ptr<const int>(life_)](const Reward&) {
            if (!alive.expired()) Finish(true);
        });
        return;
    }
    if (_isLoaded && network_ != nullptr) {
        _callback = std::move(callback);
        network_->Show(_adUnitId, *this, life_);
        return;
    }
    if (callback) callback(false);
}

// Reports for other placements do not count: the flag stands for _adUnitId alone.
void RewardedAdsScript::OnPlacementLoaded(const std::string& placementId) {
    if (placementId == _adUnitId) _isLoaded = true;
}

void RewardedAdsScript::OnPlacementLoadFailed(const std::string&, LoadError, const std::string&) {
    _isLoaded = false;
}

void RewardedAdsScript::OnPlacementShowComplete(const std::string& placementId,
                                                ShowCompletionState state) {
    // A true answer needs both the right placement and a completed view; a skipped video gives
    // false.
    if (placementId == _adUnitId && state == ShowCompletionState::Completed) {
        Finish(true);
        if (network_ != nullptr) network_->Load(_adUnitId, *this, life_);
        return;
    }
    Finish(false);
}

// No reward was earned, so the caller gets false, and the placement is then requested again.
void RewardedAdsScript::OnPlacementShowFailure(const std::string&, ShowError, const std::string&) {
    Finish(false);
    if (network_ != nullptr) network_->Load(_adUnitId, *this, life_);
}

// Starts and clicks decide nothing; the answer waits for completion or failure.
void RewardedAdsScript::OnPlacementShowStart(const std::string&) {}
void RewardedAdsScript::OnPlacementShowClick(const std::string&) {}

}  // namespace vornel
