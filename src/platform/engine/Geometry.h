#pragma once

// Where nodes are in design units, and where design units land on a screen of
// pixels. The renderer and the pointer input share these so that what is hit
// is exactly what is drawn.

#include <algorithm>

#include "platform/engine/Math.h"

namespace vornel {

class Node;

// An axis-aligned rectangle in design units, y up.
struct WorldRect {
    Vec2 centre;
    Vec2 size;  // never negative: a mirrored node keeps a positive size

    float left() const { return centre.x - size.x * 0.5f; }
    float right() const { return centre.x + size.x * 0.5f; }
    float bottom() const { return centre.y - size.y * 0.5f; }
    float top() const { return centre.y + size.y * 0.5f; }

    // Edges included; an empty rectangle holds no point.
    bool Contains(Vec2 p) const {
        return size.x > 0.0f && size.y > 0.0f && p.x >= left() && p.x <= right() &&
               p.y >= bottom() && p.y <= top();
    }
    // The overlap; empty (zero size) when there is none.
    WorldRect Intersect(const WorldRect& o) const;
    static WorldRect FromEdges(float left, float bottom, float right, float top);
};

// A node's placement in the world: where its centre is and how much its
// ancestors and itself scale it.
struct WorldTransform {
    Vec2 position;
    Vec2 scale{1.0f, 1.0f};  // signed: a negative axis mirrors

    // The placement of `child`, a child of the node this transform belongs to.
    WorldTransform Child(const Node& child) const;
    // The rectangle of `node`, the node this transform belongs to.
    WorldRect Rect(const Node& node) const;
};

// Through all the ancestors: the root's own position and scale count too.
WorldTransform WorldTransformOf(const Node& node);
WorldRect WorldRectOf(const Node& node);

// A rectangle of whole pixels, origin top-left, y down.
struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    IntRect Intersect(const IntRect& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // The smallest rectangle holding both (an empty one adds nothing).
    IntRect Union(const IntRect& o) const {
        if (o.empty()) return *this;
        if (empty()) return o;
        const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool Overlaps(const IntRect& o) const { return !Intersect(o).empty(); }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// How design space lands on an output of pixels. The picture keeps the shape
// the game started with: an output of another shape shows it as large as fits,
// centred, with black bars on the remaining sides.
struct ScreenMapping {
    float pixelsPerUnit = 1.0f;
    Vec2 origin;      // the pixel where design (0, 0), the screen centre, lands
    IntRect content;  // the pixels the picture covers

    // `aspect` is the start-up width / height; `orthographicSize` is half the
    // visible height in design units.
    static ScreenMapping Fit(int outputWidth, int outputHeight, float aspect,
                             float orthographicSize);

    Vec2 ToPixels(Vec2 design) const {
        return {origin.x + design.x * pixelsPerUnit, origin.y - design.y * pixelsPerUnit};
    }
    Vec2 ToDesign(Vec2 pixel) const {
        return {(pixel.x - origin.x) / pixelsPerUnit, (origin.y - pixel.y) / pixelsPerUnit};
    }
    // The pixels a design rectangle covers, with edges rounded to whole pixels
    // so that neighbouring rectangles neither overlap nor leave a gap.
    IntRect ToPixelRect(const WorldRect& r) const;
};

}  // namespace vornel
