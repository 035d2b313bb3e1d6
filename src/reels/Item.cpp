#include "reels/Item.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "presentation/Motion.h"

namespace vornel {

void Item::RunEffect() {
    if (isRunningEffect) StopEffect();
    Node& c =
        node().AddChild(Game::CreateImage("Effect", "Images/item_" + std::to_string(_type) + "_on",
                                          Vec2{}, Color{1, 1, 1, motion::reduced ? 1.0f : 0.0f},
                                          DrawMode::Simple));
    c.image->catchesInput = false;
    cover = &c;
    coverLife_ = c.lifetime();
    timerEffect = 0.0f;
    isRunningEffect = true;
}

void Item::StopEffect() {
    if (!isRunningEffect) return;
    // At once, so a restart never shows two covers.
    if (cover != nullptr && !coverLife_.expired()) engine_.DestroyNow(*cover);
    cover = nullptr;
    node().localScale = {kRestScale, kRestScale, kRestScale};
    timerEffect = 0.0f;
    isRunningEffect = false;
}

void Item::Update(const FrameTime& time) {
    if (!isRunningEffect) return;
    if (timerEffect > kPulseLength) {
        StopEffect();
        return;
    }
    timerEffect += time.deltaTime;
    if (motion::reduced) {
        // A steady highlight: the lit picture at full strength, no change of size.
        node().localScale = {kRestScale, kRestScale, kRestScale};
        if (cover != nullptr && !coverLife_.expired() && cover->image)
            cover->image->color = {1, 1, 1, 1};
        return;
    }
    // A triangle wave of period 0.5 s: 0 at 0 s, 1 at 0.25 s, 0 at 0.5 s.
    const float x = timerEffect * 4.0f;
    const float r = std::clamp(x - 2.0f * std::floor(x / 2.0f), 0.0f, 2.0f);
    const float p = 1.0f - std::abs(r - 1.0f);
    const float s = kRestScale + 0.05f * p;
    node().localScale = {s, s, 1.0f};
    if (cover != nullptr && !coverLife_.expired() && cover->image)
        cover->image->color = {1, 1, 1, p};
}

}  // namespace vornel
