#pragma once

// What the game pad's buttons do (its events come from the window's pads, or
// a test's, through GameApp::PadInput):
//   A             presses the button with the focus while the focus shows,
//                 else spins ("Spin Button"), as Space does
//   X             bet one ("Bet One Button"), as B on the keyboard
//   Y             max bet ("Bet Max Button"), which spins too, as M
//   Start         the settings ("Setting Button")
//   B             closes the screen on top as its close button would; on the
//                 machine itself it does nothing (it never quits)
//   D-pad, left stick  show the focus, then move it from button to button
// Every press is a click at the button's centre through the pointer, the way
// the keyboard's keys press, so a dimmer over a button swallows it, a disabled
// button ignores it, and a press during a spin does what a click would.
// A click or a touch of the player's hides the focus; the next move shows it
// again where it was.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/input/PadEvent.h"

namespace vornel {

class GamepadFocus;
class Node;
class PointerInput;

class GamepadControls {
  public:
    // `pressNamed` presses the topmost node of that name as a click would
    // (the keyboard's way in GameApp); `screenSize` is the screen's size in
    // design units.
    GamepadControls(Node& root, PointerInput& input,
                    std::function<void(std::string_view)> pressNamed,
                    std::function<Vec2()> screenSize);

    // In an input step, where the keyboard's keys are handled too.
    void Handle(const PadEvent& event);
    // The player clicked or touched the window (in an input step).
    void PointerUsed();

    // The focus, made at the first move; none before.
    GamepadFocus* focus() const;

  private:
    GamepadFocus& Focus();

    Node& root_;
    PointerInput& input_;
    std::function<void(std::string_view)> pressNamed_;
    std::function<Vec2()> screenSize_;
    GamepadFocus* focus_ = nullptr;
    std::weak_ptr<const void> focusLife_;  // its node's: the tree owns it
};

}  // namespace vornel
