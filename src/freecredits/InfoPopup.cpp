// Game: the info and settings popup: the sound switch, the games service's
// screens, the review and more-games links, the version and, when they are
// of use, the privacy options and the notification settings.

#include <algorithm>
#include <memory>
#include <string>

#include "ads/AdsScript.h"
#include "core/Game.h"
#include "notifications/Utilities.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/LinkOpener.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Motion.h"
#include "presentation/PopupParts.h"

namespace vornel {

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

using popup::Label;
using popup::Outline;

Node& Button(Node& parent, std::string_view name, std::string_view file, Vec2 size, Vec3 at,
             Game::Callback click) {
    Node& b = parent.AddChild(Game::CreateButton(name, file, size, std::move(click), "", ""));
    b.localPosition = at;
    return b;
}

// A white label with the black outline, on a button.
void ButtonLabel(Node& button, std::string_view name, std::string_view text, int fontSize,
                 Vec2 size, Vec3 at = {0, 0, 0}) {
    Outline(Label(button, name, text, fontSize, kWhite, size, at));
}

// Our own buttons go on a tab of the panel's picture standing on its top
// edge, left of the close button: one row, every button of one size with its
// label at one size, spread by how many there are (three fit). The tab's
// bottom frame lies on the panel's top frame, so the two read as one popup.
constexpr Vec2 kTabButton{140, 46};
constexpr float kTabGap = 8;
constexpr int kTabLabelSize = 21;
constexpr float kPopupFrame = 14;   // the gold frame of "Images/popup_empty"
constexpr float kTabInside = 6;     // between the frame and the buttons
constexpr float kTabCentreX = -16;  // as far from the panel's left edge as from the close button

Node& TabButton(Node& tab, std::string_view name, std::string_view file, std::string_view label,
                Game::Callback click) {
    Node& b = Button(tab, name, file, kTabButton, {0, 0, 0}, std::move(click));
    ButtonLabel(b, std::string(name) + " Label", label, kTabLabelSize,
                {kTabButton.x - 8, kTabButton.y}, {0, 2, 0});
    return b;
}

// Sizes the tab to its buttons and puts it on the top edge of a panel
// `panelHeight` high; the buttons left to right in the order they were added.
void PlaceSettingsTab(Node& tab, float panelHeight) {
    const auto& buttons = tab.children();
    const float n = static_cast<float>(buttons.size());
    const float row = n * kTabButton.x + std::max(0.0f, n - 1) * kTabGap;
    const float inside = kPopupFrame + kTabInside;
    tab.size = {row + 2 * inside, kTabButton.y + 2 * inside};
    tab.localPosition = {kTabCentreX, panelHeight * 0.5f - kPopupFrame + tab.size.y * 0.5f, 0};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const float x =
            -row * 0.5f + kTabButton.x * 0.5f + static_cast<float>(i) * (kTabButton.x + kTabGap);
        buttons[i]->localPosition = {x, 0, 0};
    }
}

}  // namespace

// One open info popup: the sound switch's three nodes.
struct InfoPopup {
    Node* bg = nullptr;
    Node* popup = nullptr;
    Node* soundButton = nullptr;
    Node* soundText = nullptr;
    Node* soundIcon = nullptr;
    std::weak_ptr<const void> life;  // the panel's
};

