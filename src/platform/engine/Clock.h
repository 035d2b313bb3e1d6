#pragma once

#include <chrono>

namespace vornel {

using UtcTime = std::chrono::sys_seconds;

// Wall clocks: UTC for deadlines and stamps, local for notification fire times.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual UtcTime UtcNow() const = 0;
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
    UtcTime UtcNow() const override;
    std::chrono::seconds UtcOffset(UtcTime when) const override;
};

// A clock that tests and tools set by hand.
class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(UtcTime start, std::chrono::seconds offset = {})
        : now_(start), offset_(offset) {}
    UtcTime UtcNow() const override { return now_; }
    std::chrono::seconds UtcOffset(UtcTime) const override { return offset_; }

    void Set(UtcTime now) { now_ = now; }
    void Advance(std::chrono::seconds by) { now_ += by; }
    void SetUtcOffset(std::chrono::seconds offset) { offset_ = offset; }

  private:
    UtcTime now_;
    std::chrono::seconds offset_;
};

}  // namespace vornel
