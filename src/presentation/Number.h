#pragma once

// A counter on the dashboard. SetNumber shows a value at once.

#include <cstdint>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Number : public Behaviour {
  public:
    void SetNumber(std::int64_t value);
    std::int64_t value() const { return value_; }

  private:
    std::int64_t value_ = 0;
};

}  // namespace vornel
