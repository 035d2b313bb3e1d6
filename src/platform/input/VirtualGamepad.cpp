/*
 * Feeds a software controller into SDL: the constructor attaches a virtual joystick and keeps it
 * open, the setters change its state by SDL's button and axis numbers, and the destructor detaches
 * it. SDL turns that state into events only when it updates its joysticks, so a setter alone
 * reports nothing yet.
 */
#include "platform/input/VirtualGamepad.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vornel {

namespace {

// Every enumerator returns from the switch; only a value cast from outside the enum reaches
// INVALID.
SDL_GameControllerButton SdlButton(PadButton button) {
    switch (button) {
        case PadButton::A:
            return SDL_CONTROLLER_BUTTON_A;
        case PadButton::B:
            return SDL_CONTROLLER_BUTTON_B;
        case PadButton::X:
            return SDL_CONTROLLER_BUTTON_X;
        case PadButton::Y:
            return SDL_CONTROLLER_BUTTON_Y;
        case PadButton::Back:
            return SDL_CONTROLLER_BUTTON_BACK;
        case PadButton::Guide:
            return SDL_CONTROLLER_BUTTON_GUIDE;
        case PadButton::Start:
            return SDL_CONTROLLER_BUTTON_START;
        case PadButton::LeftStick:
            return SDL_CONTROLLER_BUTTON_LEFTSTICK;
        case PadButton::RightStick:
            return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
        case PadButton::LeftShoulder:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case PadButton::RightShoulder:
            return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

SDL_GameControllerButton SdlDpad(PadDirection direction) {
    switch (direction) {
        case PadDirection::Up:
            return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case PadDirection::Down:
            return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case PadDirection::Left:
            return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case PadDirection::Right:
            return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// Clamped first, since converting a float outside Sint16's range is undefined. The scale is the
// same both ways: -1 gives -32767, and 0.5 gives 16383 as the fraction is cut off.
Sint16 AxisValue(float v) {
    return static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

}  // namespace

struct VirtualGamepad::Impl {
    SDL_Joystick* joystick = nullptr;  // opened to set its state
    // The instance id stays the same while the pad is attached, unlike its device index; the
    // destructor finds the pad by it.
    SDL_JoystickID id = -1;
};

VirtualGamepad::VirtualGamepad() : impl_(std::make_unique<Impl>()) {
    // SDL counts these starts, so each one that succeeds needs its own SDL_QuitSubSystem, here on
    // failure or in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        throw std::runtime_error(std::string("no virtual game pad: ") + SDL_GetError());
    }
    // With every axis and button of a controller SDL gives it the standard mapping.
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index >= 0) impl_->joystick = SDL_JoystickOpen(index);
    if (impl_->joystick == nullptr) {
        // Copied before the cleanup, whose SDL calls may replace the error text. The cleanup is
        // done here because a constructor that throws never gets its destructor run.
        const std::string reason = SDL_GetError();
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("no virtual game pad: " + reason);
    }
    impl_->id = SDL_JoystickInstanceID(impl_->joystick);
}

VirtualGamepad::~VirtualGamepad() {
    // Closed while the subsystem is still up: the handle must not be used after SDL_QuitSubSystem.
    SDL_JoystickClose(impl_->joystick);
    // Detached by its place in the list, which other pads coming and going move.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == impl_->id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualGamepad::SetButton(PadButton button, bool down) {
    // The controller constant serves as the raw button index, as SDL numbers a virtual
    // controller's buttons in that order.
    SDL_JoystickSetVirtualButton(impl_->joystick, SdlButton(button), down ? 1 : 0);
}

void VirtualGamepad::SetDpad(PadDirection direction, bool down) {
    SDL_JoystickSetVirtualButton(impl_->joystick, SdlDpad(direction), down ? 1 : 0);
}

void VirtualGamepad::SetStick(float x, float y) {
    SDL_JoystickSetVirtualAxis(impl_->joystick, SDL_CONTROLLER_AXIS_LEFTX, AxisValue(x));
    // SDL's stick axis grows downwards, so y is negated: 1 (up) is sent as -32767.
    SDL_JoystickSetVirtualAxis(impl_->joystick, SDL_CONTROLLER_AXIS_LEFTY, AxisValue(-y));
}

// The virtual pad holds just the latest state of a button. Without the update in between, the
// release would overwrite the press and SDL would see no change at all.
void VirtualGamepad::Tap(PadButton button) {
    SetButton(button, true);
    SDL_JoystickUpdate();  // the press reaches SDL's queue before the release
    SetButton(button, false);
}

void VirtualGamepad::TapDpad(PadDirection direction) {
    SetDpad(direction, true);
    SDL_JoystickUpdate();
    SetDpad(direction, false);
}

}  // namespace vornel
