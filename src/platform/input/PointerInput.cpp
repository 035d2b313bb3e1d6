#include "platform/input/PointerInput.h"

#include <cmath>
#include <functional>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/input/ScrollView.h"

namespace vornel {

namespace {

bool CatchesPointer(const Node& node) {
    return (node.image && node.image->catchesInput) || (node.text && node.text->catchesInput);
}

// Pre-order, so the last match is the one drawn on top.
void Hit(Node& node, const WorldTransform& parent, const WorldRect* clip, Vec2 point, Node*& top) {
    if (!node.active || node.destroyed()) return;
    const WorldTransform t = parent.Child(node);
    const WorldRect rect = t.Rect(node);
    if (CatchesPointer(node) && rect.Contains(point)) top = &node;
    WorldRect childClip;
    if (node.mask) {
        childClip = clip != nullptr ? clip->Intersect(rect) : rect;
        if (!childClip.Contains(point)) return;  // everything below is clipped away here
        clip = &childClip;
    }
    for (const auto& child : node.children()) Hit(*child, t, clip, point, top);
}

// The node's behaviours as they are now: a handler may add more.
std::vector<Behaviour*> Behaviours(const Node& node) {
    std::vector<Behaviour*> out;
    for (const auto& b : node.behaviours()) out.push_back(b.get());
    return out;
}

}  // namespace

Node* PointerInput::HitTest(Node& root, Vec2 point) {
    Node* top = nullptr;
    // The root's own placement is part of the world, as in WorldTransformOf.
    Hit(root, WorldTransform{}, nullptr, point, top);
    return top;
}

Node* PointerInput::PressTarget(Node& root, Vec2 point) {
    Node* n = HitTest(root, point);
    while (n != nullptr && !n->button) n = n->parent();
    return n;
}

void PointerInput::PointerDown(Vec2 point) {
    if (Node* previous = pressed(); previous != nullptr && previous->button) {
        previous->button->pressed = false;  // pressed again without a release in between
    }
    Node* hit = HitTest(root_, point);
    dragView_ = hit != nullptr ? ScrollView::Around(*hit) : nullptr;
    dragLife_ = dragView_ != nullptr ? dragView_->node().lifetime() : std::weak_ptr<const void>{};
    dragStart_ = point;
    dragOffset_ = dragView_ != nullptr ? dragView_->offset() : 0.0f;
    dragging_ = false;
    pressed_ = PressTarget(root_, point);
    life_ = pressed_ != nullptr ? pressed_->lifetime() : std::weak_ptr<const void>{};
    if (pressed_ == nullptr) return;

    if (pressed_->button->interactable) pressed_->button->pressed = true;
    for (Behaviour* b : Behaviours(*pressed_)) {
        if (life_.expired()) return;  // a handler destroyed the node
        b->OnPointerDown();
    }
}

void PointerInput::PointerMove(Vec2 point) {
    if (dragView_ != nullptr && !dragLife_.expired()) {
        // y is up: a pointer moving up pulls the list up, towards its end.
        const float along = point.y - dragStart_.y;
        if (!dragging_ && std::abs(along) > kDragSlop) {
            dragging_ = true;
            if (Node* node = pressed(); node != nullptr && node->button) {
                node->button->pressed = false;
            }
            pressed_ = nullptr;
            life_.reset();
        }
        if (dragging_) {
            dragView_->ScrollTo(dragOffset_ + along);
            return;
        }
    }
    Node* node = pressed();
    if (node == nullptr || !node->button) return;
    node->button->pressed = node->button->interactable && PressTarget(root_, point) == node;
}

void PointerInput::PointerUp(Vec2 point) {
    dragView_ = nullptr;
    dragLife_.reset();
    dragging_ = false;
    Node* node = pressed();
    const std::weak_ptr<const void> life = life_;
    pressed_ = nullptr;
    life_.reset();
    if (node == nullptr) return;  // nothing pressed, or destroyed since the press

    if (node->button) node->button->pressed = false;
    for (Behaviour* b : Behaviours(*node)) {
        if (life.expired()) return;
        b->OnPointerUp();
    }
    if (life.expired() || !node->button) return;
    // A click needs the release to land on the same button: not beside it, and
    // not on something that has come over it since the press.
    if (!node->button->interactable || PressTarget(root_, point) != node) return;

    // A listener may destroy the button (closing its popup) or change the list.
    const std::vector<std::function<void()>> listeners = node->button->clickListeners;
    for (const auto& listener : listeners) {
        if (life.expired()) return;
        if (listener) listener();
    }
}

void PointerInput::Wheel(Vec2 point, float notches) {
    Node* hit = HitTest(root_, point);
    if (ScrollView* view = hit != nullptr ? ScrollView::Around(*hit) : nullptr) {
        view->ScrollBy(-notches * ScrollView::kWheelStep);
    }
}

}  // namespace vornel
