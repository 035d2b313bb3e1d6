#pragma once

// What a game pad did, in the platform's own words: the code above the
// platform sees pads through these and never through SDL. The buttons are
// named by their place on an Xbox-style pad (A at the bottom of the four, B on
// the right); the D-pad and the left stick both give directions.

#include <string_view>

namespace vornel {

enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
};

enum class PadDirection { Up, Down, Left, Right };

struct PadEvent {
    enum class Kind {
        Connected,     // a pad was plugged in (or was there at the start)
        Disconnected,  // and pulled out
        Button,        // `button` went down
        Move,          // `direction` was pushed, or is held long enough to repeat
    };
    Kind kind = Kind::Button;
    // Which pad: the same number while it stays plugged in, a new one after.
    int pad = 0;
    PadButton button = PadButton::A;
    PadDirection direction = PadDirection::Up;
    bool repeat = false;  // a Move sent again for a direction still held
};

inline constexpr std::string_view PadButtonName(PadButton button) {
    switch (button) {
        case PadButton::A:
            return "a";
        case PadButton::B:
            return "b";
        case PadButton::X:
            return "x";
        case PadButton::Y:
            return "y";
        case PadButton::Back:
            return "back";
        case PadButton::Guide:
            return "guide";
        case PadButton::Start:
            return "start";
        case PadButton::LeftStick:
            return "leftstick";
        case PadButton::RightStick:
            return "rightstick";
        case PadButton::LeftShoulder:
            return "leftshoulder";
        case PadButton::RightShoulder:
            return "rightshoulder";
    }
    return "?";
}

inline constexpr std::string_view PadDirectionName(PadDirection direction) {
    switch (direction) {
        case PadDirection::Up:
            return "up";
        case PadDirection::Down:
            return "down";
        case PadDirection::Left:
            return "left";
        case PadDirection::Right:
            return "right";
    }
    return "?";
}

}  // namespace vornel
