#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vornel {

// Something a timed sequence waits for from outside (an HTTP request, a
// platform service). Whoever does the work calls Complete().
class Completion {
  public:
    void Complete() { done_ = true; }
    bool done() const { return done_; }

  private:
    bool done_ = false;
};

// Timed sequences: a step that waits a number of seconds, one frame, or an
// external completion, then continues. A step whose owner has gone never runs.
// Steps are checked once per frame, after the per-frame ticks, and never in the
// frame that scheduled them (so a wait of zero seconds lasts until the next frame).
class Scheduler {
  public:
    using Lifetime = std::weak_ptr<const void>;
    using Step = std::function<void()>;

    void WaitSeconds(double seconds, Lifetime owner, Step step);
    void WaitFrame(Lifetime owner, Step step);
    void WaitFor(std::shared_ptr<const Completion> completion, Lifetime owner, Step step);

    // Runs the steps that are due at game time `time` in frame `frame`.
    void RunDue(double time, std::int64_t frame);
    // Called by the engine at the start of every frame with the new clock.
    void BeginFrame(double time, std::int64_t frame) {
        time_ = time;
        frame_ = frame;
    }

    std::size_t pending() const { return entries_.size(); }

  private:
    struct Entry {
        std::int64_t scheduledFrame = 0;
        std::optional<double> dueTime;
        std::shared_ptr<const Completion> completion;
        Lifetime owner;
        Step step;
    };
    void Add(Entry entry);

    std::vector<Entry> entries_;
    double time_ = 0.0;
    std::int64_t frame_ = 0;
};

}  // namespace vornel
