#pragma once

// Pulses a glow picture over its node once a second on the game clock while it
// runs; hidden while paused or while the pointer holds the node down.

#include <memory>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Node;

class Blink : public Behaviour {
  public:
    // Makes the glow cover once; later calls do nothing.
    void StartBlink(std::string_view sprite);
    // Hides the glow; nothing when paused already or not started.
    void PauseBlink();
    // The pulse continues with the next frame.
    void ResumeBlink() { isPaused = false; }

    void Update(const FrameTime& time) override;
    void OnPointerDown() override { PauseBlink(); }
    void OnPointerUp() override { isPaused = false; }

    // The glow's alpha at game time t: a 1 s triangle wave, 0 on whole seconds.
    static float AlphaAt(double t);

    Node* _coverImage = nullptr;  // the glow cover; checked through its lifetime
    bool isBlinking = false;
    bool isPaused = false;

  private:
    Node* Cover() const;
    std::weak_ptr<const void> coverLife_;
};

}  // namespace vornel
