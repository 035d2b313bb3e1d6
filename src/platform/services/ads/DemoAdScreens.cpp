#include "platform/services/ads/DemoAdScreens.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {
namespace {

using namespace system_ui;

constexpr const char* kBannerName = "Banner Ad";
constexpr Color kBadge{1.0f, 0.80f, 0.15f, 1.0f};

struct Look {
    Color background, panel, accent, text;
    const char* network;
};

Look LookOf(DemoNetwork network) {
    if (network == DemoNetwork::Primary) {
        return {{0.07f, 0.13f, 0.33f, 1.0f},
                {0.12f, 0.22f, 0.50f, 1.0f},
                {0.40f, 0.72f, 1.0f, 1.0f},
                {1, 1, 1, 1},
                "Demo Ads"};
    }
    return {{0.13f, 0.11f, 0.10f, 1.0f},
            {0.25f, 0.18f, 0.12f, 1.0f},
            {1.0f, 0.55f, 0.12f, 1.0f},
            {1, 1, 1, 1},
            "Demo Video Network"};
}

Node& AddPicture(Node& parent, const char* name, const SpriteRef& sprite, Vec2 size, Vec2 at) {
    auto node = std::make_unique<Node>(name);
    node->size = size;
    node->localPosition = {at.x, at.y, 0.0f};
    ImagePart& image = node->image.emplace();
    image.sprite = sprite;
    image.color = {1, 1, 1, 1};
    image.catchesInput = false;
    return parent.AddChild(std::move(node));
}

Node& AddBadge(Node& parent, Vec2 at) {
    Node& badge = AddBox(parent, "Ad Badge", {56.0f, 32.0f}, at, kBadge);
    AddText(badge, "Label", "Ad", 22, {0.1f, 0.1f, 0.1f, 1.0f}, {50.0f, 30.0f},
            TextAnchor::MiddleCenter, {0, 0});
    return badge;
}

// The countdown of a full-screen ad, its progress bar and a gently pulsing picture.
class AdCountdown final : public Behaviour {
  public:
    AdCountdown(double seconds, bool rewarded, Node& countdown, Node& bar, float barWidth,
                Node& pulse, Node& close, std::function<void()> onEnd)
        : total_(seconds),
          left_(seconds),
          rewarded_(rewarded),
          countdown_(countdown),
          bar_(bar),
          barWidth_(barWidth),
          pulse_(pulse),
          close_(close),
          onEnd_(std::move(onEnd)) {
        Show();
    }
    bool ended() const { return ended_; }

    void Update(const FrameTime& time) override {
        if (!ended_) {
            left_ -= time.deltaTime;
            if (left_ <= 0.0) {
                left_ = 0.0;
                ended_ = true;
                close_.active = true;
                Show();
                auto end = onEnd_;  // may close the ad
                if (end) end();
                return;
            }
            Show();
        }
        const float s = 1.0f + 0.06f * std::sin(static_cast<float>(time.time) * 4.0f);
        pulse_.localScale = {s, s, 1.0f};
    }

  private:
    void Show() {
        const int whole = static_cast<int>(std::ceil(left_));
        if (ended_) {
            countdown_.text->text = rewarded_ ? "Reward earned!" : "Thanks for watching";
        } else {
            countdown_.text->text =
                std::string(rewarded_ ? "Reward in " : "Close in ") + std::to_string(whole) + " s";
        }
        const float done = total_ > 0 ? static_cast<float>(1.0 - left_ / total_) : 1.0f;
        bar_.size.x = barWidth_ * done;
        bar_.localPosition.x = -barWidth_ * 0.5f + bar_.size.x * 0.5f;
    }

    double total_, left_;
    bool rewarded_;
    bool ended_ = false;
    Node& countdown_;
    Node& bar_;
    float barWidth_;
    Node& pulse_;
    Node& close_;
    std::function<void()> onEnd_;
};

}  // namespace