void Game::ShowInfo() {
    NoteService("ShowInfo");
    if (coverView == nullptr) return;
    auto state = std::make_shared<InfoPopup>();
    InfoPopup& s = *state;

    // 1.
    Node& bg = AddDimmer("Info Popup");
    Node& popup = AddPopupPanel(bg, {540, 840});
    s.bg = &bg;
    s.popup = &popup;
    s.life = popup.lifetime();

    // 2.
    Button(popup, "Close Button", "Images/bt_close", {}, {270, 420, 0}, [this, state] {
        PlaySound(buttonSound, 1.0f, 0.0);
        CloseInfo(state);
    });
    Node& sound = Button(popup, "Sound", isSound ? "Images/bt_green" : "Images/bt_gray", {340, 65},
                         {0, 320, 0}, nullptr);
    Node& icon = sound.AddChild(CreateImage(
        "Sound Icon", isSound ? "Images/icon_sound" : "Images/icon_mute", {}, kWhite,
        DrawMode::Sliced));
    Outline(icon);
    icon.localPosition = {-120, 3, 0};
    Node& soundLabel = Label(sound, "Sound Label", isSound ? "SOUND ON" : "SOUND OFF", 35, kWhite,
                             {400, 100}, {10, 0, 0});
    Outline(soundLabel);
    s.soundButton = &sound;
    s.soundText = &soundLabel;
    s.soundIcon = &icon;
    sound.button->clickListeners.push_back([this, state] { ToggleSound(*state); });

    Label(popup, "Achievement Desc", "Check your Achievements!", 30, TEXT_COLOR, {500, 60},
          {0, 240, 0});
    Node& achievement = Button(popup, "Achievement", "Images/bt_blue", {316, 70}, {0, 180, 0},
                               [this] { OnAchievement(); });
    ButtonLabel(achievement, "Achievement Label", "Achievements", 35, {400, 60});

    Label(popup, "Leaderboard Desc", "Check your Total Wins and Rank!", 30, TEXT_COLOR, {500, 60},
          {0, 110, 0});
    Node& leaderboard = Button(popup, "Leaderboard", "Images/bt_blue", {316, 70}, {0, 50, 0},
                               [this] { OnLeaderBoard(); });
    ButtonLabel(leaderboard, "Leaderboard Label", "Leaderboard", 35, {400, 60});

    const std::string name = PROJECT_NAME;
    Label(popup, "Review Desc",
          "Are you enjoying '" + name + "'? Please rate and review '" + name + "'!", 30,
          TEXT_COLOR, {500, 150}, {0, -60, 0});
    for (const float x : {100.0f, 50.0f, 0.0f, -50.0f, -100.0f}) {
        Node& star =
            popup.AddChild(CreateImage("Star", "Images/star", {}, kWhite, DrawMode::Sliced));
        star.localPosition = {x, -130, 0};
    }
    Node& review = Button(popup, "Review", "Images/bt_green", {316, 70}, {0, -190, 0}, [this] {
        PlaySound(buttonSound, 1.0f, 0.0);
        if (linkOpener != nullptr) linkOpener->Open(REVIEW_URL);
    });
    ButtonLabel(review, "Review Label", "Write Review", 35, {400, 60});

    Label(popup, "Leaderboard", "Check exciting games more!", 30, TEXT_COLOR, {500, 100},
          {0, -270, 0});
    Node& more = Button(popup, "LeaderboardButton", "Images/bt_green", {350, 65}, {0, -330, 0},
                        [this] {
                            if (linkOpener != nullptr) linkOpener->Open(DEVELOPER_URL);
                        });
    ButtonLabel(more, "LeaderboardLabel", "More Games", 35, {400, 100});

    Label(popup, "Version", std::string("ver ") + PROJECT_VERSION, 28, TEXT_COLOR, {460, 60},
          {0, -380, 0}, TextAnchor::MiddleRight);

    // 3. and 4.: asked once, when the popup opens.
    if (_ads != nullptr && _ads->IsConsentFormAvailable()) {
        Node& privacy = Button(popup, "Privacy Options", "Images/bt_gray", {240, 50},
                               {140, -455, 0}, [this] {
                                   PlaySound(buttonSound, 1.0f, 0.0);
                                   if (_ads != nullptr) _ads->ShowPrivacyOptionsForm();
                               });
        ButtonLabel(privacy, "Privacy Options Label", "Privacy Options", 30, {240, 50}, {0, 3, 0});
    }
    if (!NotificationsGranted()) {
        Node& bell = Button(popup, "Notifications", "Images/bt_gray", {240, 50}, {-135, -455, 0},
                            [this] {
                                PlaySound(buttonSound, 1.0f, 0.0);
                                Utilities::OpenNotificationSettings();
                            });
        ButtonLabel(bell, "Notifications Label", "Notifications", 30, {240, 50}, {0, 3, 0});
    }

    // Ours, on the tab along the top: the pay table, calmer motion and quick spin.
    Node& tab = popup.AddChild(
        CreateImage("Settings Tab", "Images/popup_empty", {1, 1}, kWhite, DrawMode::Sliced));
    TabButton(tab, "Pay Table Button", "Images/bt_blue", "Pay Table", [this] {
        PlaySound(buttonSound, 1.0f, 0.0);
        ShowPayTable();
    });
    Node& calm =
        TabButton(tab, "Reduce Motion", reduceMotion ? "Images/bt_green" : "Images/bt_gray",
                  "Reduce Motion", nullptr);
    calm.button->clickListeners.push_back([this, &calm, life = calm.lifetime()] {
        if (life.expired()) return;
        PlaySound(buttonSound, 1.0f, 0.0);
        SetReduceMotion(!reduceMotion);
        calm.image->sprite = LoadSprite(reduceMotion ? "Images/bt_green" : "Images/bt_gray");
    });
    // Ours, beside it and made as it is: the quick-spin switch, green while on.
    const auto quickLook = [this] { return quickSpin ? "Images/bt_green" : "Images/bt_gray"; };
    Node& quick = TabButton(tab, "Quick Spin Button", quickLook(), "Quick Spin", nullptr);
    quick.button->clickListeners.push_back([this, &quick, quickLook, life = quick.lifetime()] {
        if (life.expired()) return;
        PlaySound(buttonSound, 1.0f, 0.0);
        SetQuickSpin(!quickSpin);
        quick.image->sprite = LoadSprite(quickLook());
    });
    PlaceSettingsTab(tab, popup.size.y);
}

