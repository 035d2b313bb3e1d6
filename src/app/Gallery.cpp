#include "app/Gallery.h"

#include "ads/AdsScript.h"
#include "ads/RewardedAdsScript.h"
#include "ads/VideoAdsScript.h"
#include "notifications/Utilities.h"

#include <chrono>

#include "core/Game.h"
#include "freecredits/Timer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "presentation/Blink.h"
#include "presentation/Effect.h"
#include "presentation/Number.h"
#include "presentation/PopAnimation.h"
#include "reels/Reel.h"

namespace vornel {

namespace {

// Moves a dialog's panel and lets only the first dimmer darken the screen.
void Arrange(Node& dimmer, float y, float scale, bool dim) {
    if (!dim) dimmer.image->color.a = 0.0f;
    if (Node* panel = dimmer.FindChild("Popup")) {
        panel->localPosition.y = y;
        panel->localScale = {scale, scale, 1.0f};
    }
}

// Runs `ready` every frame until it says yes, then `go`, while the game lives.
void WhenReady(Game& game, std::function<bool()> ready, std::function<void()> go) {
    if (ready()) {
        go();
        return;
    }
    game.engine().scheduler().WaitFrame(game.node().lifetime(),
                                        [&game, ready, go] { WhenReady(game, ready, go); });
}

// A full-screen advertisement as the popups ask for one, once one is loaded.
void ShowInterstitialAd(Game& game) {
    WhenReady(
        game,
        [&game] {
            return (game._ads != nullptr && game._ads->IsInterstitialLoaded()) ||
                   (game._videoAds != nullptr && game._videoAds->IsLoaded());
        },
        [&game] { game.ShowInterstitial([&game] { game.NoteService("Interstitial over"); }); });
}

// The free-credits offer's rewarded video, on a node of its own as the popup has.
void ShowRewardedAd(Game& game) {
    if (game._ads == nullptr || game.coverView == nullptr) return;
    Node& holder = game.coverView->AddChild(std::make_unique<Node>("Gallery Video"));
    auto& rewarded = holder.AddBehaviour<RewardedAdsScript>(
        game._ads->sdk(), game._videoAds != nullptr ? game._videoAds->network() : nullptr,
        game._ads->ids().rewardedUnitId);
    rewarded.LoadAd();
    WhenReady(
        game, [&rewarded] { return rewarded.IsLoaded(); },
        [&game, &rewarded] {
            rewarded.ShowAd([&game](bool earned) {
                game.NoteService(earned ? "Rewarded earned" : "Rewarded not earned");
            });
        });
}

}  // namespace

namespace {

void ShowWidgets(Game& game) {
    // Three red sevens on the line, pulsing; the covers flash; the title pops.
    for (int k = 0; k < Game::REEL_COUNT && k < static_cast<int>(game._reels.size()); ++k) {
        Reel& reel = *game._reels[k];
        reel.JumpTo(12);  // index 12 holds a red seven on every strip
    }
    game._paylineWin.assign(1, {1, 1, 1});
    game.isRunLineEffect = true;
    game.RunLineEffect(0);
    for (Effect* cover : game._reelCovers) cover->RunEffect("Images/reel_cover_on");
    if (game._resultTitle) {
        Node& title = game.gameView->AddChild(game._resultTitle());
        title.localPosition = {game.SAFE_POSITION.x, game.SAFE_POSITION.y, 0.0f};
        if (auto* pop = title.GetBehaviour<PopAnimation>()) pop->ShowUp("triple");
    }
    if (game.creditNumber != nullptr) {
        game.creditNumber->SetNumber(1000);
        game.creditNumber->SetNumberWithAnimation(2001, nullptr, nullptr);
    }
    if (game.winNumber != nullptr && game.winNumber->text) game.winNumber->text->text = "1,001";
    game.isDaily = true;  // keeps the free-credits glow running
    if (game.freeCreditBlink != nullptr) game.freeCreditBlink->ResumeBlink();

    // A countdown on a pill button over the marquee.
    Node& pill = game.gameView->AddChild(
        Game::CreateButton("Video Button", "Images/bt_blue", {340, 70}, nullptr, "", ""));
    pill.localPosition = {game.SAFE_POSITION.x, game.SAFE_POSITION.y + 480.0f, 0.0f};
    Node& label =
        pill.AddChild(Game::CreateLabel("Video Label", Game::COMMON_FONT, "", 30, Color{1, 1, 1, 1},
                                        Vec2{320, 60}, TextAnchor::MiddleCenter, 1.0f));
    label.outline.emplace();
    label.outline->color = {0, 0, 0, 1};
    Timer& timer = pill.AddBehaviour<Timer>(game.engine().wallClock());
    using namespace std::chrono_literals;
    timer.SetTimer(game.engine().wallClock().UtcNowTicks() + 2min + 3s + 500ms, &label, nullptr,
                   "Next Video in ", "mm\\:ss");
}

void ShowDialogs(Game& game) {
    // The two dialogs, one above the other.
    game.ShowReviewAlert(true);
    game.ShowAlert("Free Credits Alarm<i>!</i>",
                   "Your free credits are ready.\nCome back and collect them!", "OK", nullptr,
                   "Images/icon_alarm");
    const auto& popups = game.coverView->children();
    if (popups.size() >= 2) {
        Arrange(*popups[popups.size() - 2], 230.0f, 0.9f, true);
        Arrange(*popups.back(), -210.0f, 0.9f, false);
    }
}

}  // namespace

void ShowGallery(Game& game, std::string_view page) {
    if (game.gameView == nullptr || game.coverView == nullptr) return;
    if (page == "widgets") ShowWidgets(game);
    if (page == "dialogs") ShowDialogs(game);
    // The service's own page, as the popups' notification buttons will open it.
    if (page == "notifications") Utilities::OpenNotificationSettings();
    if (page == "interstitial") ShowInterstitialAd(game);
    if (page == "rewarded") ShowRewardedAd(game);
}

}  // namespace vornel
