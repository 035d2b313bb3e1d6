/*
 * Builds the consent form, the banner band and the full-screen ad pages out of nodes, and passes
 * the player's taps back through callbacks. Positions and sizes are worked out from the screen
 * area as it is when something is shown. What is on screen is not stored but looked up by node
 * name, so the names tie the showing, hiding and querying methods together. On a full-screen page
 * an AdCountdown runs the clock, fills the bar and unlocks the close button; a shared flag tells
 * the close callback whether the countdown had finished.
 */
#include "platform/services/ads/DemoAdScreens.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TextMetrics.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {
namespace {

using namespace system_ui;

// HideBanner and bannerShown find the band by this name, so ShowBanner has to create it under the
// same one.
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

// The yellow "Ad" tag, `height` high.
Node& AddBadge(Node& parent, Vec2 at, float height) {
    // The box is 1.8 times as wide as high: a height of 32 gives 57.6 by 32 with text size 22.
    // ShowBanner relies on that ratio when it takes 0.9 times the height as half the badge's
    // width.
    Node& badge = AddBox(parent, "Ad Badge", {height * 1.8f, height}, at, kBadge);
    AddText(badge, "Label", "Ad", static_cast<int>(height * 0.7f), {0.1f, 0.1f, 0.1f, 1.0f},
            {height * 1.6f, height}, TextAnchor::MiddleCenter, {0, 0});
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
        // Fills in the text and the bar before the first update, so the page does not open with an
        // empty countdown. The countdown node must already have its text part.
        Show();
    }
    bool ended() const { return ended_; }

    void Update(const FrameTime& time) override {
        if (!ended_) {
            left_ -= time.deltaTime;
            if (left_ <= 0.0) {
                left_ = 0.0;
                // Set before Show, which picks the closing words by this flag.
                ended_ = true;
                close_.active = true;
                Show();
                auto end = onEnd_;  // may close the ad
                if (end) end();
                // The callback may have destroyed this behaviour along with the page, so no member
                // is touched after it.
                return;
            }
            Show();
        }
        // Swings the scale between 0.94 and 1.06, one full pulse taking about 1.6 seconds; it
        // carries on after the countdown has ended.
        const float s = 1.0f + 0.06f * std::sin(static_cast<float>(time.time) * 4.0f);
        pulse_.localScale = {s, s, 1.0f};
    }

