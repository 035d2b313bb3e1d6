#pragma once

// Presses named nodes at given frames or game times, the way a player's click
// would: a pointer down and up at the node's centre, through the input step, so
// a dimmer over the node swallows it and a disabled button ignores it.
//   --press "Spin Button@60"     in frame 60
//   --press "Spin Button@2.5s"   in the first frame whose game clock reaches 2.5 s
// A timed press lands on the same moment of the game at any frame rate; at
// 60 frames per second "@2.5s" is "@150".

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

// A pointer down and up at the centre of `node`, as a player's click; what
// covers that point gets it.
void ClickAt(const Node& node, PointerInput& input);
// A pointer down and up at the centre of the topmost node named `name`, as a
// player's click; what covers that point gets it. False when there is no node.
bool ClickNamed(Node& root, PointerInput& input, std::string_view name);

// One frame as the scripts see it: its number (1 for the first) and the game
// clock before and during it (Engine::time() before and after it runs).
struct ScriptFrame {
    std::int64_t number = 0;
    double timeBefore = 0.0;
    double time = 0.0;
};

struct ScriptedPress {
    std::string name;
    // Either a frame (1 or more) or a game time in seconds (0 or more).
    std::int64_t frame = 0;
    std::optional<double> seconds;

    // "NAME@FRAME" with a non-empty name and a whole FRAME of 1 or more, or
    // "NAME@SECONDSs" with SECONDS a decimal number of 0 or more ("2.5s").
    static std::optional<ScriptedPress> Parse(std::string_view text);

    // Whether it is due in `frame`: its frame, or the first frame whose game
    // clock reaches its time (the first frame for a time of 0).
    bool DueIn(const ScriptFrame& frame) const;
    // Whether a run that ended with `last` never reached it.
    bool After(const ScriptFrame& last) const;
    // "NAME@60" or "NAME@2.5s", as it was written.
    std::string Written() const;

  private:
    std::string when_;  // the text after the '@'
};

// Says on stderr that a run which ended with `last` never reached `script`,
// an entry of `option` ("--press", "--type").
void ReportUnreached(std::string_view option, const ScriptedPress& script, const ScriptFrame& last);

class PressScript {
  public:
    explicit PressScript(std::vector<ScriptedPress> presses) : presses_(std::move(presses)) {}

    // Call before running `frame`: queues its presses for that frame's input
    // step. A name that is not on screen then is reported on stderr.
    void BeforeFrame(const ScriptFrame& frame, Engine& engine, PointerInput& input) const;
    // The presses that found nothing to press, and (reported on stderr now)
    // those the run never reached: `last` is the last frame that ran.
    int Missed(const ScriptFrame& last) const;

  private:
    std::vector<ScriptedPress> presses_;
    std::shared_ptr<int> missed_ = std::make_shared<int>(0);
};

}  // namespace vornel
