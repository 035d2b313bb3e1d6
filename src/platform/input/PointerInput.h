#pragma once

// One pointer (the mouse, or the first finger) over the node tree, in design
// units. The window turns its events into these calls; tests call them
// directly. Call them between frames' ticks, as the engine's input step does:
// click listeners may build or destroy nodes.

#include <memory>

#include "platform/engine/Math.h"

namespace vornel {

class Node;

class PointerInput {
  public:
    explicit PointerInput(Node& root) : root_(root) {}

    void PointerDown(Vec2 point);
    // Keeps the pressed look only while the pointer stays over the pressed node.
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);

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
};

}  // namespace vornel
