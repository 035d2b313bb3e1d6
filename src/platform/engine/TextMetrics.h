#pragma once

// How much room a text takes, for screens that lay themselves out from their
// texts (the platform's own screens): measured with the renderer's fonts
// (TextMeasure), or estimated where no fonts are at hand.

#include <string_view>

#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"

namespace vornel {

class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    // The width of the widest line and the height of all the lines of `text`
    // at its own font size (best fit aside), in design units, wrapped at
    // `wrapWidth` units (0, or a text that does not wrap: only at line breaks).
    virtual Vec2 Measure(const TextPart& text, float wrapWidth) = 0;
};

// Without fonts: each character 0.55 of the size wide, a line 1.25 sizes
// high, wrapped at spaces. For services built without a renderer (their
// tests); a screen laid out by it is only roughly where the fonts would put it.
class EstimatedTextMetrics final : public TextMetrics {
  public:
    Vec2 Measure(const TextPart& text, float wrapWidth) override;
};

}  // namespace vornel
