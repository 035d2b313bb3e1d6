#pragma once

// The game pad's focus: the button of the screen on top that A presses, with a
// glowing outline around it. The outline is nodes of the tree, drawn by the
// node renderer over everything else, so screenshots show it as the window
// does; it takes no presses.
//
// The screen on top is the platform's last screen in the system overlay (the
// banner's layer aside), else the game's last popup in CoverView, else the
// machine (its buttons and the banner's). The focus goes over the buttons of
// that screen that a click at their centre would reach (nothing covers them,
// no mask clips them away) and that are interactable. A button disabled while
// it has the focus keeps it; a press on it does what a click does: nothing.
// Each screen keeps its button, so closing a popup gives the focus back to
// the button it had before. In a list that scrolls (a ScrollView), the focus
// goes on to the rows out of sight too, and the list scrolls to show the one
// it moves to.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Geometry.h"
#include "platform/input/PadEvent.h"

namespace vornel {

class Node;

// Of `candidates`, the nearest to `from` in `direction` (y up). One lies
// that way when its centre is past `from`'s edge on that side (past its
// centre will do for one in line with it, overlapping it across the way) and
// the gap between the two across the way is no wider than the distance along
// it: 45 degrees off at most. They are ranked by the distance of the centres
// along the way plus twice that gap, so a button in the same row or column
// wins over a slightly nearer one off to the side. None when none lies that
// way.
std::optional<std::size_t> NearestInDirection(const WorldRect& from,
                                              const std::vector<WorldRect>& candidates,
                                              PadDirection direction);

// The popup or platform screen on top, or none when the machine is.
Node* TopScreen(Node& root);
// The buttons of the screen on top that a click at their centre reaches, in
// drawing order, disabled ones too.
std::vector<Node*> ReachableButtons(Node& root);
// The buttons of the screen on top inside a scroll view that its clipping
// keeps a click from (scrolled out of sight), in drawing order.
std::vector<Node*> ScrolledAwayButtons(Node& root);
// The button that closes the screen on top (B): its "Close Button" (or
// "... Close Button"), "Close", "Close Ad", "Cancel Button" (or "... Cancel
// Button") or "Cancel", an alert's "Ok Button". None for the machine, and for
// a screen that waits for an answer (the consent form, the notification
// question).
Node* CloseButton(Node& root);

class GamepadFocus : public Behaviour {
  public:
    static constexpr const char* kNodeName = "Gamepad Focus";

    // The size of the screen in design units, centred on (0, 0): the outline
    // of a button at its edge is kept on it.
    using ScreenSize = std::function<Vec2()>;

    // The focus on a node of its own, added hidden as the last child of
    // `root`, so that it is drawn over everything. The tree owns it.
    static GamepadFocus& Create(Node& root, ScreenSize screenSize);
    GamepadFocus(Node& root, ScreenSize screenSize)
        : root_(root), screenSize_(std::move(screenSize)) {}

    // Shown on the screen's button from before, else on its first button
    // (the first interactable one in drawing order that is not its close
    // button: the machine's is "Spin Button").
    void Show();
    void Hide();
    bool shown() const;
    // To the nearest button that way; it stays when there is none.
    void Move(PadDirection direction);
    // The button with the focus while it shows; none when the screen on top
    // has no button.
    Node* focused();

    // Follows the screens and the focused button as they move.
    void Update(const FrameTime&) override;

  private:
    struct Memory {
        const Node* screen = nullptr;  // none: the machine
        std::weak_ptr<const void> screenLife;
        Node* button = nullptr;
        std::weak_ptr<const void> buttonLife;
    };

    // The screen on top and its button, checked again; the outline placed.
    void Refresh();
    void Remember();
    Node* Recall(const Node* screen);
    void Place();

    Node& root_;
    ScreenSize screenSize_;
    Node* outline_ = nullptr;  // the glow and the ring, shown while on a button
    const Node* screen_ = nullptr;
    std::weak_ptr<const void> screenLife_;
    Node* button_ = nullptr;
    std::weak_ptr<const void> buttonLife_;
    std::vector<Memory> memory_;
};

}  // namespace vornel
