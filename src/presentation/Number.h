#pragma once

// A counter: shows a whole number (plain digits, no group separators) and
// counts up toward a new value in growing steps, one step every 0.1 s of game
// time (every sixth frame at 60 frames per second), with a sound callback per
// step and a callback on arrival. The steps go by time, not by frames, so a
// count-up lasts as long at any frame rate; a frame longer than 0.1 s takes
// the steps it spans.

#include <cstdint>
#include <functional>

#include "platform/engine/Behaviour.h"

namespace vornel {

struct TextPart;

class Number : public Behaviour {
  public:
    using Callback = std::function<void()>;

    void Awake() override;
    void Update(const FrameTime& time) override;

    // Shows `number` at once; the callbacks are left as they are.
    void SetNumber(std::int64_t number);
    // Counts toward `number`. A lower value is shown at once and `callback`
    // runs at once; the same value counts nothing and calls nothing.
    void SetNumberWithAnimation(std::int64_t number, Callback callback, Callback audio);

    // The step that moves a counter `left` short of its target.
    static std::int64_t StepFor(std::int64_t left);

    // One step per this much game time.
    static constexpr double kStepSeconds = 0.1;

    std::int64_t _number = 0;
    std::int64_t _current = 0;
    // Game time since the last step, 0 to kStepSeconds. It runs all the time,
    // so the first step of a count-up comes within 0.1 s.
    double _timer = 0.0;
    Callback _callback;
    Callback _audio;

  private:
    void Show();
    // One step toward _number; false when the counter's node went meanwhile.
    bool Step();

    double lastTime_ = -1.0;  // the game clock of the last tick
};

}  // namespace vornel
