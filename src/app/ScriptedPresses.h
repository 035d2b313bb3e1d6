#pragma once

// Presses named nodes at given frames, the way a player's click would: a
// pointer down and up at the node's centre, through the input step, so a dimmer
// over the node swallows it and a disabled button ignores it.
//   --press "Spin Button@60"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

class Engine;
class Node;
class PointerInput;

// The node named `name` drawn last (the topmost of its name: a dialog opened
// later hides an earlier one's "Ok Button"), skipping inactive subtrees; none
// when there is no such node.
Node* FindTopmostNamed(Node& root, std::string_view name);

// A pointer down and up at the centre of the topmost node named `name`, as a
// player's click; what covers that point gets it. False when there is no node.
bool ClickNamed(Node& root, PointerInput& input, std::string_view name);

struct ScriptedPress {
    std::string name;
    std::int64_t frame = 0;

    // "NAME@FRAME" with a non-empty name and a frame of 1 or more.
    static std::optional<ScriptedPress> Parse(std::string_view text);
};

class PressScript {
  public:
    explicit PressScript(std::vector<ScriptedPress> presses) : presses_(std::move(presses)) {}

    // Call before running frame `frame`: queues its presses for that frame's
    // input step. A name that is not on screen then is reported on stderr.
    void BeforeFrame(std::int64_t frame, Engine& engine, PointerInput& input) const;
    // The presses that found nothing to press, and (reported on stderr now)
    // those set for a frame after `lastFrame`, the last one that ran.
    int Missed(std::int64_t lastFrame) const;

  private:
    std::vector<ScriptedPress> presses_;
    std::shared_ptr<int> missed_ = std::make_shared<int>(0);
};

}  // namespace vornel
