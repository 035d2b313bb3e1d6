#pragma once

// One symbol cell on a reel: the picture of one strip position and the half-
// second "on" pulse that winning cells play.

#include <memory>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Engine;
class Node;

class Item : public Behaviour {
  public:
    static constexpr float kRestScale = 0.95f;
    static constexpr float kPulseLength = 0.5f;

    explicit Item(Engine& engine) : engine_(engine) {}

    void SetIndex(int i) { _index = i; }
    void SetType(int i) { _type = i; }
    int GetIndex() const { return _index; }

    // One pulse, restarting a running one.
    void RunEffect();
    // Back to rest at once; nothing when at rest.
    void StopEffect();

    void Update(const FrameTime& time) override;

    int _index = 0;
    int _type = 0;
    float timerEffect = 0.0f;
    bool isRunningEffect = false;
    Node* cover = nullptr;

  private:
    Engine& engine_;
    std::weak_ptr<const void> coverLife_;
};

}  // namespace vornel
