/*
 * Adds a transparent cover child once, then sets its alpha from absolute game time in Update, so a
 * pause never shifts the phase of the pulse.
 */
#include "presentation/Blink.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "platform/engine/Node.h"

namespace vornel {

void Blink::StartBlink(std::string_view sprite) {
    if (isBlinking) return;
    Node& cover = node().AddChild(
        Game::CreateImage("Blink Cover", sprite, Vec2{}, Color{1, 1, 1, 0}, DrawMode::Simple));
    _coverImage = &cover;
    coverLife_ = cover.lifetime();
    isBlinking = true;
}

Node* Blink::Cover() const {
    if (_coverImage == nullptr || coverLife_.expired() || !_coverImage->image) return nullptr;
    return _coverImage;
}

float Blink::AlphaAt(double t) {
    // Twice the fraction of t, so r runs from 0 up to 2: t = 3.25 gives r = 0.5 and alpha 0.5, t =
    // 3.5 gives r = 1 and alpha 1.
    const double r = std::clamp(2.0 * t - 2.0 * std::floor(t), 0.0, 2.0);
    return static_cast<float>(1.0 - std::abs(r - 1.0));
}

void Blink::Update(const FrameTime& time) {
    if (isPaused || !isBlinking) return;
    if (Node* cover = Cover()) cover->image->color = {1, 1, 1, AlphaAt(time.time)};
}

void Blink::PauseBlink() {
    if (isPaused || !isBlinking) return;
    if (Node* cover = Cover()) cover->image->color = {1, 1, 1, 0};
    isPaused = true;
}

}  // namespace vornel
