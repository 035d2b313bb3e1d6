#pragma once

// Small builders the popups share: a label in the game's font at a place, and
// the black outline that labels over pictures carry.

#include <string_view>

#include "core/Game.h"
#include "platform/engine/Node.h"

namespace vornel::popup {

inline void Outline(Node& node) {
    node.outline.emplace();
    node.outline->color = {0, 0, 0, 1};
}

inline Node& Label(Node& parent, std::string_view name, std::string_view text, int fontSize,
                   Color colour, Vec2 size, Vec3 at,
                   TextAnchor anchor = TextAnchor::MiddleCenter) {
    Node& l = parent.AddChild(
        Game::CreateLabel(name, Game::COMMON_FONT, text, fontSize, colour, size, anchor, 1.0f));
    l.localPosition = at;
    return l;
}

}  // namespace vornel::popup
