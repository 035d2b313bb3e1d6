#pragma once

// A view onto a list taller than itself. The node it is on is the viewport: a
// mask that clips its children to its rectangle. Its one child `content`
// holds the items, its top at the viewport's top while the offset is 0; the
// offset moves it up, from 0 to as far as its end comes into view. The
// pointer's wheel and drags over the viewport scroll it (PointerInput), and
// so does the pad's focus moving onto an item out of sight (ScrollToShow).

#include <memory>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Node;

class ScrollView final : public Behaviour {
  public:
    // How far one notch of a mouse wheel scrolls, in design units.
    static constexpr float kWheelStep = 60.0f;

    // `content` is a child of the viewport, `contentHeight` units high.
    ScrollView(Node& content, float contentHeight);

    void Awake() override { Place(); }
    // A thumb along the viewport's right edge, a child of the viewport: as
    // long as the view is to the list, where the view is on it; hidden while
    // the whole list fits.
    void SetThumb(Node& thumb);

    float offset() const { return offset_; }
    // 0 when the whole content fits.
    float maxOffset() const;
    // Positive: towards the end of the list (the content moves up).
    void ScrollBy(float units) { ScrollTo(offset_ + units); }
    void ScrollTo(float offset);
    // Scrolls as little as it takes to show all of `item`, a node in the
    // content (as much of it as the viewport can hold: its top).
    void ScrollToShow(const Node& item);

    // The scroll view `node` is in (itself or an ancestor's), or none.
    static ScrollView* Around(Node& node);

  private:
    void Place();

    Node* content_;
    std::weak_ptr<const void> contentLife_;
    Node* thumb_ = nullptr;
    std::weak_ptr<const void> thumbLife_;
    float contentHeight_;
    float offset_ = 0.0f;
};

}  // namespace vornel
