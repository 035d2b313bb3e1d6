// Game: the free-credits popup: the hourly and daily bonuses and the rewarded
// video, each with its countdown, and the ways out of it.

#include <chrono>
#include <memory>
#include <string>

#include "ads/RewardedAdsScript.h"
#include "ads/VideoAdsScript.h"
#include "ads/AdsScript.h"
#include "core/Game.h"
#include "freecredits/Timer.h"
#include "notifications/Utilities.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/notifications/NotificationService.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Blink.h"
#include "presentation/Number.h"
#include "presentation/PopupParts.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// A node the popup holds on to, which may be gone by the time a late callback
// (a countdown, an ad, the alert's COLLECT) reaches it.
template <typename T>
struct Held {
    // Means nothing once life has expired; callbacks go through get().
    T* node = nullptr;
    std::weak_ptr<const void> life;

    // The owner is the node whose lifetime counts: the carrying node for a behaviour such as Timer
    // or Number, the button for a label on it.
    static Held Of(T& n, const Node& owner) { return {&n, owner.lifetime()}; }
    // A default Held has an empty life, which counts as expired, so an entry that was never filled
    // reads as null too.
    T* get() const { return life.expired() ? nullptr : node; }
};

// Replaces the first "{0}" only, three characters long; with 50, "Get {0} Credits" becomes "Get 50
// Credits". A text without the marker comes back unchanged.
std::string Filled(std::string_view text, long value) {
    std::string out(text);
    const std::size_t at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, std::to_string(value));
    return out;
}

// Does nothing when the node is gone or has no button part, so late callbacks can call it without
// a check of their own.
void SetInteractable(const Held<Node>& button, bool on) {
    if (Node* b = button.get(); b != nullptr && b->button) b->button->interactable = on;
}

void SetText(const Held<Node>& label, const std::string& text) {
    if (Node* l = label.get(); l != nullptr && l->text) l->text->text = text;
}

}  // namespace

// One open popup: what its callbacks reach. It lives as long as any of them.
struct FreeCreditsPopup {
    // Kept apart because CloseFreeCredits may destroy the panel first and the dimmer only after
    // the interstitial.
    Held<Node> bg, popup;
    Held<Number> freeCreditNumber;
    Held<Node> hourlyButton, hourlyText, dailyButton, dailyText, videoButton, videoText;
    // Stays empty when the game has no ads object; WatchVideo then answers with its "not ready"
    // alert.
    Held<RewardedAdsScript> rewardedAds;
    Held<Timer> hourlyTimer, dailyTimer, videoTimer;
};

namespace {

void OnButtonLabel(Node& button, std::string_view name, std::string_view text) {
    popup::Outline(popup::Label(button, name, text, 35, kWhite, {400, 80}, {0, 0, 0}));
}

Node& AddLabel(Node& parent, std::string_view name, std::string_view text, Color colour,
               Vec3 position) {
    return popup::Label(parent, name, text, 30, colour, {500, 80}, position);
}

// No click callback is passed here: each row adds its own listener to the returned button once its
// label is in place.
Node& AddSourceButton(Node& parent, std::string_view name, std::string_view file, Vec3 position) {
    Node& button =
        parent.AddChild(Game::CreateButton(name, file, {340, 70}, nullptr, "", "Images/bt_gray"));
    button.localPosition = position;
    return button;
}

}  // namespace

