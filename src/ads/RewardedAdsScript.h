#pragma once

// The rewarded video of the free-credits offer, from two networks at once:
// the primary SDK's rewarded ad first, the second network's rewarded
// placement when that is the one ready. A behaviour of the popup's video
// button: made when the popup opens, gone with it. Loads and shows still
// under way then change nothing and call none of its callbacks.
//
// What ShowAd's callback gets:
//   primary: reward earned -> true; closed before the reward -> not called;
//            failed to show -> false
//   second:  completed -> true; skipped or undetermined -> false; failed -> false
//   neither ready -> false, before ShowAd returns

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/services/ads/AdsSdk.h"
#include "platform/services/ads/SecondAdNetwork.h"

namespace vornel {

class RewardedAdsScript final : public Behaviour, public LoadListener, public ShowListener {
  public:
    using Callback = std::function<void(bool rewarded)>;

    // None for either network: that network never has a video.
    RewardedAdsScript(MobileAds* sdk, SecondAdNetwork* network, std::string rewardedUnitId,
                      bool isIos = false);
    ~RewardedAdsScript() override;

    // ---- Fields, in the order the system declares them ----
    std::unique_ptr<RewardedAd> _rewardedAd;
    std::string _androidAdUnitId = "Android_Rewarded";
    std::string _iOsAdUnitId = "iOS_Rewarded";
    std::string _adUnitId;
    bool _isLoaded = false;
    Callback _callback;

    bool IsLoaded() const;
    void LoadAd();
    void ShowAd(Callback callback);

    void OnPlacementLoaded(const std::string& placementId) override;
    void OnPlacementLoadFailed(const std::string& placementId, LoadError error,
                               const std::string& message) override;
    void OnPlacementShowComplete(const std::string& placementId,
                                 ShowCompletionState state) override;
    void OnPlacementShowFailure(const std::string& placementId, ShowError error,
                                const std::string& message) override;
    void OnPlacementShowStart(const std::string& placementId) override;
    void OnPlacementShowClick(const std::string& placementId) override;

  private:
    void RequestAndLoadRewardedAd();
    // Calls the stored callback once with `rewarded`, if there is one.
    void Finish(bool rewarded);

    MobileAds* sdk_;
    SecondAdNetwork* network_;
    std::string rewardedUnitId_;
    bool isIos_;
    // Expires with this controller, before its node's handle does.
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
