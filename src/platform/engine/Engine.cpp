#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace vornel {

Engine::Engine(Random& random, const WallClock& wallClock)
    : random_(random), wallClock_(wallClock), root_(std::make_unique<Node>("Scene")) {}

Engine::~Engine() {
    // Behaviours may hold sequences or callbacks into each other: stop them all
    // before any memory goes.
    root_->MarkDestroyed();
}

void Engine::PostEvent(std::function<void()> event) {
    events_.push_back(std::move(event));
}

void Engine::Destroy(Node& node) {
    if (node.destroyed_ || node.pendingDestroy_) return;
    node.pendingDestroy_ = true;
    toDestroy_.push_back(&node);
}

void Engine::DestroyNow(Node& node) {
    if (node.destroyed_) return;
    node.MarkDestroyed();
    if (node.parent_ != nullptr) {
        graveyard_.push_back(node.parent_->DetachChild(node));
    }
}

void Engine::CollectBehaviours(Node& node, std::vector<Behaviour*>& out) {
    if (node.destroyed_ || !node.active) return;
    for (const auto& b : node.behaviours_) out.push_back(b.get());
    for (const auto& c : node.children_) CollectBehaviours(*c, out);
}

void Engine::ForEachLiveBehaviour(const std::function<void(Behaviour&)>& fn) {
    // Walk a snapshot: behaviours may create or destroy nodes while they run.
    // Nodes destroyed meanwhile stay in memory until the end of the frame, so
    // checking their flag is safe.
    std::vector<Behaviour*> snapshot;
    CollectBehaviours(*root_, snapshot);
    for (Behaviour* b : snapshot) {
        if (b->node_->destroyed_) continue;
        fn(*b);
    }
}

void Engine::FlushDestroyed() {
    std::vector<Node*> marked = std::move(toDestroy_);
    toDestroy_.clear();
    for (Node* node : marked) {
        if (node->destroyed_) continue;  // an ancestor went first
        DestroyNow(*node);
    }
    graveyard_.clear();
}

double Engine::CountedDuration(double frameDuration) {
    return std::clamp(frameDuration, 0.0, kMaxFrameDuration);
}

void Engine::RunFrame(double frameDuration) {
    const double dt = CountedDuration(frameDuration);
    time_ += dt;
    deltaTime_ = static_cast<float>(dt);
    ++frame_;
    scheduler_.BeginFrame(time_, frame_);

    // 1. Start.
    ForEachLiveBehaviour([](Behaviour& b) {
        if (!b.started_) {
            b.started_ = true;
            b.Start();
        }
    });

    // 2. Input.
    std::vector<std::function<void()>> events = std::move(events_);
    events_.clear();
    for (auto& e : events) e();

    // 3. Fixed ticks: as many as fit into the game time so far.
    const double step = static_cast<double>(fixedStep_);
    const auto targetTicks = static_cast<std::int64_t>(std::floor(time_ / step + 1e-6));
    while (fixedTicks_ < targetTicks) {
        ++fixedTicks_;
        ForEachLiveBehaviour([&](Behaviour& b) {
            if (b.started_) b.FixedUpdate(fixedStep_);
        });
    }

    // 4. Per-frame ticks.
    const FrameTime ft{time_, deltaTime_, frame_};
    ForEachLiveBehaviour([&](Behaviour& b) {
        if (b.started_) b.Update(ft);
    });

    // 5. Timed sequences.
    scheduler_.RunDue(time_, frame_);

    // 6. Destruction.
    FlushDestroyed();

    // 7. Rendering.
    if (renderer_) renderer_(*root_);
}

void Engine::NotifyApplicationPause(bool paused) {
    ForEachLiveBehaviour([&](Behaviour& b) { b.OnApplicationPause(paused); });
}

}  // namespace vornel
