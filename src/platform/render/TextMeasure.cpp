/*
 * Measures text by running the layout of TextRenderer without a renderer, so widths, wrapping and
 * best fit follow the drawing code. Measure takes its scale from the pixelsPerUnit_ callback and
 * answers in design units, while the two Drawn methods take theirs from the mapping and the node's
 * world scale and answer in pixels. All three share one TextRenderer and so its open fonts.
 */
#include "platform/render/TextMeasure.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Node.h"
#include "platform/render/SdlHandles.h"
#include "platform/render/TextRenderer.h"

namespace vornel {

struct TextMeasure::Impl {
    explicit Impl(const ResourceCatalog& catalog) : text(nullptr, catalog) {}
    // Declared before `text`, so it is set up first and destroyed last, after `text` has closed
    // its fonts.
    sdl::Libraries libraries{false};  // the fonts only
    TextRenderer text;
};

TextMeasure::TextMeasure(const ResourceCatalog& catalog, std::function<float()> pixelsPerUnit)
    : impl_(std::make_unique<Impl>(catalog)), pixelsPerUnit_(std::move(pixelsPerUnit)) {}

TextMeasure::~TextMeasure() = default;

Vec2 TextMeasure::Measure(const TextPart& text, float wrapWidth) {
    // The floor of 0.01 keeps the divisions at the end away from zero.
    const float ppu = pixelsPerUnit_ ? std::max(pixelsPerUnit_(), 0.01f) : 1.0f;
    const int pixels =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(text.fontSize) * ppu)), 1, 1024);
    // A pixel short of the width: a box of that width may come out a pixel
    // narrower once its edges are rounded to whole pixels.
    const int wrap = wrapWidth > 0.0f && text.wrap
                         ? std::max(1, static_cast<int>(std::floor(wrapWidth * ppu)) - 1)
                         : 0;
    // A wrapWidth of 100 at 1.5 pixels per unit arrives here as 149, and 0 means no wrapping.
    const TextRenderer::Size size = impl_->text.LinesSize(text, pixels, wrap);
    return {static_cast<float>(size.width) / ppu, static_cast<float>(size.height) / ppu};
}

IntRect TextMeasure::DrawnLines(const Node& node, const ScreenMapping& mapping) {
    if (!node.text) return {};
    const WorldTransform t = WorldTransformOf(node);
    const IntRect px = mapping.ToPixelRect(t.Rect(node));
    const float unitPixels = mapping.pixelsPerUnit * std::abs(t.scale.y);
    return impl_->text.Lines(*node.text, px, node.size.x > 0.0f && node.text->wrap, unitPixels);
}

int TextMeasure::DrawnFontPixels(const Node& node, const ScreenMapping& mapping) {
    if (!node.text) return 0;
    const WorldTransform t = WorldTransformOf(node);
    const IntRect px = mapping.ToPixelRect(t.Rect(node));
    const float unitPixels = mapping.pixelsPerUnit * std::abs(t.scale.y);
    const int size = impl_->text.DrawnFontSize(*node.text, px,
                                               node.size.x > 0.0f && node.text->wrap, unitPixels);
    // DrawnFontSize answers in design units, hence the conversion, with the limits the renderer
    // uses.
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * unitPixels)), 1,
                      1024);
}

}  // namespace vornel
