#pragma once

#include <chrono>
#include <cstdint>

namespace vornel {

using UtcTime = std::chrono::sys_seconds;
// 100-nanosecond ticks, for countdowns that need the fraction of a second.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using UtcTicks = std::chrono::time_point<std::chrono::system_clock, Ticks>;

// Wall clocks: UTC for deadlines and stamps, local for notification fire times.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual UtcTime UtcNow() const { return std::chrono::floor<std::chrono::seconds>(UtcNowTicks()); }
    virtual UtcTicks UtcNowTicks() const = 0;
    // Seconds east of UTC of the device's time zone at `when`.
    virtual std::chrono::seconds UtcOffset(UtcTime when) const = 0;

    // The local wall-clock reading, expressed as a time point on the UTC axis.
    std::chrono::local_seconds LocalNow() const {
        const UtcTime now = UtcNow();
        return std::chrono::local_seconds{now.time_since_epoch() + UtcOffset(now)};
    }
};

// The machine's clock and time zone.
class SystemWallClock final : public WallClock {
  public:
    UtcTicks UtcNowTicks() const override;
    std::chrono::seconds UtcOffset(UtcTime when) const override;
};

// A clock that tests and tools set by hand.
class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(UtcTicks start, std::chrono::seconds offset = {})
        : now_(start), offset_(offset) {}
    UtcTicks UtcNowTicks() const override { return now_; }
    std::chrono::seconds UtcOffset(UtcTime) const override { return offset_; }

    void Set(UtcTicks now) { now_ = now; }
    void Advance(Ticks by) { now_ += by; }
    void SetUtcOffset(std::chrono::seconds offset) { offset_ = offset; }

  private:
    UtcTicks now_;
    std::chrono::seconds offset_;
};

}  // namespace vornel