DemoAdScreens::DemoAdScreens(Engine& engine, Node& bannerLayer, Node& overlay,
                             std::function<Vec2()> windowSize, LinkOpener* links,
                             std::string houseAdUrl, SpriteRef promoPicture)
    : engine_(engine),
      bannerLayer_(bannerLayer),
      overlay_(overlay),
      windowSize_(std::move(windowSize)),
      links_(links),
      houseAdUrl_(std::move(houseAdUrl)),
      promo_(std::move(promoPicture)) {}

void DemoAdScreens::ShowConsentForm(std::optional<bool> current,
                                    std::function<void(bool consent)> answer) {
    const Vec2 window = windowSize_();
    Node& screen = OpenScreen(overlay_, "Consent Form", window);
    const Vec2 size{std::min(560.0f, window.x - 40.0f), 480.0f};
    Node& panel = AddBox(screen, "Consent Panel", size, {0, 0}, kSurface);
    const float inner = size.x - 60.0f;
    AddPicture(panel, "Icon", promo_, {72, 72}, {0, size.y * 0.5f - 70.0f});
    AddText(panel, "Title", "Vornel Slots asks for your consent to use your personal data", 30,
            kText, {inner, 80.0f}, TextAnchor::MiddleCenter, {0, size.y * 0.5f - 160.0f});
    AddText(panel, "Body",
            "We and our partners use data such as your device's advertising id to show ads that "
            "suit you and to measure them. You can change your choice at any time under Privacy "
            "Options in the game's settings.",
            22, kSecondaryText, {inner, 130.0f}, TextAnchor::UpperLeft, {0, -5.0f});
    if (current) {
        AddText(panel, "Current Choice",
                std::string("Your choice now: ") + (*current ? "Consent" : "Do Not Consent"), 22,
                kAccent, {inner, 34.0f}, TextAnchor::MiddleLeft, {0, -95.0f});
    }
    auto reply = [this, &screen, answer = std::move(answer),
                  life = screen.lifetime()](bool consent) {
        if (life.expired()) return;
        if (answer) answer(consent);
        engine_.DestroyNow(screen);
    };
    const float y = -size.y * 0.5f + 55.0f;
    AddButton(panel, "Do Not Consent", "Do Not Consent", {inner * 0.5f - 8.0f, 70.0f},
              {-inner * 0.25f - 4.0f, y}, kAccentSoft, kAccent, [reply] { reply(false); });
    AddButton(panel, "Consent", "Consent", {inner * 0.5f - 8.0f, 70.0f}, {inner * 0.25f + 4.0f, y},
              kAccent, kWhite, [reply] { reply(true); });
}

void DemoAdScreens::ShowBanner(float height) {
    HideBanner();
    const Vec2 window = windowSize_();
    Node& banner = AddBox(bannerLayer_, kBannerName, {window.x, height},
                          {0, -window.y * 0.5f + height * 0.5f}, {0.10f, 0.08f, 0.20f, 1.0f});
    const float left = -window.x * 0.5f;
    AddBox(banner, "Top Line", {window.x, 2.0f}, {0, height * 0.5f - 1.0f}, kBadge);
    AddPicture(banner, "Icon", promo_, {height * 0.8f, height * 0.8f}, {left + height * 0.55f, 0});
    AddText(banner, "Headline", "Dorvik Games: more free slot machines", 26, kWhite,
            {window.x - height * 1.2f - 200.0f, height * 0.5f}, TextAnchor::MiddleLeft,
            {left + height * 1.1f + (window.x - height * 1.2f - 200.0f) * 0.5f, height * 0.15f});
    AddText(banner, "Body", "No purchase needed. Tap to see them.", 18, {0.8f, 0.8f, 0.9f, 1.0f},
            {window.x - height * 1.2f - 200.0f, height * 0.35f}, TextAnchor::MiddleLeft,
            {left + height * 1.1f + (window.x - height * 1.2f - 200.0f) * 0.5f, -height * 0.25f});
    AddBadge(banner, {window.x * 0.5f - 160.0f, height * 0.25f});
    AddButton(banner, "Open", "Open", {110.0f, height * 0.6f}, {window.x * 0.5f - 70.0f, 0}, kBadge,
              {0.1f, 0.1f, 0.1f, 1.0f}, [this] {
                  if (links_ != nullptr) links_->Open(houseAdUrl_);
              });
}

