#pragma once

// Counts down to a UTC deadline: once per wall-clock second it writes the time
// left into a label as a prefix and a pattern ("hh\:mm\:ss", "mm\:ss"); at the
// deadline it empties the label and calls its callback, once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Clock.h"

namespace vornel {

class Node;

class Timer : public Behaviour {
  public:
    using Callback = std::function<void()>;

    explicit Timer(const WallClock& clock) : clock_(clock) {}

    void SetTimer(UtcTicks target, Node* text, Callback callback, std::string_view prefix,
                  std::string_view format);
    // Restarts a timer that was set before; nothing for one never set.
    void Reset(UtcTicks target);

    void Update(const FrameTime& time) override;

    // `span` with a time-span pattern: hh = hours of the day part (days are
    // dropped), mm, ss; two digits each, truncated; '\' makes the next
    // character literal; anything else is copied.
    static std::string FormatSpan(Ticks span, std::string_view format);

    UtcTicks _target{};
    Node* _text = nullptr;
    std::int32_t _status = 0;  // 0 never set, 1 counting, -1 finished
    std::int64_t _ticks = 0;   // the clock in ticks at the last refresh
    std::string _prefix;
    std::string _format;
    Callback _callback;

  private:
    Node* Label() const;
    void Write(std::string_view value);
    void Finish();

    const WallClock& clock_;
    std::weak_ptr<const void> textLife_;
};

}  // namespace vornel