// Builds the popup from top to bottom and fills the shared state as the nodes come into being. The
// countdowns are started last, because their ready callback may run at once and reaches the labels
// and buttons through that state.
void Game::ShowFreeCredits() {
    NoteService("ShowFreeCredits");
    if (isFreeView || coverView == nullptr) return;
    // Cleared on each opening, so that CloseFreeCredits judges only by a video watched in this
    // popup.
    isAdWatched = false;
    isFreeView = true;

    // The listeners and countdown callbacks each hold a shared_ptr to this state, while the state
    // refers back to the nodes only by raw and weak pointers. So there is no ownership cycle to
    // keep either side alive.
    auto state = std::make_shared<FreeCreditsPopup>();
    FreeCreditsPopup& s = *state;
    const Vec2 centre = PopupCenter();

    // 3. The dimmer, "LOADING..." behind the panel, the panel and its head.
    Node& bg = AddDimmer("Free Credits Popup");
    s.bg = Held<Node>::Of(bg, bg);
    // Covered by the panel until CloseFreeCredits removes that and leaves the dimmer up.
    Node& loading = bg.AddChild(CreateLabel("Loading", COMMON_FONT, "LOADING...", 50, kWhite,
                                            Vec2{640, 100}, TextAnchor::MiddleCenter, 1.0f));
    loading.outline.emplace();
    loading.localPosition = {centre.x, centre.y, 0};
    Node& popup = AddPopupPanel(bg, {540, 800});
    s.popup = Held<Node>::Of(popup, popup);

    Node& title = popup.AddChild(
        CreateImage("Title", "Images/txt_free_credits", {}, kWhite, DrawMode::Sliced));
    title.localPosition = {0, 400, 0};
    Node& close = popup.AddChild(CreateButton(
        "Close Button", "Images/bt_close", {},
        [this, state] {
            PlaySound(buttonSound, 1.0f, 0.0);
            CloseFreeCredits(state);
        },
        "", ""));
    close.localPosition = {270, 400, 0};

    Node& credit = popup.AddChild(
        CreateImage("Credit", "Images/number_bg_s", {253, 55}, kWhite, DrawMode::Sliced));
    credit.localPosition = {0, 250, 0};
    Node& creditLabel = credit.AddChild(CreateLabel("Credit Number", NUMBER_FONT, "", 45,
                                                    Color{1, 0, 0, 1}, Vec2{210, 80},
                                                    TextAnchor::MiddleRight, 1.0f));
    creditLabel.outline.emplace();
    creditLabel.outline->color = {150.0f / 255.0f, 0, 0, 1};
    creditLabel.localPosition = {0, 5, 0};
    Number& number = creditLabel.AddBehaviour<Number>();
    number.SetNumber(_credit);
    s.freeCreditNumber = Held<Number>::Of(number, creditLabel);
    Node& current = credit.AddChild(CreateLabel("Credit Label", COMMON_FONT, "CURRENT CREDITS", 25,
                                                TEXT_COLOR, Vec2{250, 80},
                                                TextAnchor::MiddleCenter, 1.0f));
    current.localPosition = {0, 42, 0};

    // 4.
    const UtcTime now = engine_.wallClock().UtcNow();
    // One reading of the clock decides all three flags. A deadline exactly equal to now already
    // counts as ready.
    isHourly = hourly <= now;
    isDaily = daily <= now;
    isVideo = video <= now;
    const WallClock& clock = engine_.wallClock();

    // 5. The hourly row.
    AddLabel(popup, "Hourly Bonus Label", Filled("Collect free {0} CREDITS every 4 hours!", HOURLY_REWARD),
             TEXT_COLOR, {0, 140, 0});
    Node& hourlyButton = AddSourceButton(popup, "Hourly Button", "Images/bt_blue", {0, 60, 0});
    OnButtonLabel(hourlyButton, "Hourly Label", Filled("Get {0} Credits", HOURLY_REWARD));
    s.hourlyButton = Held<Node>::Of(hourlyButton, hourlyButton);
    // The name must match the one given to OnButtonLabel just above, since the result is
    // dereferenced directly. The same holds for the daily and video labels.
    s.hourlyText = Held<Node>::Of(*hourlyButton.FindChild("Hourly Label"), hourlyButton);
    hourlyButton.button->clickListeners.push_back([this, state] { CollectBonus(state, false); });
    hourlyButton.button->interactable = isHourly;
    Timer& hourlyTimer = hourlyButton.AddBehaviour<Timer>(clock);
    s.hourlyTimer = Held<Timer>::Of(hourlyTimer, hourlyButton);

    // 6. The daily row.
    AddLabel(popup, "Daily Bonus Label", Filled("Collect free {0} CREDITS every day!", DAILY_REWARD),
             TEXT_COLOR, {0, -40, 0});
    Node& dailyButton = AddSourceButton(popup, "Daily Button", "Images/bt_blue", {0, -120, 0});
    OnButtonLabel(dailyButton, "Daily Label", Filled("Get {0} Credits", DAILY_REWARD));
    s.dailyButton = Held<Node>::Of(dailyButton, dailyButton);
    s.dailyText = Held<Node>::Of(*dailyButton.FindChild("Daily Label"), dailyButton);
    dailyButton.button->clickListeners.push_back([this, state] { CollectBonus(state, true); });
    dailyButton.button->interactable = isDaily;
    Timer& dailyTimer = dailyButton.AddBehaviour<Timer>(clock);
    s.dailyTimer = Held<Timer>::Of(dailyTimer, dailyButton);

    // 7. The video row.
    AddLabel(popup, "Video Label",
             Filled("Watch a Video ad\nand get free {0} CREDITS!", AD_REWARD), TEXT_COLOR,
             {0, -230, 0});
    Node& videoButton = AddSourceButton(popup, "Video Button", "Images/bt_green", {0, -320, 0});
    OnButtonLabel(videoButton, "Video Label", Filled("WATCH AD & GET {0}", AD_REWARD));
    s.videoButton = Held<Node>::Of(videoButton, videoButton);
    s.videoText = Held<Node>::Of(*videoButton.FindChild("Video Label"), videoButton);
    // The row is built without ads as well; only the script is left out. Loading starts now,
    // because WatchVideo refuses until IsLoaded() is true.
    if (_ads != nullptr) {
        RewardedAdsScript& rewarded = videoButton.AddBehaviour<RewardedAdsScript>(
            _ads->sdk(), _videoAds != nullptr ? _videoAds->network() : nullptr,
            _ads->ids().rewardedUnitId);
        s.rewardedAds = Held<RewardedAdsScript>::Of(rewarded, videoButton);
        rewarded.LoadAd();
    }
    videoButton.button->clickListeners.push_back([this, state] { WatchVideo(state); });
    videoButton.button->interactable = isVideo;
    Timer& videoTimer = videoButton.AddBehaviour<Timer>(clock);
    s.videoTimer = Held<Timer>::Of(videoTimer, videoButton);

    // The countdowns write their first text, or call their ready callback, at once.
    auto ready = [this, state](int which) {
        FreeCreditsPopup& p = *state;
        if (which == 0) {
            isHourly = true;
            SetText(p.hourlyText, Filled("Get {0} Credits", HOURLY_REWARD));
            SetInteractable(p.hourlyButton, isHourly);
        } else if (which == 1) {
            isDaily = true;
            SetText(p.dailyText, Filled("Get {0} Credits", DAILY_REWARD));
            SetInteractable(p.dailyButton, isDaily);
        } else {
            isVideo = true;
            SetText(p.videoText, Filled("WATCH AD & GET {0}!", AD_REWARD));
            SetInteractable(p.videoButton, isVideo);
        }
        // The counterpart of PauseBlinkWhenNothingIsReady: one ready source is enough to blink
        // again.
        if (freeCreditBlink != nullptr) freeCreditBlink->ResumeBlink();
    };
    // The doubled backslashes are C++ escapes; the timer receives hh\:mm\:ss.
    hourlyTimer.SetTimer(UtcTicks{hourly}, s.hourlyText.node, [ready] { ready(0); }, "",
                         "hh\\:mm\\:ss");
    dailyTimer.SetTimer(UtcTicks{daily}, s.dailyText.node, [ready] { ready(1); }, "",
                        "hh\\:mm\\:ss");
    // Minutes and seconds suffice here, since WatchVideo sets the deadline one minute ahead.
    videoTimer.SetTimer(UtcTicks{video}, s.videoText.node, [ready] { ready(2); },
                        "Next Video in ", "mm\\:ss");

    // 8.
    isFreeView = false;
}

