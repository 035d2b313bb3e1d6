/*
 * Turns one offset into node positions: the scrolling calls all end in ScrollTo, which clamps, and
 * Place then writes the content's and the thumb's fields. Both nodes are held by plain pointers,
 * so Place tests their lifetimes before touching them.
 */
#include "platform/input/ScrollView.h"

#include <algorithm>

#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"

namespace vornel {

ScrollView::ScrollView(Node& content, float contentHeight)
    : content_(&content), contentLife_(content.lifetime()), contentHeight_(contentHeight) {}

float ScrollView::maxOffset() const {
    return std::max(0.0f, contentHeight_ - node().size.y);
}

void ScrollView::ScrollTo(float offset) {
    offset_ = std::clamp(offset, 0.0f, maxOffset());
    Place();
}

void ScrollView::ScrollToShow(const Node& item) {
    const WorldRect view = WorldRectOf(node());
    const WorldRect shown = WorldRectOf(item);
    // The world's units per unit of the viewport, for a view scaled by its parents.
    const float scale = node().size.y > 0.0f ? view.size.y / node().size.y : 1.0f;
    if (scale <= 0.0f) return;
    // y is up, so a larger top is higher. An item taller than the view is lined up by its top,
    // even from below. World distances are divided by the scale, as the offset is in the
    // viewport's own units.
    if (shown.top() > view.top() || shown.size.y > view.size.y) {
        ScrollBy(-(shown.top() - view.top()) / scale);
    } else if (shown.bottom() < view.bottom()) {
        ScrollBy((view.bottom() - shown.bottom()) / scale);
    }
}

ScrollView* ScrollView::Around(Node& node) {
    for (Node* n = &node; n != nullptr; n = n->parent()) {
        if (auto* view = n->GetBehaviour<ScrollView>()) return view;
    }
    return nullptr;
}

void ScrollView::SetThumb(Node& thumb) {
    thumb_ = &thumb;
    thumbLife_ = thumb.lifetime();
    Place();
}

void ScrollView::Place() {
    const float view = node().size.y;
    if (!contentLife_.expired()) {
        content_->size.y = contentHeight_;
        // With a view of 400 and a content of 1000, offset 0 gives -300 (its top at 200, the
        // view's top) and offset 600 gives 300 (its bottom at -200).
        content_->localPosition.y = view * 0.5f - contentHeight_ * 0.5f + offset_;
    }
    if (thumb_ == nullptr || thumbLife_.expired()) return;
    const float most = maxOffset();
    thumb_->active = most > 0.0f;
    if (most <= 0.0f) return;
    const float length = std::max(24.0f, view * view / contentHeight_);
    thumb_->size.y = length;
    thumb_->localPosition.x = node().size.x * 0.5f - thumb_->size.x * 0.5f - 2.0f;
    // In the same example the thumb is 160 long and goes from 120 down to -120.
    thumb_->localPosition.y = view * 0.5f - length * 0.5f - (offset_ / most) * (view - length);
}

}  // namespace vornel
