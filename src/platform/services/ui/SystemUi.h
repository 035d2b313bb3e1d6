#pragma once

// The small kit the platform's own screens are made with (the notification
// permission question and settings page; later the consent form, demo ads and
// the games service's screens). They look like the phone's system screens,
// not like the game: flat white panels, dark text, blue text buttons. They are
// built in the overlay layer above the game's popups, and each takes every
// press while it is up.

#include <functional>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"

namespace vornel {

class Node;

namespace system_ui {

inline constexpr const char* kFont = "Fonts/System";

inline constexpr Color kScrim{0.0f, 0.0f, 0.0f, 0.6f};
inline constexpr Color kSurface{0.98f, 0.98f, 0.98f, 1.0f};
inline constexpr Color kDivider{0.86f, 0.86f, 0.88f, 1.0f};
inline constexpr Color kText{0.13f, 0.13f, 0.14f, 1.0f};
inline constexpr Color kSecondaryText{0.37f, 0.39f, 0.41f, 1.0f};
inline constexpr Color kAccent{0.10f, 0.45f, 0.91f, 1.0f};
inline constexpr Color kAccentSoft{0.91f, 0.94f, 0.99f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kOff{0.62f, 0.63f, 0.65f, 1.0f};

// A layer over the whole window that swallows every press: the screen's root,
// added last to `overlay` so it is on top of everything before it.
Node& OpenScreen(Node& overlay, std::string_view name, Vec2 windowSize, Color colour = kScrim);

// A solid rectangle; it takes presses over it (so a press on a panel never
// falls through to the scrim's neighbours).
Node& AddBox(Node& parent, std::string_view name, Vec2 size, Vec2 position, Color colour);

// Text that shrinks to fit `size` from `fontSize` down.
Node& AddText(Node& parent, std::string_view name, std::string_view text, int fontSize,
              Color colour, Vec2 size, TextAnchor anchor, Vec2 position);

// A filled button with a centred label; the label passes presses to it.
Node& AddButton(Node& parent, std::string_view name, std::string_view label, Vec2 size,
                Vec2 position, Color fill, Color textColour, std::function<void()> onClick);

}  // namespace system_ui
}  // namespace vornel
