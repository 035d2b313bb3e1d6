#pragma once

// A small animation player: a clip of keyframed scale and alpha over time, with
// events at given times. The per-frame tick advances it by the frame duration;
// alpha goes to the node's image colour.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace vornel {

struct AnimationKey {
    float time = 0.0f;
    float scale = 1.0f;
    float alpha = 1.0f;
};

struct AnimationEvent {
    float time = 0.0f;
    std::function<void()> action;
};

struct AnimationClip {
    std::string name;
    std::vector<AnimationKey> keys;  // sorted by time; values ease linearly between keys
    float length() const { return keys.empty() ? 0.0f : keys.back().time; }
};

class Animation : public Behaviour {
  public:
    explicit Animation(AnimationClip clip) : clip_(std::move(clip)) {}

    // Events fire once per play, in the frame whose time passes theirs.
    void AddEvent(AnimationEvent event) { events_.push_back(std::move(event)); }
    // Another clip of the same length (its events stay where they are).
    void SetClip(AnimationClip clip) { clip_ = std::move(clip); }

    // Plays the clip from its start.
    void Play();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }

    void Update(const FrameTime& frame) override;

    // The clip's values at time t (clamped to the clip).
    AnimationKey Sample(float t) const;

  private:
    void Apply(const AnimationKey& key);

    AnimationClip clip_;
    std::vector<AnimationEvent> events_;
    bool playing_ = false;
    float time_ = 0.0f;
    std::size_t nextEvent_ = 0;
};

}  // namespace vornel