// Call it after clearing a flag: with the old value still set, the blink would go on. A single
// source that is still ready keeps it blinking.
void Game::PauseBlinkWhenNothingIsReady() {
    if (!isHourly && !isDaily && !isVideo && freeCreditBlink != nullptr) {
        freeCreditBlink->PauseBlink();
    }
}

// Expects _credit to hold the new balance already. If the popup has closed in the meantime,
// nothing happens, and the balance itself is unaffected.
void Game::CountUpPopupCredits(const std::shared_ptr<FreeCreditsPopup>& state) {
    if (Number* counter = state->freeCreditNumber.get()) {
        counter->SetNumberWithAnimation(_credit, nullptr,
                                        [this] { PlaySound(creditSound, 1.0f, 0.0); });
    }
}

// Pays the hourly or daily bonus. Deadline and balance change in memory first, then are stored
// together; the display, the button, the countdown and the reminder follow only when that
// succeeded.
void Game::CollectBonus(const std::shared_ptr<FreeCreditsPopup>& state, bool isDailyBonus) {
    FreeCreditsPopup& s = *state;
    // References, here and for the deadline below, so the later writes land in the Game's own
    // members for the chosen bonus.
    bool& available = isDailyBonus ? isDaily : isHourly;
    if (!available) return;
    PlaySound(buttonSound, 1.0f, 0.0);

    // Read once and used for both the deadline and the reminder's delay, so the two agree.
    const UtcTicks now = engine_.wallClock().UtcNowTicks();
    UtcTime& deadline = isDailyBonus ? daily : hourly;
    const UtcTime before = deadline;
    // Fractions of a second are dropped: an hourly bonus taken at 10:00:00.7 is due again at
    // 11:00:00.
    deadline = std::chrono::floor<std::chrono::seconds>(now) +
               (isDailyBonus ? std::chrono::hours{24} : std::chrono::hours{1});
    const int reward = isDailyBonus ? DAILY_REWARD : HOURLY_REWARD;
    _credit += reward;
    // The deadline and the balance go together: a crash keeps both or neither,
    // and a store that keeps neither leaves the bonus to be collected later.
    if (!KeepTogether({{isDailyBonus ? "daily" : "hourly", text::FormatDateTime(deadline)},
                       {"Credit", std::to_string(_credit)}})) {
        // Nothing on screen has changed yet, so restoring these two values undoes the attempt. The
        // flag is still set and the button still enabled for another try.
        deadline = before;
        _credit -= reward;
        return;
    }
    if (creditNumber != nullptr) creditNumber->SetNumber(_credit);
    CountUpPopupCredits(state);

    // Cleared only after the store succeeded. From here a further tap returns at the check at the
    // top, even if the button could not be disabled.
    available = false;
    SetInteractable(isDailyBonus ? s.dailyButton : s.hourlyButton, false);
    if (Timer* timer = (isDailyBonus ? s.dailyTimer : s.hourlyTimer).get()) {
        timer->Reset(UtcTicks{deadline});
    }
    PauseBlinkWhenNothingIsReady();

    // Truncated to whole seconds: from 10:00:00.7 to 11:00:00 is 3599.3 seconds, so the reminder
    // is asked for in 3599.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(UtcTicks{deadline} - now);
    if (isDailyBonus) {
        SendNotification(102, seconds.count(), "\U0001F381Daily Free Credits are ready!",
                         "Play Vornel Slots!");
    } else {
        SendNotification(101, seconds.count(), "\U0001F381Time to pick your Hourly Free Credits!",
                         "Play Vornel Slots!");
    }
}

