/*
 * Turns SDL's controller events into PadEvents for a sink. Handle routes each event to a step that
 * finds the pad by instance id and updates what it holds, and Repeat later sends the moves that
 * come from holding on. The D-pad and the stick have separate timers, both on SDL_GetTicks64's
 * clock, which Repeat must be given too. WaitForEvents only reads those timers to cut its sleep
 * short; a due move goes out when Repeat is next called.
 */
#include "platform/input/Gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/log/PlatformLog.h"

namespace vornel {

namespace {

// While any joystick is plugged in, SDL_WaitEventTimeout cannot sleep on the
// display's connection (pads have no descriptor it waits on) and polls every
// millisecond instead: 4 % of a core for an idle game. Polling every 4 ms
// costs a quarter of that, and a press still lands well within a frame.
constexpr Uint32 kPollMs = 4;

std::optional<PadButton> ButtonOf(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        default:
            return std::nullopt;
    }
}

std::optional<PadDirection> DpadOf(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadDirection::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadDirection::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadDirection::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadDirection::Right;
        default:
            return std::nullopt;
    }
}

PadEvent Move(int pad, PadDirection direction, bool repeat) {
    PadEvent e;
    e.kind = PadEvent::Kind::Move;
    e.pad = pad;
    e.direction = direction;
    e.repeat = repeat;
    return e;
}

// With an empty sink the event is dropped, but the pad's state has still been updated by the
// caller.
void Send(const Gamepads::Sink& sink, const PadEvent& event) {
    if (sink) sink(event);
}

}  // namespace

// With Right held, (0.4, 0.45) stays Right because y is short of kEngage, while (0.55, 0.6) turns
// to Up. With nothing held, (0.4, 0.45) gives no direction.
std::optional<PadDirection> StickDirection(float x, float y, std::optional<PadDirection> held) {
    if (held) {
        // The stick's travel in the held direction. It goes negative when the stick is thrown to
        // the opposite side, which fails the release test and lets the code below choose afresh.
        const float along = *held == PadDirection::Right  ? x
                            : *held == PadDirection::Left ? -x
                            : *held == PadDirection::Up   ? y
                                                          : -y;
        const bool horizontal = *held == PadDirection::Left || *held == PadDirection::Right;
        const float other = std::abs(horizontal ? y : x);
        // Kept until it falls back, or the other axis takes over for real.
        if (along >= StickDeadZone::kRelease &&
            !(other >= StickDeadZone::kEngage && other > along)) {
            return held;
        }
    }
    if (std::max(std::abs(x), std::abs(y)) < StickDeadZone::kEngage) return std::nullopt;
    // An exact diagonal goes to the horizontal axis. The larger axis is at least kEngage here, so
    // the sign tests never meet a zero.
    if (std::abs(x) >= std::abs(y)) return x > 0 ? PadDirection::Right : PadDirection::Left;
    return y > 0 ? PadDirection::Up : PadDirection::Down;
}

bool DirectionRepeat::Push(std::optional<PadDirection> held, std::uint64_t nowMs) {
    // An unchanged direction leaves the timer alone, so reporting it again does not put off its
    // next repeat.
    if (held == held_) return false;
    Continue(held, nowMs);
    return held.has_value();
}

void DirectionRepeat::Continue(std::optional<PadDirection> held, std::uint64_t nowMs) {
    held_ = held;
    next_ = nowMs + kFirstDelayMs;
}

std::optional<PadDirection> DirectionRepeat::Due(std::uint64_t nowMs) {
    if (!held_ || nowMs < next_) return std::nullopt;
    // On the beat while frames keep up; after a stall, an interval from now.
    next_ += kIntervalMs;
    // With a repeat due at 1000, a call at 1010 sets the next to 1150, keeping the beat. A call at
    // 1400 finds 1150 already past and sets 1550 instead.
    if (next_ <= nowMs) next_ = nowMs + kIntervalMs;
    return held_;
}

std::optional<std::uint64_t> DirectionRepeat::nextDueMs() const {
    if (!held_) return std::nullopt;
    return next_;
}

struct Gamepads::Pad {
    SDL_GameController* controller = nullptr;
    std::vector<PadDirection> dpad;  // the D-pad's buttons down, the latest last
    DirectionRepeat dpadRepeat;
    float stickX = 0.0f, stickY = 0.0f;  // y up
    // The last result of StickDirection, passed back in as the held direction so that the release
    // threshold can apply.
    std::optional<PadDirection> stick;
    DirectionRepeat stickRepeat;
};

Gamepads::Gamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        platform_log::Error(std::string("game pads cannot be used: ") + SDL_GetError());
        return;
    }
    // Stays false after a failed start, which keeps Open from adding pads and the destructor from
    // quitting a subsystem that was not started.
    started_ = true;
}

Gamepads::~Gamepads() {
    // The controllers are closed while their subsystem is still running.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad->controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::Handle(const SDL_Event& event, const Sink& sink) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(event.cdevice.which, sink);  // a device index
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which, sink);  // an instance id
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            Button(event.cbutton.which, event.cbutton.button,
                   event.type == SDL_CONTROLLERBUTTONDOWN, sink);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            Axis(event.caxis.which, event.caxis.axis, event.caxis.value, sink);
            return true;
        default:
            return false;
    }
}

