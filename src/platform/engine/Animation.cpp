/*
 * Samples a clip at an accumulated time and writes scale and image alpha to the node. Play sorts
 * the events, rewinds and shows time zero; Update then advances, applies and fires due events in
 * order.
 */
#include "platform/engine/Animation.h"

#include <algorithm>

#include "platform/engine/Node.h"

namespace vornel {

void Animation::Play() {
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    playing_ = true;
    time_ = 0.0f;
    nextEvent_ = 0;
    Apply(Sample(0.0f));
}

AnimationKey Animation::Sample(float t) const {
    if (clip_.keys.empty()) return {};
    if (t <= clip_.keys.front().time) return clip_.keys.front();
    for (std::size_t i = 1; i < clip_.keys.size(); ++i) {
        const AnimationKey& a = clip_.keys[i - 1];
        const AnimationKey& b = clip_.keys[i];
        if (t <= b.time) {
            const float span = b.time - a.time;
            const float u = span > 0.0f ? (t - a.time) / span : 1.0f;
            return {t, a.scale + (b.scale - a.scale) * u, a.alpha + (b.alpha - a.alpha) * u};
        }
    }
    return clip_.keys.back();
}

void Animation::Apply(const AnimationKey& key) {
    Node& n = node();
    n.localScale = {key.scale, key.scale, 1.0f};
    if (n.image) n.image->color.a = key.alpha;
}

void Animation::Update(const FrameTime& frame) {
    if (!playing_) return;
    time_ += frame.deltaTime;
    Apply(Sample(time_));
    // An action may destroy this node, so the handle is checked before members are touched again.
    const auto alive = node().lifetime();
    while (nextEvent_ < events_.size() && events_[nextEvent_].time <= time_) {
        // Copied, with the cursor already moved on, because an action may add events or call Play.
        const std::function<void()> action = events_[nextEvent_++].action;
        if (action) action();
        if (alive.expired()) return;
    }
    // Events later than the last key keep it playing, with that key's values held.
    if (time_ >= clip_.length() && nextEvent_ >= events_.size()) playing_ = false;
}

}  // namespace vornel
