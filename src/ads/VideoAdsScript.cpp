#include "ads/VideoAdsScript.h"

#include "core/Logger.h"

namespace vornel {

VideoAdsScript::VideoAdsScript() {
    ChoosePlatformValues();
}

VideoAdsScript::VideoAdsScript(SecondAdNetwork& network, Settings settings, bool isIos)
    : _androidGameId(std::move(settings.androidGameId)),
      _iOSGameId(std::move(settings.iOSGameId)),
      _testMode(settings.testMode),
      _androidAdUnitId(std::move(settings.androidAdUnitId)),
      _iOsAdUnitId(std::move(settings.iOsAdUnitId)),
      network_(&network),
      isIos_(isIos) {
    ChoosePlatformValues();
}

void VideoAdsScript::ChoosePlatformValues() {
    _gameId = isIos_ ? _iOSGameId : _androidGameId;
    _adUnitId = isIos_ ? _iOsAdUnitId : _androidAdUnitId;
}

void VideoAdsScript::InitializeAds(Callback callback) {
    initStarted_ = true;
    ChoosePlatformValues();
    _callback_init = std::move(callback);
    if (network_ != nullptr) network_->Initialize(_gameId, _testMode, *this, life_);
}

void VideoAdsScript::OnInitializationComplete() {
    _isInitialized = true;
    if (_callback_init) _callback_init();  // it stays stored
}

void VideoAdsScript::OnInitializationFailed(InitializationError, const std::string& message) {
    // No retry: the second network sits out the rest of the run.
    _isInitialized = false;
    Logger::Log("second ad network failed to start: " + message, "VideoAdsScript");
}

void VideoAdsScript::LoadAd() {
    if (!_isInitialized || network_ == nullptr) return;
    network_->Load(_adUnitId, *this, life_);
}

void VideoAdsScript::ShowAd(Callback callback) {
    // The caller has asked IsLoaded. A second request while the video is on
    // screen is answered at once: replacing the waiting callback would lose it.
    if (showing_) {
        if (callback) callback();
        return;
    }
    showing_ = true;
    _callback = std::move(callback);
    if (network_ != nullptr) network_->Show(_adUnitId, *this, life_);
}

void VideoAdsScript::OnPlacementLoaded(const std::string& placementId) {
    if (placementId == _adUnitId) _isLoaded = true;
}

void VideoAdsScript::OnPlacementLoadFailed(const std::string&, LoadError, const std::string&) {}

void VideoAdsScript::OnPlacementShowFailure(const std::string& placementId, ShowError,
                                            const std::string&) {
    if (placementId != _adUnitId) return;
    showing_ = false;
    // Still marked loaded: the next ShowInterstitial tries the same placement.
    Callback callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
}

void VideoAdsScript::OnPlacementShowStart(const std::string&) {}
void VideoAdsScript::OnPlacementShowClick(const std::string&) {}

void VideoAdsScript::OnPlacementShowComplete(const std::string& placementId, ShowCompletionState) {
    if (placementId != _adUnitId) return;
    showing_ = false;
    // Skipped counts like completed: the caller goes on, and the next video loads.
    Callback callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
    _isLoaded = false;
    LoadAd();
}

}  // namespace vornel
