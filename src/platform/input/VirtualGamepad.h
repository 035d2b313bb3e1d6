#pragma once

// A game pad made in software with SDL's virtual joystick: to the game it is a
// controller plugged in (SDL maps it as an Xbox-style pad), on any video
// driver, the dummy one included. Tests and tryouts play through it without a
// pad at hand.

#include <memory>

#include "platform/input/PadEvent.h"

namespace vornel {

class VirtualGamepad {
  public:
    // Plugs it in; the next pump of SDL's events announces it. Throws
    // std::runtime_error with SDL's reason when it cannot.
    VirtualGamepad();
    // Pulls it out.
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    void SetButton(PadButton button, bool down);
    void SetDpad(PadDirection direction, bool down);
    // The left stick, x to the right and y up, each -1..1.
    void SetStick(float x, float y);
    // A button down and up again: SDL sends both at the next pump.
    void Tap(PadButton button);
    void TapDpad(PadDirection direction);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
