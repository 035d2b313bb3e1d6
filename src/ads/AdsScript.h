#pragma once

// Consent, banner and interstitial ads. Comes with the scene.

#include <functional>

namespace vornel {

class AdsScript {
  public:
    using BannerHeightCallback = std::function<void(float heightInPixels)>;

    // Starts the ads SDK. `onBannerHeight` is called once, when the first banner
    // has loaded, with the banner's height in pixels.
    void InitAds(BannerHeightCallback onBannerHeight);

    // The ad network reports a loaded banner. The first one's height goes to
    // the InitAds callback; later banners change nothing.
    void OnBannerLoaded(float heightInPixels);

    bool initStarted() const { return initStarted_; }

  private:
    bool initStarted_ = false;
    BannerHeightCallback onBannerHeight_;
};

}  // namespace vornel
