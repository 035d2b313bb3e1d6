#pragma once

// Flashes a picture over its node once: alpha from 0.1 up to 1 at 1 s and back
// to 0.1 at 1.9 s; the cover goes on the first frame after 2 s. With calmer
// motion the cover shows at a steady kSteadyAlpha for the same 2 s.

#include <memory>
#include <string_view>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Engine;
class Node;

class Effect : public Behaviour {
  public:
    explicit Effect(Engine& engine) : engine_(engine) {}

    // Starts one flash, ending a running one first.
    void RunEffect(std::string_view file);
    // Ends the flash at once.
    void StopEffect();

    void Update(const FrameTime& time) override;

    static constexpr float kSteadyAlpha = 0.6f;

    Node* _coverImage = nullptr;
    float _timer = 0.0f;
    float _duration = 2.0f;
    int _times = 1;
    bool isRunningEffect = false;

  private:
    Node* Cover() const;
    Engine& engine_;
    std::weak_ptr<const void> coverLife_;
};

}  // namespace vornel
