#pragma once

#include <string_view>

namespace vornel {

class Game;

// Puts the screen's pieces on show over the machine, so a screenshot shows
// them. "widgets": a winning line pulsing, the reel covers flashing, the
// big-win title, the credit counter counting, the free-credits glow and a
// countdown. "dialogs": the review prompt and an alert with an icon and italics.
void ShowGallery(Game& game, std::string_view page);

// The pages ShowGallery knows.
inline constexpr std::string_view kGalleryPages[] = {"widgets", "dialogs"};

}  // namespace vornel