void DemoAdScreens::HideBanner() {
    if (Node* banner = bannerLayer_.FindChild(kBannerName)) engine_.DestroyNow(*banner);
}

bool DemoAdScreens::bannerShown() const {
    const Node* banner = bannerLayer_.FindChild(kBannerName);
    return banner != nullptr && !banner->destroyed();
}

void DemoAdScreens::ShowFullScreen(FullScreenAd ad) {
    const Vec2 window = windowSize_();
    const Look look = LookOf(ad.network);
    const char* name = ad.network == DemoNetwork::Primary
                           ? (ad.rewarded ? "Rewarded Ad" : "Interstitial Ad")
                           : (ad.rewarded ? "Rewarded Video Ad" : "Video Ad");
    Node& page = OpenScreen(overlay_, name, window, look.background);
    const float top = window.y * 0.5f;
    const float width = std::min(window.x, 640.0f);

    AddBadge(page, {-width * 0.5f + 50.0f, top - 40.0f});
    AddText(page, "Network", look.network, 24, look.accent, {300.0f, 36.0f}, TextAnchor::MiddleLeft,
            {-width * 0.5f + 240.0f, top - 40.0f});

    // The "video": a pulsing card with the promoted game.
    Node& card = AddBox(page, "Card", {width - 80.0f, 520.0f}, {0, 90.0f}, look.panel);
    Node& pulse = AddPicture(card, "Promo", promo_, {220, 220}, {0, 110.0f});
    AddText(card, "Headline",
            ad.rewarded ? "Watch to the end for free credits" : "Spin more, win more", 36,
            look.text, {width - 140.0f, 60.0f}, TextAnchor::MiddleCenter, {0, -50.0f});
    AddText(card, "Body", "Dorvik Games: free slot machines, no purchase needed.", 24, look.accent,
            {width - 140.0f, 40.0f}, TextAnchor::MiddleCenter, {0, -110.0f});
    const float barWidth = width - 140.0f;
    AddBox(card, "Progress Track", {barWidth, 10.0f}, {0, -200.0f}, {1, 1, 1, 0.2f});
    Node& bar = AddBox(card, "Progress", {0.0f, 10.0f}, {-barWidth * 0.5f, -200.0f}, look.accent);
    Node& countdown = AddText(page, "Countdown", "", 30, look.text, {width - 80.0f, 50.0f},
                              TextAnchor::MiddleCenter, {0, -230.0f});

    AddButton(page, "Learn More", "Learn More", {260.0f, 80.0f}, {0, -330.0f}, look.accent,
              {0.05f, 0.05f, 0.08f, 1.0f}, [this] {
                  if (links_ != nullptr) links_->Open(houseAdUrl_);
              });
    auto onClose = std::move(ad.onClose);
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
    Node& close = AddButton(page, "Close Ad", "Close Ad", {170.0f, 60.0f},
                            {width * 0.5f - 105.0f, top - 40.0f}, {1, 1, 1, 0.15f}, look.text,
                            [this, &page, ended, onClose, life = page.lifetime()] {
                                if (life.expired()) return;
                                engine_.DestroyNow(page);
                                if (onClose) onClose(*ended);
                            });
    // An interstitial can be closed once its countdown is over; a rewarded
    // video at any time, for nothing before its end.
    close.active = ad.rewarded;
    auto onEnd = [ended, end = std::move(ad.onEnd)] {
        *ended = true;
        if (end) end();
    };
    page.AddBehaviour<AdCountdown>(ad.seconds, ad.rewarded, countdown, bar, barWidth, pulse, close,
                                   std::move(onEnd));
}

std::string DemoAdScreens::fullScreenShown() const {
    for (const char* name : {"Interstitial Ad", "Rewarded Ad", "Video Ad", "Rewarded Video Ad"}) {
        const Node* page = overlay_.FindChild(name);
        if (page != nullptr && !page->destroyed()) return name;
    }
    return {};
}

}  // namespace vornel
