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
    virtual UtcTime UtcNow() const {
        return std::chrono::floor<std::chrono::seconds>(UtcNowTicks());
    }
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

// The UTC instant at which `clock`'s zone reads `local`. A reading that comes
// twice (the hour repeated when the clocks go back) is the first of the two; one
// that never comes (the hour skipped when they go forward) is read with the
// offset from before the change, so it lands the change's length later.
UtcTime LocalToUtc(const WallClock& clock, std::chrono::local_seconds local);

// Seconds east of UTC of the machine's time zone (TZ honoured) at `when`.
std::chrono::seconds SystemUtcOffset(UtcTime when);

// The machine's time zone on a UTC clock that starts at a chosen instant (the
// testers' --now). Headless runs move it on frame by frame with Advance; a
// window's clock also runs on by itself with real time.
class ShiftedWallClock final : public WallClock {
  public:
    ShiftedWallClock(UtcTicks start, bool followsRealTime);
    UtcTicks UtcNowTicks() const override;
    std::chrono::seconds UtcOffset(UtcTime when) const override { return SystemUtcOffset(when); }
    void Advance(Ticks by) { advanced_ += by; }

  private:
    UtcTicks start_;
    bool followsRealTime_;
    std::chrono::steady_clock::time_point launched_;
    Ticks advanced_{0};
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
