#pragma once

// The second ad network for the whole run: its initialisation and its
// interstitial-placement video, which Game::ShowInterstitial falls back to.
// Comes with the scene.
//
//   not initialised -> initialised -> loaded -> showing -> shown (loads again)
//                                                      -> failed (stays loaded)

#include <functional>
#include <memory>
#include <string>

#include "platform/services/ads/SecondAdNetwork.h"

namespace vornel {

class VideoAdsScript final : public InitializationListener,
                             public LoadListener,
                             public ShowListener {
  public:
    using Callback = std::function<void()>;

    // The component's settings, as the scene gives them.
    struct Settings {
        std::string androidGameId;
        std::string iOSGameId;
        bool testMode = false;
        std::string androidAdUnitId = "Android_Interstitial";
        std::string iOsAdUnitId = "iOS_Interstitial";
    };

    VideoAdsScript();
    VideoAdsScript(SecondAdNetwork& network, Settings settings, bool isIos = false);

    // ---- Fields, in the order the system declares them ----
    std::string _androidGameId;
    std::string _iOSGameId;
    bool _testMode = false;
    std::string _androidAdUnitId = "Android_Interstitial";
    std::string _iOsAdUnitId = "iOS_Interstitial";
    std::string _gameId;
    std::string _adUnitId;
    bool _isInitialized = false;
    bool _isLoaded = false;
    Callback _callback;
    Callback _callback_init;

    bool IsLoaded() const { return _isLoaded; }
    void InitializeAds(Callback callback);
    void LoadAd();
    void ShowAd(Callback callback);

    void OnInitializationComplete() override;
    void OnInitializationFailed(InitializationError error, const std::string& message) override;
    void OnPlacementLoaded(const std::string& placementId) override;
    void OnPlacementLoadFailed(const std::string& placementId, LoadError error,
                               const std::string& message) override;
    void OnPlacementShowFailure(const std::string& placementId, ShowError error,
                                const std::string& message) override;
    void OnPlacementShowStart(const std::string& placementId) override;
    void OnPlacementShowClick(const std::string& placementId) override;
    void OnPlacementShowComplete(const std::string& placementId,
                                 ShowCompletionState state) override;

    bool initStarted() const { return initStarted_; }
    SecondAdNetwork* network() const { return network_; }

  private:
    void ChoosePlatformValues();

    SecondAdNetwork* network_ = nullptr;
    bool isIos_ = false;
    bool initStarted_ = false;
    // A show was asked for and has not reported its end.
    bool showing_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
