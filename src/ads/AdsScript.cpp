#include "ads/AdsScript.h"

#include "core/Logger.h"

namespace vornel {

void AdsScript::InitAds(BannerHeightCallback onBannerHeight) {
    // No ads SDK is attached yet: keep the callback for when a banner loads.
    initStarted_ = true;
    onBannerHeight_ = std::move(onBannerHeight);
    Logger::Log("ads SDK start requested", "AdsScript");
}

void AdsScript::OnBannerLoaded(float heightInPixels) {
    if (!onBannerHeight_) return;
    auto callback = std::move(onBannerHeight_);
    onBannerHeight_ = nullptr;
    callback(heightInPixels);
}

}  // namespace vornel