void Gamepads::Open(int deviceIndex, const Sink& sink) {
    if (!started_ || !SDL_IsGameController(deviceIndex)) return;
    // A device index shifts as devices come and go, while the instance id stays with the device as
    // long as it is plugged in. Later events carry the id, so it is the map's key.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The pads there at the start may be announced twice.
    if (id < 0 || pads_.count(id) > 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        const char* name = SDL_GameControllerNameForIndex(deviceIndex);
        platform_log::Error(std::string("cannot use the game pad \"") + (name ? name : "?") +
                            "\": " + SDL_GetError());
        return;
    }
    auto pad = std::make_unique<Pad>();
    pad->controller = controller;
    pads_.emplace(id, std::move(pad));
    PadEvent e;
    e.kind = PadEvent::Kind::Connected;
    e.pad = id;
    Send(sink, e);
}

void Gamepads::Close(int instanceId, const Sink& sink) {
    const auto it = pads_.find(instanceId);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second->controller);
    // Erasing the pad also drops its held directions and timers, so a pad pulled out in mid-push
    // stops repeating. The sink is told afterwards, when connected() no longer counts it.
    pads_.erase(it);
    PadEvent e;
    e.kind = PadEvent::Kind::Disconnected;
    e.pad = instanceId;
    Send(sink, e);
}

void Gamepads::Button(int instanceId, int button, bool down, const Sink& sink) {
    const auto it = pads_.find(instanceId);
    if (it == pads_.end()) return;
    Pad& pad = *it->second;
    if (const auto direction = DpadOf(button)) {
        auto& held = pad.dpad;
        // Removing the direction first serves both cases: a release takes it out, and a press puts
        // it back once, as the latest. With Up held and then Right, letting go of Right leaves Up,
        // which repeats 400 ms later.
        held.erase(std::remove(held.begin(), held.end(), *direction), held.end());
        const std::uint64_t now = SDL_GetTicks64();
        if (down) {
            held.push_back(*direction);
            if (pad.dpadRepeat.Push(*direction, now))
                Send(sink, Move(instanceId, *direction, false));
        } else if (held.empty()) {
            pad.dpadRepeat.Push(std::nullopt, now);
        } else {
            // Letting go of one of two moves nothing: the other repeats on.
            pad.dpadRepeat.Continue(held.back(), now);
        }
        return;
    }
    // Releases matter only to the D-pad's held list above; other buttons send an event on the
    // press alone.
    if (!down) return;
    if (const auto name = ButtonOf(button)) {
        PadEvent e;
        e.kind = PadEvent::Kind::Button;
        e.pad = instanceId;
        e.button = *name;
        Send(sink, e);
    }
}

void Gamepads::Axis(int instanceId, int axis, int value, const Sink& sink) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const auto it = pads_.find(instanceId);
    if (it == pads_.end()) return;
    Pad& pad = *it->second;
    // SDL's range is lopsided: -32768 / 32767 falls just below -1, so it is clamped.
    const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        pad.stickX = v;
    } else {
        pad.stickY = -v;  // SDL's y points down
    }
    // Each event carries one axis, so the direction is worked out from the new value and the last
    // one known for the other axis.
    const auto direction = StickDirection(pad.stickX, pad.stickY, pad.stick);
    if (direction == pad.stick) return;
    pad.stick = direction;
    // A return to the centre also goes through Push, which stops the repeats and gives false, so
    // `direction` is read only when it holds a value.
    if (pad.stickRepeat.Push(direction, SDL_GetTicks64())) {
        Send(sink, Move(instanceId, *direction, false));
    }
}

void Gamepads::Repeat(std::uint64_t nowMs, const Sink& sink) {
    for (auto& [id, pad] : pads_) {
        if (auto d = pad->dpadRepeat.Due(nowMs)) Send(sink, Move(id, *d, true));
        if (auto d = pad->stickRepeat.Due(nowMs)) Send(sink, Move(id, *d, true));
    }
}

void Gamepads::WaitForEvents(int ms) {
    if (ms <= 0) return;
    if (!started_ || SDL_NumJoysticks() == 0) {
        // A null event pointer leaves the event in the queue for whoever reads it next.
        SDL_WaitEventTimeout(nullptr, ms);
        return;
    }
    // The earliest repeat of any pad can bring the deadline forward. If one is already overdue,
    // the loop below returns on its first pass without sleeping.
    std::uint64_t deadline = SDL_GetTicks64() + static_cast<std::uint64_t>(ms);
    for (const auto& [id, pad] : pads_) {
        for (const DirectionRepeat* r : {&pad->dpadRepeat, &pad->stickRepeat}) {
            if (auto due = r->nextDueMs()) deadline = std::min(deadline, *due);
        }
    }
    for (;;) {
        SDL_PumpEvents();
        // Looks without removing anything. SDL_PeepEvents does not gather input itself, so the
        // pump has to come first in each round.
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
        const std::uint64_t now = SDL_GetTicks64();
        // This test also keeps the unsigned subtraction below from wrapping round. With 2 ms left
        // the delay is 2 rather than kPollMs.
        if (now >= deadline) return;
        SDL_Delay(static_cast<Uint32>(std::min<std::uint64_t>(kPollMs, deadline - now)));
    }
}

}  // namespace vornel
