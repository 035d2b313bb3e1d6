#pragma once

// Wall-clock timing of single frames inside a benchmark, in milliseconds.

#include <chrono>

namespace vornel::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace vornel::bench
