#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"

namespace vornel {

// One element of the screen's node tree. A node owns its children and its
// behaviours; a local position places the node's centre relative to its
// parent's centre, in design units, x to the right and y upward. Children draw
// over their parent, later siblings over earlier ones.
class Node {
  public:
    static constexpr std::string_view kDefaultName = "Node";
    // The size of a node nobody sized: a picture-less image built with size zero.
    static constexpr Vec2 kDefaultSize{100.0f, 100.0f};

    explicit Node(std::string name = std::string(kDefaultName));
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

    // Attaches `child` as the last child, keeping its local coordinates.
    Node& AddChild(std::unique_ptr<Node> child);
    // Takes `child` out of this node's children and hands it back.
    std::unique_ptr<Node> DetachChild(Node& child);

    // The first direct child with that name, or none.
    Node* FindChild(std::string_view name) const;
    // A path of child names separated by '/', relative to this node.
    Node* FindPath(std::string_view path) const;
    // The first node with that name in this subtree (depth first, this node included).
    Node* FindDescendant(std::string_view name);

    template <class T>
    T& AddBehaviour(std::unique_ptr<T> behaviour) {
        T& ref = *behaviour;
        behaviour->node_ = this;
        behaviours_.push_back(std::move(behaviour));
        ref.Awake();
        return ref;
    }
    template <class T, class... Args>
    T& AddBehaviour(Args&&... args) {
        return AddBehaviour(std::make_unique<T>(std::forward<Args>(args)...));
    }
    template <class T>
    T* GetBehaviour() const {
        for (const auto& b : behaviours_) {
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

    // True once the node (or an ancestor) has been destroyed; its behaviours no
    // longer tick and its callbacks no longer run.
    bool destroyed() const { return destroyed_; }
    bool pendingDestroy() const { return pendingDestroy_; }

    // Expires when the node is destroyed: hand it to anything that may outlive
    // the node (timed sequences, callbacks) and check it before each use.
    std::weak_ptr<const void> lifetime() const { return life_; }

    Vec3 localPosition;
    Vec2 size = kDefaultSize;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    bool active = true;

    std::optional<ImagePart> image;
    std::optional<TextPart> text;
    std::optional<ButtonPart> button;
    std::optional<OutlinePart> outline;
    std::optional<MaskPart> mask;

  private:
    friend class Engine;
    void MarkDestroyed();  // this subtree: handles expire, ticks stop

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
};

}  // namespace vornel