  private:
    void Show() {
        // Rounded up, so 4.2 seconds left read as 5 and the last fraction of a second still reads
        // as 1.
        const int whole = static_cast<int>(std::ceil(left_));
        if (ended_) {
            countdown_.text->text = rewarded_ ? "Reward earned!" : "Thanks for watching";
        } else {
            countdown_.text->text =
                std::string(rewarded_ ? "Reward in " : "Close in ") + std::to_string(whole) + " s";
        }
        // A length of 0 counts as done, which avoids dividing by it. With 4 of 10 seconds left and
        // a track of 500, the bar is 300 wide and centred at -250 + 150 = -100, so its left edge
        // stays on the track's left end while it grows.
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
                             system_ui::ScreenAreaSource area, TextMetrics& metrics,
                             LinkOpener* links, std::string houseAdUrl, SpriteRef promoPicture)
    : engine_(engine),
      bannerLayer_(bannerLayer),
      overlay_(overlay),
      area_(std::move(area)),
      metrics_(metrics),
      links_(links),
      houseAdUrl_(std::move(houseAdUrl)),
      promo_(std::move(promoPicture)) {}

void DemoAdScreens::ShowConsentForm(std::optional<bool> current,
                                    std::function<void(bool consent)> answer) {
    const ScreenArea area = area_();
    Node& screen = OpenScreen(overlay_, "Consent Form", area.window);
    // Leaves at least 20 units on either side: a safe area 400 wide gives a panel of 360 and an
    // inner width of 300.
    const float width = std::min(560.0f, area.safe.size.x - 40.0f);
    Node& panel = AddBox(screen, "Consent Panel", {width, 0.0f}, area.safe.centre, kSurface);
    const float inner = width - 60.0f;
    Column column(panel, metrics_, inner, 0.0f, 28.0f);
    AddPicture(panel, "Icon", promo_, {72, 72}, {0.0f, column.Block(72.0f)});
    column.Gap(16.0f);
    column.Text("Title", "Vornel Slots asks for your consent to use your personal data", 30, kText,
                TextAnchor::UpperCenter);
    column.Gap(14.0f);
    column.Text("Body",
                "We and our partners use data such as your device's advertising id to show ads "
                "that suit you and to measure them. You can change your choice at any time under "
                "Privacy Options in the game's settings.",
                22, kSecondaryText);
    // Empty when no earlier answer exists; the line is then left out.
    if (current) {
        column.Gap(12.0f);
        column.Text("Current Choice",
                    std::string("Your choice now: ") + (*current ? "Consent" : "Do Not Consent"),
                    22, kAccent);
    }
    column.Gap(26.0f);
    // Both buttons share this closure. The screen's lifetime is checked first, so a tap that comes
    // after the screen has gone gives no second answer.
    auto reply = [this, &screen, answer = std::move(answer),
                  life = screen.lifetime()](bool consent) {
        if (life.expired()) return;
        if (answer) answer(consent);
        engine_.DestroyNow(screen);
    };
    const float y = column.Block(70.0f);
    // The two buttons split the inner width with a gap of 16: at 500 each is 242 wide, centred at
    // -129 and 129, so they cover -250 to -8 and 8 to 250.
    AddButton(panel, "Do Not Consent", "Do Not Consent", {inner * 0.5f - 8.0f, 70.0f},
              {-inner * 0.25f - 4.0f, y}, kAccentSoft, kAccent, [reply] { reply(false); });
    AddButton(panel, "Consent", "Consent", {inner * 0.5f - 8.0f, 70.0f}, {inner * 0.25f + 4.0f, y},
              kAccent, kWhite, [reply] { reply(true); });
    column.Finish(26.0f);
}

void DemoAdScreens::ShowBanner(float height) {
    // Removes the previous band first, since HideBanner finds one node by name and a second would
    // be left behind.
    HideBanner();
    const ScreenArea area = area_();
    const float width = area.safe.size.x;
    Node& banner = AddBox(bannerLayer_, kBannerName, {width, height},
                          {area.safe.centre.x, area.safe.bottom() + height * 0.5f},
                          {0.10f, 0.08f, 0.20f, 1.0f});
    AddBox(banner, "Top Line", {width, 2.0f}, {0, height * 0.5f - 1.0f}, kBadge);
    // Across the band, left to right: the icon, the two lines of text, the
    // "Ad" badge and "Open", all sized by the band's height (50 to 90 dp),
    // the texts on one line each, shrunk to the room left for them.
    const float pad = std::max(8.0f, height * 0.12f);
    // Positions inside the band count from its centre, so its left edge is at minus half the
    // width.
    const float left = -width * 0.5f;
    const float icon = std::min(height * 0.78f, 72.0f);
    AddPicture(banner, "Icon", promo_, {icon, icon}, {left + pad + icon * 0.5f, 0});
    const Vec2 open{std::clamp(height * 1.5f, 110.0f, 140.0f), std::min(height * 0.6f, 64.0f)};
    const float openX = width * 0.5f - pad - open.x * 0.5f;
    AddButton(banner, "Open", "Open", open, {openX, 0}, kBadge, {0.1f, 0.1f, 0.1f, 1.0f}, [this] {
        if (links_ != nullptr) links_->Open(houseAdUrl_);
    });
    const float badgeHeight = std::clamp(height * 0.32f, 24.0f, 30.0f);
    const float badgeX = openX - open.x * 0.5f - 10.0f - badgeHeight * 0.9f;
    AddBadge(banner, {badgeX, 0}, badgeHeight);
    const float textLeft = left + pad + icon + 12.0f;
    // What is left between icon and badge. For a band 720 by 100 the pad is 12, the icon 72 and
    // the button 140 wide at 278; the badge, 30 high, sits at 171, the text starts at -264, and
    // the room is 171 - 27 - 12 + 264 = 396.
    const float textWidth = badgeX - badgeHeight * 0.9f - 12.0f - textLeft;
    // The headline as large as the band and its room allow, the body smaller.
    const char* headlineText = "Dorvik Games: more free slot machines";
    int headlineSize = static_cast<int>(std::clamp(height * 0.36f, 20.0f, 28.0f));
    const float headlineWidth = Measure(metrics_, headlineText, headlineSize, 0.0f).x;
    if (headlineWidth > textWidth && headlineWidth > 0.0f) {
        // Scales the size by the ratio of room to measured width: size 28 measuring 500 in a room
        // of 396 becomes 22. The floor of 8 holds even where the room is tiny or negative.
        headlineSize = std::max(8, static_cast<int>(headlineSize * textWidth / headlineWidth));
    }
    // At most four fifths of the headline, so the body shrinks with it: a headline of 22 limits it
    // to 17.
    const int bodySize =
        std::min(static_cast<int>(std::clamp(height * 0.26f, 15.0f, 21.0f)), headlineSize * 4 / 5);
    // "Ag" has both a tall letter and a descender, so its height stands for a full line.
    const float headline = Measure(metrics_, "Ag", headlineSize, 0.0f).y;
    const float body = Measure(metrics_, "Ag", bodySize, 0.0f).y;
    const float top = (headline + body) * 0.5f;  // of the pair, centred in the band
    AddLine(banner, metrics_, "Headline", headlineText, headlineSize, kWhite, textWidth,
            TextAnchor::MiddleLeft, {textLeft + textWidth * 0.5f, top - headline * 0.5f});
    AddLine(banner, metrics_, "Body", "No purchase needed. Tap to see them.", bodySize,
            {0.8f, 0.8f, 0.9f, 1.0f}, textWidth, TextAnchor::MiddleLeft,
            {textLeft + textWidth * 0.5f, top - headline - body * 0.5f});
}

void DemoAdScreens::HideBanner() {
    if (Node* banner = bannerLayer_.FindChild(kBannerName)) engine_.DestroyNow(*banner);
}

bool DemoAdScreens::bannerShown() const {
    const Node* banner = bannerLayer_.FindChild(kBannerName);
    // A node already destroyed but still found under the layer does not count as shown.
    return banner != nullptr && !banner->destroyed();
}

void DemoAdScreens::ShowFullScreen(FullScreenAd ad) {
    const ScreenArea area = area_();
    const Look look = LookOf(ad.network);
    // These four names are the ones fullScreenShown looks for; a change here has to be made there
    // too.
    const char* name = ad.network == DemoNetwork::Primary
                           ? (ad.rewarded ? "Rewarded Ad" : "Interstitial Ad")
                           : (ad.rewarded ? "Rewarded Video Ad" : "Video Ad");
    Node& page = OpenScreen(overlay_, name, area.window, look.background);
    // The page fills the window; what is on it stays in the safe area: the
    // row of the badge, the network and "Close Ad" along its top, the rest
    // around its middle.
    const float width = std::min(area.safe.size.x, 640.0f);
    const float x = area.safe.centre.x;
    const float top = area.safe.top() - 44.0f;
    const float middle = area.safe.centre.y;

    AddBadge(page, {x - width * 0.5f + 50.0f, top}, 32.0f);
    const Vec2 closeSize{170.0f, 60.0f};
    const float closeX = x + width * 0.5f - 20.0f - closeSize.x * 0.5f;
    const float networkLeft = x - width * 0.5f + 92.0f;
    // The network's name gets the space between badge and button. At a width of 640, counted from
    // the centre, the button is at 215 and the name starts at -228, which leaves 215 - 85 - 16 +
    // 228 = 342.
    const float networkWidth = closeX - closeSize.x * 0.5f - 16.0f - networkLeft;
    AddLine(page, metrics_, "Network", look.network, 24, look.accent, networkWidth,
            TextAnchor::MiddleLeft, {networkLeft + networkWidth * 0.5f, top});

    // The "video": a pulsing card with the promoted game.
    Node& card = AddBox(page, "Card", {width - 80.0f, 520.0f}, {x, middle + 90.0f}, look.panel);
    Node& pulse = AddPicture(card, "Promo", promo_, {220, 220}, {0, 110.0f});
    AddLine(card, metrics_, "Headline",
            ad.rewarded ? "Watch to the end for free credits" : "Spin more, win more", 36,
            look.text, width - 140.0f, TextAnchor::MiddleCenter, {0, -50.0f});
    AddLine(card, metrics_, "Body", "Dorvik Games: free slot machines, no purchase needed.", 24,
            look.accent, width - 140.0f, TextAnchor::MiddleCenter, {0, -110.0f});
    const float barWidth = width - 140.0f;
    AddBox(card, "Progress Track", {barWidth, 10.0f}, {0, -200.0f}, {1, 1, 1, 0.2f});
    // Starts with no width at the track's left end; AdCountdown widens it and needs the same
    // barWidth as the track.
    Node& bar = AddBox(card, "Progress", {0.0f, 10.0f}, {-barWidth * 0.5f, -200.0f}, look.accent);
    Node& countdown = AddLine(page, metrics_, "Countdown", "", 30, look.text, width - 80.0f,
                              TextAnchor::MiddleCenter, {x, middle - 230.0f});

    AddButton(page, "Learn More", "Learn More", {260.0f, 80.0f}, {x, middle - 330.0f}, look.accent,
              {0.05f, 0.05f, 0.08f, 1.0f}, [this] {
                  if (links_ != nullptr) links_->Open(houseAdUrl_);
              });
    auto onClose = std::move(ad.onClose);
    // Shared by the end and close callbacks, which outlive this call. It is still false when a
    // rewarded video is closed early.
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
    Node& close =
        AddButton(page, "Close Ad", "Close Ad", closeSize, {closeX, top}, {1, 1, 1, 0.15f},
                  look.text, [this, &page, ended, onClose, life = page.lifetime()] {
                      if (life.expired()) return;
                      engine_.DestroyNow(page);
                      if (onClose) onClose(*ended);
                  });
    // An interstitial can be closed once its countdown is over; a rewarded
    // video at any time, for nothing before its end.
    close.active = ad.rewarded;
    // Sets the flag before calling on, so a close triggered from the ad's own callback already
    // reports the video as watched to the end.
    auto onEnd = [ended, end = std::move(ad.onEnd)] {
        *ended = true;
        if (end) end();
    };
    // Added last, because its constructor writes to the countdown and the bar, and it keeps
    // references to nodes of this page.
    page.AddBehaviour<AdCountdown>(ad.seconds, ad.rewarded, countdown, bar, barWidth, pulse, close,
                                   std::move(onEnd));
}

std::string DemoAdScreens::fullScreenShown() const {
    // Gives the first match in this order, or an empty string when no page is up.
    for (const char* name : {"Interstitial Ad", "Rewarded Ad", "Video Ad", "Rewarded Video Ad"}) {
        const Node* page = overlay_.FindChild(name);
        if (page != nullptr && !page->destroyed()) return name;
    }
    return {};
}

}  // namespace vornel
