// Game: the one way the game asks for a full-screen advertisement.

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Game.h"

namespace vornel {

void Game::ShowInterstitial(Callback callback) {
    NoteService("ShowInterstitial");
    // First match wins; every path ends in exactly one call of `callback`,
    // provided the network that shows reports the end of the show.
    if (_ads != nullptr && _ads->IsInterstitialLoaded()) {
        _ads->ShowInterstitial(std::move(callback));
        return;
    }
    if (_videoAds != nullptr && _videoAds->IsLoaded()) {
        _videoAds->ShowAd(std::move(callback));
        return;
    }
    if (callback) callback();
}

}  // namespace vornel
