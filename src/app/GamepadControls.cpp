/*
 * Turns each pad event into a change of focus or a press. Moves go to a GamepadFocus that lives in
 * the node tree and is made on demand. Buttons click a node found through the focus or
 * CloseButton, or hand a node name to the callback. Only a move creates the focus; the other paths
 * just look it up and cope with none.
 */
#include "app/GamepadControls.h"

#include "app/ScriptedPresses.h"

#include "app/GamepadFocus.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/input/PointerInput.h"

namespace vornel {

GamepadControls::GamepadControls(Node& root, PointerInput& input,
                                 std::function<void(std::string_view)> pressNamed,
                                 std::function<Vec2()> screenSize)
    : root_(root),
      input_(input),
      pressNamed_(std::move(pressNamed)),
      screenSize_(std::move(screenSize)) {}

GamepadFocus* GamepadControls::focus() const {
    // The tree owns the focus node, so the raw pointer may be used only while the node's lifetime
    // has not expired.
    return focusLife_.expired() ? nullptr : focus_;
}

GamepadFocus& GamepadControls::Focus() {
    if (focus() == nullptr) {
        // Also runs again after the old node is gone; the new focus starts hidden, with no
        // remembered buttons.
        focus_ = &GamepadFocus::Create(root_, screenSize_);
        focusLife_ = focus_->node().lifetime();
    }
    return *focus_;
}

void GamepadControls::Handle(const PadEvent& event) {
    switch (event.kind) {
        case PadEvent::Kind::Move: {
            GamepadFocus& focus = Focus();
            // The first move after the mouse only shows where the focus is.
            if (!focus.shown()) {
                focus.Show();
            } else {
                focus.Move(event.direction);
            }
            return;
        }
        case PadEvent::Kind::Button:
            break;
        case PadEvent::Kind::Connected:
        case PadEvent::Kind::Disconnected:
            return;
    }
    switch (event.button) {
        case PadButton::A:
            if (GamepadFocus* focus = this->focus()) {
                // Null while the focus is hidden or the top screen has no button; A then falls
                // through to the spin press.
                if (Node* button = focus->focused()) {
                    ClickAt(*button, input_);
                    return;
                }
            }
            pressNamed_("Spin Button");
            return;
        case PadButton::B:
            if (Node* close = CloseButton(root_)) ClickAt(*close, input_);
            return;
        case PadButton::X:
            pressNamed_("Bet One Button");
            return;
        case PadButton::Y:
            pressNamed_("Bet Max Button");
            return;
        case PadButton::Start:
            pressNamed_("Setting Button");
            return;
        default:
            return;
    }
}

void GamepadControls::PointerUsed() {
    if (GamepadFocus* focus = this->focus()) focus->Hide();
}

}  // namespace vornel
