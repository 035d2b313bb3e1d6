/*
 * Runs a timed flash on a cover child. RunEffect adds the cover and zeroes the timer, Update
 * advances the timer and recolours the cover, and StopEffect takes it down, called by Update
 * itself once the time is up. Cover() gives null after the node's lifetime has ended, so the raw
 * pointer is not followed then.
 */
#include "presentation/Effect.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "presentation/Motion.h"

namespace vornel {

Node* Effect::Cover() const {
    if (_coverImage == nullptr || coverLife_.expired() || !_coverImage->image) return nullptr;
    return _coverImage;
}

void Effect::RunEffect(std::string_view file) {
    if (isRunningEffect) StopEffect();
    Node& cover = node().AddChild(
        Game::CreateImage("Effect Cover", file, Vec2{},
                          Color{1, 1, 1, motion::reduced ? kSteadyAlpha : 0.0f}, DrawMode::Simple));
    _coverImage = &cover;
    coverLife_ = cover.lifetime();
    _timer = 0.0f;
    isRunningEffect = true;
}

void Effect::StopEffect() {
    if (Node* cover = Cover()) cover->image->color = {1, 1, 1, 0};
    // Every child comes off the node; the cover goes at once, anything else
    // moves to the top of the scene as a detached node would.
    std::vector<Node*> children;
    // Copied first, because detaching or destroying a child changes the list being walked.
    for (const auto& child : node().children()) children.push_back(child.get());
    for (Node* child : children) {
        if (child == Cover()) {
            engine_.DestroyNow(*child);
        } else {
            engine_.root().AddChild(node().DetachChild(*child));
        }
    }
    _coverImage = nullptr;
    coverLife_.reset();
    _timer = 0.0f;
    isRunningEffect = false;
}

void Effect::Update(const FrameTime& time) {
    if (!isRunningEffect) return;
    // Tested before the timer advances, so the frame that crosses the limit is still drawn.
    if (_timer > _duration * static_cast<float>(_times)) {
        StopEffect();
        return;
    }
    _timer += time.deltaTime;
    if (Node* cover = Cover(); cover && motion::reduced) {
        cover->image->color = {1, 1, 1, kSteadyAlpha};
    } else if (cover) {
        // With _duration at 2, a _timer of 1.5 gives 1 - 0.5 = 0.5.
        float a = _duration / 2.0f - std::abs(_timer - _duration / 2.0f);
        a = std::min(a, 1.0f);
        a = std::max(a, 0.1f);
        cover->image->color = {1, 1, 1, a};
    }
}

}  // namespace vornel