void Game::SetReduceMotion(bool on) {
    reduceMotion = on;
    motion::reduced = on;
    // Works at once all the same, like the sound switch; not kept, it is said.
    KeepTogether({{"reduceMotion", text::FormatBool(on)}});
}

void Game::SetQuickSpin(bool on) {
    quickSpin = on;
    // Works at once all the same, like the sound switch; not kept, it is said.
    KeepTogether({{"quickSpin", text::FormatBool(on)}});
}

void Game::ToggleSound(InfoPopup& s) {
    if (s.life.expired()) return;
    isSound = !isSound;
    // The switch works at once all the same: a player must be able to turn
    // the sound off on a full disk. Not kept, it is said in the alert.
    KeepTogether({{"isSound", text::FormatBool(isSound)}});
    if (!isSound) {
        // At once for the sounds already playing too: a reel loop started
        // before would otherwise play on, since its stop is skipped while
        // the sound is off.
        if (reelSource) reelSource->Stop();
        if (audioSource) audioSource->Stop();
    }
    s.soundButton->image->sprite = LoadSprite(isSound ? "Images/bt_green" : "Images/bt_gray");
    s.soundText->text->text = isSound ? "SOUND ON" : "SOUND OFF";
    s.soundIcon->image->sprite = LoadSprite(isSound ? "Images/icon_sound" : "Images/icon_mute");
    PlaySound(buttonSound, 1.0f, 0.0);
}

void Game::CloseInfo(const std::shared_ptr<InfoPopup>& state) {
    if (state->life.expired()) return;
    // The panel goes; the dimmer keeps blocking the screen until the ad is over.
    engine_.DestroyNow(*state->popup);
    std::weak_ptr<const void> dimmer = state->bg->lifetime();
    ShowInterstitial([this, state, dimmer, alive = node().lifetime()] {
        if (alive.expired()) return;
        const int r = engine_.random().Range(0, 100);
        ShowReviewAlert(r <= 1 && !isReview && _spinCount > 30);
        if (!dimmer.expired()) engine_.DestroyNow(*state->bg);
    });
}

}  // namespace vornel
