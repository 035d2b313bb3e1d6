#include "presentation/Number.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Node.h"

namespace vornel {

void Number::Awake() {
    Show();
}

void Number::Show() {
    if (node().text) node().text->text = std::to_string(_current);
}

void Number::SetNumber(std::int64_t number) {
    _current = _number = number;
    Show();
}

void Number::SetNumberWithAnimation(std::int64_t number, Callback callback, Callback audio) {
    _number = number;
    _callback = nullptr;
    _audio = nullptr;
    if (number < _current) {
        _current = number;
        Show();
        if (callback) callback();
        return;
    }
    _callback = std::move(callback);
    _audio = std::move(audio);
}

std::int64_t Number::StepFor(std::int64_t left) {
    if (left > 1000) return 321;
    if (left > 300) return 123;
    if (left > 100) return 31;
    if (left > 50) return 13;
    if (left >= 11) return 3;
    return 1;
}

void Number::Update(const FrameTime& time) {
    // The game clock's own difference, not the single-precision frame duration,
    // so that six frames of 1/60 s make exactly one step, however long it runs.
    const double dt = lastTime_ < 0.0 ? time.deltaTime : time.time - lastTime_;
    lastTime_ = time.time;
    _timer += dt;
    // The small allowance absorbs the rounding of summed frame durations.
    const auto due = static_cast<int>(std::floor(_timer / kStepSeconds + 1e-6));
    if (due <= 0) return;
    _timer = std::max(0.0, _timer - due * kStepSeconds);
    for (int i = 0; i < due; ++i) {
        if (!Step()) return;
    }
}

bool Number::Step() {
    if (_current >= _number) return true;
    _current += StepFor(_number - _current);
    Show();
    const auto alive = node().lifetime();
    // Copies: a callback may set a new count-up, replacing the stored ones.
    if (_audio) {
        const Callback audio = _audio;
        audio();
    }
    if (alive.expired()) return false;
    if (_current == _number && _callback) {
        const Callback done = std::move(_callback);
        _callback = nullptr;  // once
        done();
        if (alive.expired()) return false;
    }
    return true;
}

}  // namespace vornel
