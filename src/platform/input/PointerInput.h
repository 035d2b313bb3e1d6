#pragma once

// One pointer (the mouse, or the first finger) over the node tree, in design
// units. The window turns its events into these calls; tests call them
// directly. Call them between frames' ticks, as the engine's input step does:
// click listeners may build or destroy nodes.

#include <memory>

#include "platform/engine/Math.h"

namespace vornel {

class Node;
class ScrollView;

class PointerInput {
  public:
    explicit PointerInput(Node& root) : root_(root) {}

    void PointerDown(Vec2 point);
    // Keeps the pressed look only while the pointer stays over the pressed node.
    // Over a scroll view, a move of more than kDragSlop up or down drags the
    // list instead: the press then clicks nothing.
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);
    // The wheel turned over `point`: `notches` up (positive) scroll the list
    // there back towards its start, down towards its end.
    void Wheel(Vec2 point, float notches);

    // How far the pointer goes before a press becomes a drag, in design units.
    static constexpr float kDragSlop = 12.0f;

    // The topmost node at `point` that catches the pointer (an image, unless it
    // opted out; a text only when it opted in), or none. Drawing order decides:
    // children over their parent, later siblings over earlier ones. Inactive
    // subtrees and whatever a mask clips away are not there to hit.
    static Node* HitTest(Node& root, Vec2 point);
    // The node a press at `point` goes to: the hit node if it carries a button,
    // else its nearest ancestor that does. None when nothing catches the
    // pointer there, or when what catches it belongs to no button (a dimmer
    // over the screen swallows the press).
    static Node* PressTarget(Node& root, Vec2 point);

    // The node held down right now, if it still exists.
    Node* pressed() const { return life_.expired() ? nullptr : pressed_; }

  private:
    Node& root_;
    Node* pressed_ = nullptr;
    std::weak_ptr<const void> life_;  // the pressed node's: it may be destroyed before the release
    // The list under the press, while the pointer is down.
    ScrollView* dragView_ = nullptr;
    std::weak_ptr<const void> dragLife_;
    Vec2 dragStart_;
    float dragOffset_ = 0.0f;
    bool dragging_ = false;
};

}  // namespace vornel
