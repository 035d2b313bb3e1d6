#include "app/ScriptedPresses.h"

#include <charconv>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/input/PointerInput.h"

namespace vornel {

std::optional<ScriptedPress> ScriptedPress::Parse(std::string_view text) {
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view number = text.substr(at + 1);
    std::int64_t frame = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
    if (ec != std::errc() || end != number.data() + number.size() || frame < 1) return std::nullopt;
    return ScriptedPress{std::string(text.substr(0, at)), frame};
}

Node* FindTopmostNamed(Node& root, std::string_view name) {
    if (!root.active || root.destroyed()) return nullptr;
    Node* found = root.name() == name ? &root : nullptr;
    for (const auto& child : root.children()) {
        if (Node* inChild = FindTopmostNamed(*child, name)) found = inChild;
    }
    return found;
}

bool ClickNamed(Node& root, PointerInput& input, std::string_view name) {
    Node* node = FindTopmostNamed(root, name);
    if (node == nullptr) return false;
    const Vec2 centre = WorldRectOf(*node).centre;
    input.PointerDown(centre);
    input.PointerUp(centre);
    return true;
}

void PressScript::BeforeFrame(std::int64_t frame, Engine& engine, PointerInput& input) const {
    for (const ScriptedPress& press : presses_) {
        if (press.frame != frame) continue;
        engine.PostEvent([&engine, &input, name = press.name, frame, missed = missed_] {
            if (!ClickNamed(engine.root(), input, name)) {
                ++*missed;
                std::fprintf(stderr,
                             "vornel-slots: --press \"%s@%lld\": no node of that name on screen\n",
                             name.c_str(), static_cast<long long>(frame));
            }
        });
    }
}

int PressScript::Missed(std::int64_t lastFrame) const {
    int late = 0;
    for (const ScriptedPress& press : presses_) {
        if (press.frame <= lastFrame) continue;
        ++late;
        std::fprintf(stderr, "vornel-slots: --press \"%s@%lld\": the run ended at frame %lld\n",
                     press.name.c_str(), static_cast<long long>(press.frame),
                     static_cast<long long>(lastFrame));
    }
    return *missed_ + late;
}

}  // namespace vornel
