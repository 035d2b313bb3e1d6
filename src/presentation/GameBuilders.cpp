// Game: the builders every screen element is made with.

#include "core/Game.h"
#include "platform/engine/Node.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

namespace {

std::unique_ptr<Node> NewNode(std::string_view name) {
    // An empty name keeps the toolkit's default one.
    return name.empty() ? std::make_unique<Node>() : std::make_unique<Node>(std::string(name));
}

// A node with an image of `sprite` (when there is one). A zero size takes the
// picture's own size and leaves the draw mode simple.
std::unique_ptr<Node> NewImageNode(std::string_view name, const SpriteRef& sprite, Vec2 size,
                                   DrawMode type) {
    auto node = NewNode(name);
    node->image.emplace();
    // Without a sprite the image part is still there for CreateImage to colour; AddDimmer makes
    // its plain dark sheet this way.
    if (sprite) node->image->sprite = sprite;
    if (Game::IsZeroSize(size)) {
        // With neither a size nor a sprite, the node keeps the size it was constructed with.
        if (sprite) node->size = sprite->size;
    } else {
        node->size = size;
        node->image->drawMode = type;
    }
    return node;
}

}  // namespace

// Null when there is no catalog; the builders accept that and make an image without a picture.
SpriteRef Game::LoadSprite(std::string_view path) {
    return resources != nullptr ? resources->LoadSprite(path) : nullptr;
}

bool Game::IsZeroSize(Vec2 size) {
    // Single precision on purpose: 0.00001 squared, as the toolkit compares it.
    const float squared = size.x * size.x + size.y * size.y;
    // Compares squared lengths, which needs no root: (0.000005, 0) squares to 2.5e-11 and counts
    // as zero, (0.00002, 0) squares to 4e-10 and does not. Squaring also means a negative size is
    // not taken for zero.
    return squared < 9.9999994e-11f;
}

std::unique_ptr<Node> Game::CreateImage(std::string_view name, std::string_view file, Vec2 size,
                                        DrawMode type) {
    return CreateImage(name, file, size, Color{1.0f, 1.0f, 1.0f, 1.0f}, type);
}

std::unique_ptr<Node> Game::CreateImage(std::string_view name, std::string_view file, Vec2 size,
                                        Color color, DrawMode type) {
    // An empty path means no picture, so the catalog is not asked for it.
    return CreateImage(name, file.empty() ? SpriteRef{} : LoadSprite(file), size, color, type);
}

std::unique_ptr<Node> Game::CreateImage(std::string_view name, std::string_view file, Vec2 size,
                                        Color32 color, DrawMode type) {
    return CreateImage(name, file, size, color.ToColor(), type);
}

std::unique_ptr<Node> Game::CreateImage(std::string_view name, const SpriteRef& sprite, Vec2 size,
                                        DrawMode type) {
    return CreateImage(name, sprite, size, Color{1.0f, 1.0f, 1.0f, 1.0f}, type);
}

// The other CreateImage overloads all end here, after a path has become a sprite, a Color32 a
// Color, and a missing colour opaque white.
std::unique_ptr<Node> Game::CreateImage(std::string_view name, const SpriteRef& sprite, Vec2 size,
                                        Color color, DrawMode type) {
    auto node = NewImageNode(name, sprite, size, type);
    node->image->color = color;
    return node;
}

std::unique_ptr<Node> Game::CreateLabel(std::string_view name, std::string_view font,
                                        std::string_view label, int font_size, Color color,
                                        Vec2 label_size, TextAnchor anchor, float line_space) {
    // The literal true selects the overload with the bestFit flag, which leaves the node's size
    // alone, so the size is set afterwards.
    auto node = CreateLabel(name, font, label, font_size, color, true, anchor, line_space);
    node->size = label_size;
    return node;
}

std::unique_ptr<Node> Game::CreateLabel(std::string_view name, std::string_view font,
                                        std::string_view label, int font_size, Color color,
                                        bool bestFit, TextAnchor anchor, float line_space) {
    auto node = NewNode(name);
    TextPart& text = node->text.emplace();
    text.font = std::string(font);
    text.text = std::string(label);
    if (font_size >= 1) {
        // Best fit may only shrink the text below the requested size.
        text.fontSize = font_size;
        // This cap equals the requested size, so a label asked for at 40 is not enlarged to fill a
        // bigger box.
        text.bestFitMaxSize = font_size;
    }
    // A font_size below 1 leaves the text part's own sizes in place and turns best fit on, even if
    // the caller passed false. With 30 and false, the text stays at 30.
    text.bestFit = font_size >= 1 ? bestFit : true;
    text.color = color;
    text.anchor = anchor;
    text.lineSpacing = line_space;
    // Labels are laid over buttons, and in AddButton the 400 x 100 label is larger than its 220 x
    // 60 button, so it must not take the presses meant for the button.
    text.catchesInput = false;
    return node;
}

std::unique_ptr<Node> Game::CreateButton(std::string_view name, std::string_view file, Vec2 size,
                                         Callback callback, std::string_view pressed,
                                         std::string_view disabled) {
    return CreateButton(name, file.empty() ? SpriteRef{} : LoadSprite(file), size,
                        std::move(callback), pressed, disabled);
}

std::unique_ptr<Node> Game::CreateButton(std::string_view name, const SpriteRef& sprite, Vec2 size,
                                         Callback callback, std::string_view pressed,
                                         std::string_view disabled) {
    // Sliced applies only when a size is given; a zero size takes the sprite's size and the simple
    // draw mode instead.
    auto node = NewImageNode(name, sprite, size, DrawMode::Sliced);
    ButtonPart& button = node->button.emplace();
    // An empty callback is not registered, so such a button starts without a listener from here.
    if (callback) button.clickListeners.push_back(std::move(callback));
    // With no alternative picture the button keeps its default transition. One picture is enough
    // to switch to swapping, and the other state then gets a null sprite.
    if (pressed.empty() && disabled.empty()) return node;
    button.transition = ButtonTransition::SpriteSwap;
    button.pressedSprite = pressed.empty() ? SpriteRef{} : LoadSprite(pressed);
    button.disabledSprite = disabled.empty() ? SpriteRef{} : LoadSprite(disabled);
    return node;
}

}  // namespace vornel
