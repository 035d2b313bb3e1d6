#include "platform/engine/Clock.h"

#include <ctime>

namespace vornel {

std::chrono::seconds SystemUtcOffset(UtcTime when) {
    // Straight from the seconds: to_time_t goes through the system clock's
    // nanoseconds, which overflow before 1678 and after 2261, and an instant
    // read from a file may be any number at all.
    const std::time_t t = static_cast<std::time_t>(when.time_since_epoch().count());
    std::tm local{};
    // Past the years a struct tm can hold: no zone to speak of.
    if (localtime_r(&t, &local) == nullptr) return std::chrono::seconds{0};
    return std::chrono::seconds{local.tm_gmtoff};
}

UtcTicks SystemWallClock::UtcNowTicks() const {
    return std::chrono::floor<Ticks>(std::chrono::system_clock::now());
}

std::chrono::seconds SystemWallClock::UtcOffset(UtcTime when) const {
    return SystemUtcOffset(when);
}

UtcTime LocalToUtc(const WallClock& clock, std::chrono::local_seconds local) {
    using namespace std::chrono;
    // Real zones change their offset at most once in two days, so the offsets a
    // day before and a day after are the only two that can apply.
    const UtcTime reading{local.time_since_epoch()};
    const seconds before = clock.UtcOffset(reading - days{1});
    const seconds after = clock.UtcOffset(reading + days{1});
    const UtcTime withBefore = reading - before;
    const UtcTime withAfter = reading - after;
    const bool beforeFits = clock.UtcOffset(withBefore) == before;
    const bool afterFits = clock.UtcOffset(withAfter) == after;
    if (beforeFits && afterFits) return std::min(withBefore, withAfter);
    if (afterFits) return withAfter;
    return withBefore;  // fits, or the reading falls in a gap
}

ShiftedWallClock::ShiftedWallClock(UtcTicks start, bool followsRealTime)
    : start_(start),
      followsRealTime_(followsRealTime),
      launched_(std::chrono::steady_clock::now()) {}

UtcTicks ShiftedWallClock::UtcNowTicks() const {
    UtcTicks now = start_ + advanced_;
    if (followsRealTime_) {
        now += std::chrono::floor<Ticks>(std::chrono::steady_clock::now() - launched_);
    }
    return now;
}

}  // namespace vornel
