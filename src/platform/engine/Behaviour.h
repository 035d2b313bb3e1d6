#pragma once

#include <cstdint>

namespace vornel {

class Node;

// What the per-frame tick hands every behaviour.
struct FrameTime {
    double time = 0.0;       // game clock: seconds since start, read at the start of the frame
    float deltaTime = 0.0f;  // seconds since the previous frame
    std::int64_t frame = 0;  // frames run so far, this one included
};

// A piece of behaviour attached to a node. It lives and dies with its node:
// once the node is destroyed its ticks and pointer events stop at once.
class Behaviour {
  public:
    virtual ~Behaviour() = default;
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    Node& node() const { return *node_; }

    // Called once, right after the behaviour is attached to its node.
    virtual void Awake() {}
    // Called once before the behaviour's first fixed or per-frame tick.
    virtual void Start() {}
    // Per-frame tick.
    virtual void Update(const FrameTime&) {}
    // Fixed tick (0.005 s by default), run before the per-frame ticks of a frame.
    virtual void FixedUpdate(float /*dt*/) {}
    // Pointer events delivered to the node that carries the behaviour.
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    // The app went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}

  private:
    friend class Node;
    friend class Engine;
    Node* node_ = nullptr;
    bool started_ = false;
};

}  // namespace vornel
