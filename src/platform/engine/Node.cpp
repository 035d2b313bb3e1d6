/*
 * Keeps the links of the node tree in step and answers lookups by name. The parent's list owns
 * each child while a raw pointer leads back up, so attaching and detaching change both sides
 * together. Lookups hand out pointers that own nothing, null when no name matches.
 */
#include "platform/engine/Node.h"

#include <algorithm>
#include <cassert>

namespace vornel {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() = default;

Node& Node::AddChild(std::unique_ptr<Node> child) {
    assert(child && "AddChild needs a node");
    assert(child->parent_ == nullptr && "Detach the node from its old parent first");
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

std::unique_ptr<Node> Node::DetachChild(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    // Cleared so that AddChild's assertion accepts the node under a new parent.
    owned->parent_ = nullptr;
    return owned;
}

Node* Node::FindChild(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

// An empty path gives this node itself, and "a/" gives the same node as "a", since nothing is left
// after the slash.
Node* Node::FindPath(std::string_view path) const {
    const Node* current = this;
    while (current != nullptr && !path.empty()) {
        const auto slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        current = current->FindChild(head);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

Node* Node::FindDescendant(std::string_view name) {
    if (name_ == name) return this;
    for (const auto& c : children_) {
        if (Node* found = c->FindDescendant(name)) return found;
    }
    return nullptr;
}

void Node::MarkDestroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    // Dropping the node's own reference makes the weak handles expire while the node object still
    // exists.
    life_.reset();
    for (const auto& c : children_) c->MarkDestroyed();
}

}  // namespace vornel