// Shows the rewarded ad if one is loaded. Credits are paid only from the ad's callback, and only
// when it reports completion.
void Game::WatchVideo(const std::shared_ptr<FreeCreditsPopup>& state) {
    PlaySound(buttonSound, 1.0f, 0.0);
    if (!isVideo) return;
    // Null when ads were never set up or the button is gone; both are treated like an ad that has
    // not loaded.
    RewardedAdsScript* rewarded = state->rewardedAds.get();
    if (rewarded == nullptr || !rewarded->IsLoaded()) {
        ShowAlert("Ads Not Ready", "Ad is not ready yet. Please try a little later.", "OK", nullptr,
                  "");
        return;
    }
    // The callback may come after the game's node is gone, so alive is tested before any member is
    // touched. An unfinished ad leaves isAdWatched as it was and pays nothing.
    rewarded->ShowAd([this, state, alive = node().lifetime()](bool complete) {
        if (alive.expired() || !complete) return;
        isAdWatched = true;
        PlaySound(creditSound, 1.0f, 0.1);
        // Same pattern as CollectBonus: change both values, store them together, and put the old
        // deadline and balance back on failure.
        const UtcTime before = video;
        video = engine_.wallClock().UtcNow() + std::chrono::minutes{1};
        _credit += AD_REWARD;
        if (!KeepTogether({{"video", text::FormatDateTime(video)},
                           {"Credit", std::to_string(_credit)}})) {
            video = before;
            _credit -= AD_REWARD;
            // Without a stored reward the video does not count, so closing the popup takes the
            // interstitial route.
            isAdWatched = false;
            return;
        }
        isVideo = false;
        SetInteractable(state->videoButton, false);
        if (Timer* timer = state->videoTimer.get()) timer->Reset(UtcTicks{video});
        PauseBlinkWhenNothingIsReady();
        // The credits are already in _credit and stored by now. COLLECT only brings the two
        // displays up to date, so the reward does not depend on the button being pressed.
        ShowAlert("Earned Credits", Filled("You've earned {0} credits!", AD_REWARD), "COLLECT",
                  [this, state, alive] {
                      // Tested again, because the alert can stay open after the ad's callback has
                      // returned.
                      if (alive.expired()) return;
                      if (creditNumber != nullptr) creditNumber->SetNumber(_credit);
                      CountUpPopupCredits(state);
                  },
                  "Images/icon_cherry");
    });
}

