#pragma once

// A node that blinks on and off; paused it stays hidden.

#include "platform/engine/Behaviour.h"

namespace vornel {

class Blink : public Behaviour {
  public:
    // Pausing a paused blink does nothing.
    void PauseBlink() { paused_ = true; }
    void ResumeBlink() { paused_ = false; }
    bool paused() const { return paused_; }

  private:
    bool paused_ = false;
};

}  // namespace vornel
