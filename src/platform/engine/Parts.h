#pragma once

// The visual parts a node may carry, as plain data. The renderer and the input
// dispatcher read them; the game's builders fill them in.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace vornel {

// Decoded pixels held in memory (a downloaded picture): 0xAARRGGBB, rows from
// the top, no padding.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// A picture loaded by resource path. The renderer resolves the pixels; the
// game only needs the path and the native size.
struct Sprite {
    std::string path;            // resource path, "Images/bt_spin"
    std::string file;            // the file the pixels come from, resolved by the resource catalog
    Vec2 size;                   // native size in design units
    float pixelsPerUnit = 1.0f;  // pixels of the file per design unit
    // Nine-slice borders in design units: left, bottom, right, top.
    std::array<float, 4> border{0.0f, 0.0f, 0.0f, 0.0f};
    // Pixels in memory instead of a file (a picture made at run time).
    std::shared_ptr<const PixelImage> pixels;
};
using SpriteRef = std::shared_ptr<const Sprite>;

enum class DrawMode { Simple, Sliced, Tiled };

struct ImagePart {
    SpriteRef sprite;  // none: drawn as a solid rectangle of `color`
    DrawMode drawMode = DrawMode::Simple;
    Color color;
    bool catchesInput = true;  // an image blocks the pointer over its rectangle
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextPart {
    std::string font;  // resource path
    std::string text;
    int fontSize = 14;
    bool bestFit = false;
    int bestFitMaxSize = 40;
    int bestFitMinSize = 2;
    Color color{0.2f, 0.2f, 0.2f, 1.0f};
    TextAnchor anchor = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool catchesInput = false;
    // Lines break at spaces to fit the node's width (a node of no width
    // breaks only at "\n"). Off: only at "\n", and best fit shrinks a long
    // line instead.
    bool wrap = true;
};

// The text drawn again at distance (1, -1) in `color`.
struct OutlinePart {
    Color color{0.0f, 0.0f, 0.0f, 0.5f};
    Vec2 distance{1.0f, -1.0f};
};

enum class ButtonTransition { DefaultFeedback, SpriteSwap };

struct ButtonPart {
    std::vector<std::function<void()>> clickListeners;  // called in the order added
    ButtonTransition transition = ButtonTransition::DefaultFeedback;
    SpriteRef pressedSprite;
    SpriteRef disabledSprite;
    bool interactable = true;
    bool pressed = false;  // held down by the pointer right now
};

// Clips the node's children to the node's picture.
struct MaskPart {
    bool showGraphic = true;
};

}  // namespace vornel
