#pragma once

#include <string_view>

namespace vornel {

class Game;

// Puts the screen's pieces on show over the machine, so a screenshot shows
// them. "widgets": a winning line pulsing, the reel covers flashing, the
// big-win title, the credit counter counting, the free-credits glow and a
// countdown. "dialogs": the review prompt and an alert with an icon and italics.
// "notifications": the notification settings page. "interstitial": a
// full-screen ad as a popup's close asks for one; "rewarded": the free-credits
// offer's rewarded video. The ad pages wait until an ad has loaded; what the
// player did is written to the service log ("Interstitial over",
// "Rewarded earned", "Rewarded not earned").
void ShowGallery(Game& game, std::string_view page);

// The pages ShowGallery knows.
inline constexpr std::string_view kGalleryPages[] = {"widgets", "dialogs", "notifications",
                                                     "interstitial", "rewarded"};

}  // namespace vornel
