#pragma once

namespace vornel {

class Game;

// Puts every widget and dialog on screen at once, over the machine, so one
// screenshot shows them all: a winning line pulsing, the reel covers flashing,
// the big-win title, the credit counter counting, the free-credits glow, a
// countdown, the review prompt and an alert with an icon and italics.
void ShowGallery(Game& game);

}  // namespace vornel
