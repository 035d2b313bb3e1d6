#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scheduler.h"

namespace vornel {

// The node tree and the frame loop. One thread. A frame runs, in order:
//   1. Start of behaviours attached since the last frame
//   2. input events posted since the last frame
//   3. as many fixed ticks as the accumulated game time allows
//   4. the per-frame tick of every behaviour (tree order, a snapshot)
//   5. the timed sequences whose wait is over
//   6. destruction of the nodes marked during the frame
//   7. rendering
class Engine {
  public:
    // A frame longer than this counts as this long, so a stall (a debugger,
    // a suspended laptop) does not fire hundreds of fixed ticks at once.
    static constexpr double kMaxFrameDuration = 0.25;
    // The seconds of a frame of `frameDuration` that the game clock counts.
    static double CountedDuration(double frameDuration);

    Engine(Random& random, const WallClock& wallClock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Node& root() { return *root_; }
    Scheduler& scheduler() { return scheduler_; }
    Random& random() { return random_; }
    const WallClock& wallClock() const { return wallClock_; }
    // Expires with the engine: the owner for sequences that belong to nobody else.
    std::weak_ptr<const void> lifetime() const { return life_; }

    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    std::int64_t frame() const { return frame_; }

    void SetFixedTimeStep(float seconds) { fixedStep_ = seconds; }
    float fixedTimeStep() const { return fixedStep_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetCameraOrthographicSize(float halfHeight) { cameraHalfHeight_ = halfHeight; }
    float cameraOrthographicSize() const { return cameraHalfHeight_; }
    void SetGravity(Vec3 gravity) { gravity_ = gravity; }  // kept for completeness: no physics runs
    Vec3 gravity() const { return gravity_; }

    // Queued for step 2 of the next frame.
    void PostEvent(std::function<void()> event);
    // Marks the subtree for destruction at the end of the frame; it keeps
    // ticking until then.
    void Destroy(Node& node);
    // Takes the subtree out of the tree at once: its behaviours stop and its
    // lifetime expires now. The memory goes at the end of the frame, so a walk
    // in progress never touches freed nodes.
    void DestroyNow(Node& node);

    void SetRenderer(std::function<void(Node& root)> renderer) { renderer_ = std::move(renderer); }

    // Runs one frame that lasted `frameDuration` seconds.
    void RunFrame(double frameDuration);

    // The app went to the background (true) or came back (false).
    void NotifyApplicationPause(bool paused);

  private:
    void CollectBehaviours(Node& node, std::vector<Behaviour*>& out);
    void ForEachLiveBehaviour(const std::function<void(Behaviour&)>& fn);
    void FlushDestroyed();

    Random& random_;
    const WallClock& wallClock_;
    std::unique_ptr<Node> root_;
    Scheduler scheduler_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);

    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    std::int64_t frame_ = 0;
    std::int64_t fixedTicks_ = 0;
    float fixedStep_ = 0.02f;
    int targetFrameRate_ = 60;
    float cameraHalfHeight_ = 568.0f;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};

    std::vector<std::function<void()>> events_;
    std::vector<Node*> toDestroy_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    std::function<void(Node&)> renderer_;
};

}  // namespace vornel
