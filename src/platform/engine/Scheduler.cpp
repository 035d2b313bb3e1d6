#include "platform/engine/Scheduler.h"

#include <utility>

namespace vornel {

namespace {
// Sums of frame durations carry rounding error; a wait of exactly six frames of
// 1/60 s must count as 0.1 s.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Scheduler::Add(Entry entry) {
    entry.scheduledFrame = frame_;
    entries_.push_back(std::move(entry));
}

void Scheduler::WaitSeconds(double seconds, Lifetime owner, Step step) {
    Add({0, time_ + seconds, nullptr, std::move(owner), std::move(step)});
}

void Scheduler::WaitFrame(Lifetime owner, Step step) {
    Add({0, std::nullopt, nullptr, std::move(owner), std::move(step)});
}

void Scheduler::WaitFor(std::shared_ptr<const Completion> completion, Lifetime owner, Step step) {
    Add({0, std::nullopt, std::move(completion), std::move(owner), std::move(step)});
}

void Scheduler::RunDue(double time, std::int64_t frame) {
    // Steps may schedule further steps: take the current list out first so the
    // walk never sees an entry added during it.
    std::vector<Entry> current = std::move(entries_);
    entries_.clear();
    std::vector<Entry> keep;
    keep.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        Entry& e = current[i];
        if (e.owner.expired()) continue;
        bool due = e.scheduledFrame < frame;
        if (due && e.dueTime) due = time + kTimeEpsilon >= *e.dueTime;
        if (due && e.completion) due = e.completion->done();
        if (!due) {
            keep.push_back(std::move(e));
            continue;
        }
        Step step = std::move(e.step);
        step();
    }
    // Entries added while stepping go after the ones that keep waiting.
    for (Entry& e : entries_) keep.push_back(std::move(e));
    entries_ = std::move(keep);
}

}  // namespace vornel
