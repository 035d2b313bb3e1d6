/*
 * Parses scripted clicks and plays them into a run frame by frame. When a press is due,
 * BeforeFrame posts an event that looks the node up and sends pointer down and up at its centre,
 * so ordinary input handling decides what reacts. Presses that find no node are counted as those
 * events run, and Missed adds the ones the run ended too early for. Call BeforeFrame ahead of each
 * frame and Missed after the last.
 */
#include "app/ScriptedPresses.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/input/PointerInput.h"
#include "platform/log/PlatformLog.h"

namespace vornel {

namespace {

// Sums of frame durations carry rounding error: 150 frames of 1/60 s reach 2.5 s.
constexpr double kTimeEpsilon = 1e-9;

// The whole text must be one number: 60 parses, while 60x stops early, 0 lies below the first
// frame and a number too large for 64 bits sets ec, so these three are refused.
std::optional<std::int64_t> ParseFrame(std::string_view number) {
    std::int64_t frame = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
    if (ec != std::errc() || end != number.data() + number.size() || frame < 1) return std::nullopt;
    return frame;
}

// "2.5s": a decimal number of seconds, 0 or more, then "s".
std::optional<double> ParseSeconds(std::string_view text) {
    if (text.size() < 2 || text.back() != 's') return std::nullopt;
    const std::string_view number = text.substr(0, text.size() - 1);
    double seconds = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds) ||
        seconds < 0.0) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::optional<ScriptedPress> ScriptedPress::Parse(std::string_view text) {
    // The last @ divides, so a name may contain one: a@b@60 gives the name a@b and frame 60.
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    ScriptedPress press;
    press.name = std::string(text.substr(0, at));
    press.when_ = std::string(text.substr(at + 1));
    if (auto frame = ParseFrame(press.when_)) {
        press.frame = *frame;
    } else if (auto seconds = ParseSeconds(press.when_)) {
        press.seconds = *seconds;
    } else {
        return std::nullopt;
    }
    return press;
}

// A timed press is due when the clock passes its time within this frame. At 60 frames per second,
// 2.5 s falls in frame 150, which runs from about 2.483 to 2.5; frame 151 starts at 2.5 and is
// refused. The tolerance is applied at both ends so that neighbouring frames agree on which of
// them takes the press.
bool ScriptedPress::DueIn(const ScriptFrame& f) const {
    if (!seconds) return frame == f.number;
    if (f.time + kTimeEpsilon < *seconds) return false;
    return f.number == 1 || f.timeBefore + kTimeEpsilon < *seconds;
}

bool ScriptedPress::After(const ScriptFrame& last) const {
    if (!seconds) return frame > last.number;
    return last.time + kTimeEpsilon < *seconds;
}

std::string ScriptedPress::Written() const {
    return name + "@" + when_;
}

Node* FindTopmostNamed(Node& root, std::string_view name) {
    if (!root.active || root.destroyed()) return nullptr;
    Node* found = root.name() == name ? &root : nullptr;
    // The walk goes on after a match and a later one replaces it, so a child wins over its parent,
    // and a later sibling's subtree over an earlier one.
    for (const auto& child : root.children()) {
        if (Node* inChild = FindTopmostNamed(*child, name)) found = inChild;
    }
    return found;
}

void ClickAt(const Node& node, PointerInput& input) {
    const Vec2 centre = WorldRectOf(node).centre;
    input.PointerDown(centre);
    input.PointerUp(centre);
}

bool ClickNamed(Node& root, PointerInput& input, std::string_view name) {
    Node* node = FindTopmostNamed(root, name);
    if (node == nullptr) return false;
    ClickAt(*node, input);
    return true;
}

void PressScript::BeforeFrame(const ScriptFrame& frame, Engine& engine, PointerInput& input) const {
    for (const ScriptedPress& press : presses_) {
        if (!press.DueIn(frame)) continue;
        // The lookup waits until the event runs and sees the tree as it is then. Engine and input
        // are held by reference and must still exist; the counter is a shared pointer copied into
        // the event, so this const method can still have it raised.
        engine.PostEvent(
            [&engine, &input, name = press.name, written = platform_log::Excerpt(press.Written()),
             missed = missed_] {
                if (!ClickNamed(engine.root(), input, name)) {
                    ++*missed;
                    std::fprintf(stderr,
                                 "vornel-slots: --press \"%s\": no node of that name on screen\n",
                                 written.c_str());
                }
            });
    }
}

void ReportUnreached(std::string_view option, const ScriptedPress& script,
                     const ScriptFrame& last) {
    const std::string written = platform_log::Excerpt(script.Written());
    const std::string name(option);
    if (script.seconds) {
        std::fprintf(stderr,
                     "vornel-slots: %s \"%s\": the run ended at %.3f s of game time "
                     "(frame %lld)\n",
                     name.c_str(), written.c_str(), last.time, static_cast<long long>(last.number));
    } else {
        std::fprintf(stderr, "vornel-slots: %s \"%s\": the run ended at frame %lld\n", name.c_str(),
                     written.c_str(), static_cast<long long>(last.number));
    }
}

int PressScript::Missed(const ScriptFrame& last) const {
    int late = 0;
    for (const ScriptedPress& press : presses_) {
        // Presses whose moment came are left out here: if they found no node, their events did the
        // counting.
        if (!press.After(last)) continue;
        ++late;
        ReportUnreached("--press", press, last);
    }
    return *missed_ + late;
}

}  // namespace vornel
