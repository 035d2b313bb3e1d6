/*
 * Places nodes by composing positions and scales from the root down, then maps design units to
 * pixels. Rectangles are kept as centre and size, so the edge-based steps convert back through
 * FromEdges. Fit sets the scale and origin that ToPixelRect relies on.
 */
#include "platform/engine/Geometry.h"

#include <cmath>
#include <vector>

#include "platform/engine/Node.h"

namespace vornel {

WorldRect WorldRect::FromEdges(float left, float bottom, float right, float top) {
    // Crossed edges clamp to zero, which is how Intersect yields an empty rectangle for disjoint
    // inputs.
    const float w = std::max(0.0f, right - left), h = std::max(0.0f, top - bottom);
    return {{left + w * 0.5f, bottom + h * 0.5f}, {w, h}};
}

WorldRect WorldRect::Intersect(const WorldRect& o) const {
    return FromEdges(std::max(left(), o.left()), std::max(bottom(), o.bottom()),
                     std::min(right(), o.right()), std::min(top(), o.top()));
}

WorldTransform WorldTransform::Child(const Node& child) const {
    return {{position.x + child.localPosition.x * scale.x,
             position.y + child.localPosition.y * scale.y},
            {scale.x * child.localScale.x, scale.y * child.localScale.y}};
}

WorldRect WorldTransform::Rect(const Node& node) const {
    return {position, {std::abs(node.size.x * scale.x), std::abs(node.size.y * scale.y)}};
}

WorldTransform WorldTransformOf(const Node& node) {
    std::vector<const Node*> chain;
    for (const Node* n = &node; n != nullptr; n = n->parent()) chain.push_back(n);
    WorldTransform t;
    // Walked from the root end, since each Child call needs its parent's finished transform.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) t = t.Child(**it);
    return t;
}

WorldRect WorldRectOf(const Node& node) {
    return WorldTransformOf(node).Rect(node);
}

ScreenMapping ScreenMapping::Fit(int outputWidth, int outputHeight, float aspect,
                                 float orthographicSize) {
    ScreenMapping m;
    // At least one pixel, so a zero-sized output cannot make the scale zero, by which ToDesign
    // divides.
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    // For 1000x1000 and aspect 0.5, the height stays 1000, the width is 500 and x0 is 250.
    const float contentH = std::min(h, w / aspect);
    const float contentW = contentH * aspect;
    m.pixelsPerUnit = contentH * 0.5f / orthographicSize;
    m.origin = {w * 0.5f, h * 0.5f};
    const int x0 = static_cast<int>(std::lround((w - contentW) * 0.5f));
    const int y0 = static_cast<int>(std::lround((h - contentH) * 0.5f));
    // Taking twice the rounded bar from the output keeps both bars equal.
    m.content = {x0, y0, static_cast<int>(std::lround(w)) - 2 * x0,
                 static_cast<int>(std::lround(h)) - 2 * y0};
    return m;
}

IntRect ScreenMapping::ToPixelRect(const WorldRect& r) const {
    const Vec2 topLeft = ToPixels({r.left(), r.top()});
    const Vec2 bottomRight = ToPixels({r.right(), r.bottom()});
    // Edges are rounded, not sizes: 10.4 to 20.6 gives x 10 and width 11, and a neighbour starting
    // at 20.6 begins at 21.
    const int x0 = static_cast<int>(std::lround(topLeft.x));
    const int y0 = static_cast<int>(std::lround(topLeft.y));
    const int x1 = static_cast<int>(std::lround(bottomRight.x));
    const int y1 = static_cast<int>(std::lround(bottomRight.y));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace vornel
