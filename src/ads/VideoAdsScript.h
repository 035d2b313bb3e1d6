#pragma once

// The second ad network: its initialisation and its interstitial-placement video.
// Comes with the scene.

#include <functional>

namespace vornel {

class VideoAdsScript {
  public:
    // Starts the network; `onComplete` runs once initialisation has finished.
    void InitializeAds(std::function<void()> onComplete);
    // Loads the next video.
    void LoadAd();

    bool initStarted() const { return initStarted_; }

  private:
    bool initStarted_ = false;
    std::function<void()> onComplete_;
};

}  // namespace vornel
