#pragma once

// A counter: shows a whole number (plain digits, no group separators) and
// counts up toward a new value in growing steps, one step every sixth frame,
// with a sound callback per step and a callback on arrival.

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

    std::int64_t _number = 0;
    std::int64_t _current = 0;
    int _timer = 0;
    Callback _callback;
    Callback _audio;

  private:
    void Show();
};

}  // namespace vornel
