#include "ads/VideoAdsScript.h"

#include "core/Logger.h"

namespace vornel {

void VideoAdsScript::InitializeAds(std::function<void()> onComplete) {
    // No network is attached yet: initialisation never completes, so no video loads.
    initStarted_ = true;
    onComplete_ = std::move(onComplete);
    Logger::Log("second ad network start requested", "VideoAdsScript");
}

void VideoAdsScript::LoadAd() {
    Logger::Log("video load requested", "VideoAdsScript");
}

}  // namespace vornel
