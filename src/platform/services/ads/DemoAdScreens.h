#pragma once

// What the demo ad network draws, always marked "Ad":
//
//   "Banner Ad"            the bottom band (its own layer, under every other screen)
//   "Consent Form"         the consent question: "Consent", "Do Not Consent"
//   "Interstitial Ad"      primary network, full screen: "Learn More"; "Close Ad" after
//                          its countdown ("Close in 5 s")
//   "Rewarded Ad"          primary network, an animated video: "Reward in 15 s";
//                          "Close Ad" at any time (closing early earns nothing)
//   "Video Ad", "Rewarded Video Ad"   the second network's placements, in its own colours
//
// The countdowns run on the frame clock, so headless runs and tests play them
// frame by frame.

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {

class Engine;
class LinkOpener;
class Node;
class TextMetrics;

enum class DemoNetwork { Primary, Second };

class DemoAdScreens {
  public:
    // `area`: the window and its safe area in design units when a screen
    // opens; `metrics` measures the texts the screens lay out.
    DemoAdScreens(Engine& engine, Node& bannerLayer, Node& overlay,
                  system_ui::ScreenAreaSource area, TextMetrics& metrics, LinkOpener* links,
                  std::string houseAdUrl, SpriteRef promoPicture);

    // `current`: the answer given before (the privacy options reopen the form).
    void ShowConsentForm(std::optional<bool> current, std::function<void(bool consent)> answer);

    // Across the bottom of the safe area, over what the game keeps free there.
    void ShowBanner(float heightInUnits);
    void HideBanner();
    bool bannerShown() const;

    struct FullScreenAd {
        DemoNetwork network = DemoNetwork::Primary;
        bool rewarded = false;
        double seconds = 5.0;
        std::function<void()> onEnd;                     // the countdown reached zero
        std::function<void(bool watchedToEnd)> onClose;  // the player closed it
    };
    void ShowFullScreen(FullScreenAd ad);
    // The name of the full-screen ad on screen, or empty.
    std::string fullScreenShown() const;

  private:
    Engine& engine_;
    Node& bannerLayer_;
    Node& overlay_;
    system_ui::ScreenAreaSource area_;
    TextMetrics& metrics_;
    LinkOpener* links_;
    std::string houseAdUrl_;
    SpriteRef promo_;
};

}  // namespace vornel
