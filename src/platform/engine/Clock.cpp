#include "platform/engine/Clock.h"

#include <ctime>

namespace vornel {

UtcTicks SystemWallClock::UtcNowTicks() const {
    return std::chrono::floor<Ticks>(std::chrono::system_clock::now());
}

std::chrono::seconds SystemWallClock::UtcOffset(UtcTime when) const {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return std::chrono::seconds{local.tm_gmtoff};
}

}  // namespace vornel
