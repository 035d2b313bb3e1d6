#pragma once

// Text measured as the node renderer lays it out (the same fonts, sizes, wrap
// and best fit), without a window or anything to draw on: the platform's own
// screens lay themselves out from it, and the testers' dump says where each
// text's lines are drawn. No SDL type shows through.

#include <functional>
#include <memory>

#include "platform/engine/Geometry.h"
#include "platform/engine/TextMetrics.h"

namespace vornel {

class Node;
class ResourceCatalog;

class TextMeasure final : public TextMetrics {
  public:
    // `pixelsPerUnit`: the output's pixels per design unit when a text is
    // measured (the fonts are opened at the pixel size the renderer uses).
    // Throws std::runtime_error with SDL's reason when the fonts cannot start.
    TextMeasure(const ResourceCatalog& catalog, std::function<float()> pixelsPerUnit);
    ~TextMeasure() override;
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    Vec2 Measure(const TextPart& text, float wrapWidth) override;

    // The pixels the lines of `node`'s text cover as the renderer draws it
    // through `mapping` (best fit applied, the outline's shadow aside); empty
    // for a node without a text, an empty one or an invisible one.
    IntRect DrawnLines(const Node& node, const ScreenMapping& mapping);
    // The pixel size of the font `node`'s text is drawn at (best fit applied);
    // 0 without a text.
    int DrawnFontPixels(const Node& node, const ScreenMapping& mapping);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<float()> pixelsPerUnit_;
};

}  // namespace vornel
