#pragma once

// The small kit the platform's own screens are made with (the notification
// permission question and settings page, the consent form and demo ads, the
// games service's dialog and pages). They look like the phone's system
// screens, not like the game: flat white panels, dark text, blue text
// buttons. They are built in the overlay layer above the game's popups, and
// each takes every press while it is up.
//
// Screens lay themselves out from their texts: a text's box is as high as its
// lines measure (TextMetrics), wrapped at the box's width, and what follows it
// goes under it, so a longer text or a larger font moves the rest down
// instead of drawing over it. Everything a player reads or presses stays in
// the safe area (no notch, no home indicator); backgrounds may fill the
// window around it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Geometry.h"
#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"
#include "platform/engine/TextMetrics.h"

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
inline constexpr Color kError{0.78f, 0.16f, 0.16f, 1.0f};

// Where a screen goes, in design units around the window's centre, y up: the
// whole window, and the part of it a player can see and reach.
struct ScreenArea {
    Vec2 window;
    WorldRect safe;
};
using ScreenAreaSource = std::function<ScreenArea()>;

// The area of a screen of `window` design units whose safe area is `safe`
// pixels from the bottom-left of a `pixelWidth` x `pixelHeight` screen.
ScreenArea AreaOf(Vec2 window, float pixelWidth, float pixelHeight, float safeX, float safeY,
                  float safeWidth, float safeHeight);

// A layer over the whole window that swallows every press: the screen's root,
// added last to `overlay` so it is on top of everything before it.
Node& OpenScreen(Node& overlay, std::string_view name, Vec2 windowSize, Color colour = kScrim);

// A solid rectangle; it takes presses over it (so a press on a panel never
// falls through to the scrim's neighbours).
Node& AddBox(Node& parent, std::string_view name, Vec2 size, Vec2 position, Color colour);

// Text that shrinks to fit `size` from `fontSize` down.
Node& AddText(Node& parent, std::string_view name, std::string_view text, int fontSize,
              Color colour, Vec2 size, TextAnchor anchor, Vec2 position);

// A text on one line, `width` wide: its box is one line high at `fontSize`,
// so a text too long for the line shrinks rather than wraps.
Node& AddLine(Node& parent, TextMetrics& metrics, std::string_view name, std::string_view text,
              int fontSize, Color colour, float width, TextAnchor anchor, Vec2 position);

// A filled button with a centred label on one line; the label passes presses
// to it.
Node& AddButton(Node& parent, std::string_view name, std::string_view label, Vec2 size,
                Vec2 position, Color fill, Color textColour, std::function<void()> onClick);

// The size of `text` in `kFont` at `fontSize`, wrapped at `width` (0: only
// at line breaks).
Vec2 Measure(TextMetrics& metrics, std::string_view text, int fontSize, float width);

// `text` cut so that it takes at most `lines` lines of `width` at
// `fontSize`, ending with "…" where it was cut.
std::string Ellipsize(TextMetrics& metrics, std::string_view text, int fontSize, float width,
                      int lines);

// A full page over the window in `colour`, with an app bar across its top:
// the bar's blue fills the window above the safe area too, while its title
// and "Close" stay in the safe area. `onClose` gets the page when "Close" is
// pressed (while the page is there).
struct Page {
    Node& node;    // the page, as large as the window
    float top;     // where the content starts: under the app bar
    float bottom;  // where it must end: the safe area's bottom
    float x;       // the centre of the content's column
    float width;   // the column's width, at most 640 units
};
Page OpenPage(Node& overlay, TextMetrics& metrics, const ScreenArea& area, std::string_view name,
              std::string_view title, Color colour, std::function<void(Node& page)> onClose);

// Lays a panel's content out from its top down: each text as high as its
// lines measure, each block as high as it is asked to be, the gaps between
// them as given. Finish() then makes the panel as high as its content and
// moves the content into it.
class Column {
  public:
    // The column is `width` wide, centred at `x` on the panel; it starts
    // `top` under the panel's top.
    Column(Node& panel, TextMetrics& metrics, float width, float x = 0.0f, float top = 0.0f);

    // A text wrapped at the column's width, its lines starting at the
    // column's top (left, centred or right as `anchor` says).
    Node& Text(std::string_view name, std::string_view text, int fontSize, Color colour,
               TextAnchor anchor = TextAnchor::UpperLeft);
    // Room for something `height` high: the y of its centre on the panel
    // (until Finish moves it with everything else).
    float Block(float height);
    void Gap(float units) { y_ += units; }
    // How far under the panel's top the next piece goes.
    float y() const { return y_; }

    // The panel `bottom` higher than the content reaches, everything the
    // panel holds moved down so the column starts where it was told to.
    void Finish(float bottom);

  private:
    Node& panel_;
    TextMetrics& metrics_;
    float width_;
    float x_;
    float y_;
};

}  // namespace system_ui
}  // namespace vornel