// With no notification service the answer is false, the same as a missing permission.
bool Game::NotificationsGranted() const {
    return notifications != nullptr &&
           notifications->HasUserAuthorizedPermission(kPostNotificationsPermission);
}

// The callback captures nothing, so it may run after the popup or the game's node is gone.
// Declining changes nothing.
void Game::AskAboutReminders() {
    ShowConfirm("Free Credits Alarm<i>!</i>",
                "You can get notified when the next Free Credits are available.", "TURN ON",
                "CLOSE",
                [](bool ok) {
                    if (ok) Utilities::OpenNotificationSettings();
                },
                "Images/icon_alarm");
}

// Closes in one of two ways. After a rewarded video the popup goes at once with a follow-up
// prompt; otherwise the panel goes, an interstitial is requested, and its callback picks the
// follow-up and removes the dimmer.
void Game::CloseFreeCredits(const std::shared_ptr<FreeCreditsPopup>& state) {
    Random& random = engine_.random();
    Node* bg = state->bg.get();
    // The dimmer is already gone, so this popup has been closed before.
    if (bg == nullptr) return;
    if (isAdWatched) {
        // No interstitial after a video: the review prompt or the reminder question.
        if ((isDaily && isHourly) || random.Range(0, 100) > 32 || NotificationsGranted()) {
            // Reached when both bonuses are ready, when the draw is 33 to 99 (67 in 100), or when
            // notifications are granted. The argument is true only for a draw of 0 or 1, with no
            // review yet and more than 30 spins.
            ShowReviewAlert(random.Range(0, 100) <= 1 && !isReview && _spinCount > 30);
        } else {
            // Left for a draw of 0 to 32, 33 in 100, while a bonus is still counting down and
            // notifications are not granted.
            AskAboutReminders();
        }
        engine_.DestroyNow(*bg);
        return;
    }
    // The panel goes; the dimmer with "LOADING..." waits for the interstitial.
    if (Node* panel = state->popup.get()) engine_.DestroyNow(*panel);
    // The dimmer stays up meanwhile. The callback holds the state itself and checks the game's
    // node before using any member.
    ShowInterstitial([this, state, alive = node().lifetime()] {
        if (alive.expired()) return;
        Random& r = engine_.random();
        // Drawn before the branches below, so it uses a random number even when the reminder
        // question wins. It needs a draw of 0 to 4, no review yet and more than 50 spins.
        const bool wish = r.Range(0, 100) <= 4 && !isReview && _spinCount > 50;
        const std::int32_t n = SecurityPrefs::GetInt("OpenCount", 0);
        // The reminder question comes first, under the same conditions as after a video, and so
        // takes precedence over the other two.
        if (!(isDaily && isHourly) && r.Range(0, 100) <= 32 && !NotificationsGranted()) {
            AskAboutReminders();
        } else if (wish) {
            // A second draw on top of wish: 5 in 100 times 2 in 100 makes the argument true in at
            // most 1 close in 1000.
            ShowReviewAlert(r.Range(0, 100) <= 1 && !isReview && _spinCount > 30);
        } else if (n > 5 && r.Range(0, 100) < 30) {
            // Needs an OpenCount of at least 6 and a draw below 30; a missing count reads as 0 and
            // rules it out.
            WWWBannerInfo();
        }
        // Removed last, after any follow-up has been opened, and looked up again because it may
        // have gone during the interstitial.
        if (Node* dimmer = state->bg.get()) engine_.DestroyNow(*dimmer);
        isFreeView = false;
    });
}

}  // namespace vornel
