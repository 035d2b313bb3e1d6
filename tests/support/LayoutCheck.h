#pragma once

// The layout check of whatever is on screen, from the nodes of a --dump
// (rect, text_rect, mask, image_color, interactable):
//
//   no two texts of one screen overlap, nor a text a button it is not on,
//   nor two buttons each other;
//   no text or button leaves its panel: the nearest ancestor that draws
//   something (a picture or a box that is not invisible) or clips (a mask),
//   so a button's label stays on its button; on a popup's picture, what lies
//   on its gold frame leaves it too;
//   no panel leaves the window;
//   nothing a player reads or presses leaves the window or the safe area;
//   nothing of the machine or a game popup lies under the banner ad, which
//   the platform draws over them;
//   no text is drawn smaller than kSmallestFontPixels.
//
// A text counts by the pixels its lines are drawn on (text_rect), not by its
// box, which best fit may leave much larger. What a mask clips away does not
// count, and a node wholly clipped away is not checked. A screen is a child
// of "CoverView" or "System Overlay" (the banner's layer is one screen), or
// the machine ("GameView"); screens are checked each on its own, as each
// covers the ones before it. The exceptions say which node (and which other
// one) a rule leaves alone, and why.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/engine/Screen.h"

namespace vornel::testing {

struct Shape {
    const char* name;
    int width;
    int height;
    PixelRect safe;  // pixels from the bottom-left, as --safe-area takes them
    float dpi;

    ScreenMetrics Metrics() const {
        return {static_cast<float>(width), static_cast<float>(height), safe, dpi};
    }
    // In window pixels, y down, as the dump's rectangles are.
    IntRect SafePixels() const {
        return {static_cast<int>(safe.x), height - static_cast<int>(safe.y + safe.height),
                static_cast<int>(safe.width), static_cast<int>(safe.height)};
    }
};

inline void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

// A phone, a tall phone with a notch at the top and a home indicator at the
// bottom (60 px of each under the safe area's edges, 120 px at the top), and
// a tablet; each at a density such a screen has.
inline const Shape kPhone{"540x960", 540, 960, {0, 0, 540, 960}, 96};
inline const Shape kTallPhone{
    "1080x2400 safe 0,60,1080,2220", 1080, 2400, {0, 60, 1080, 2220}, 420};
inline const Shape kTablet{"1536x2048", 1536, 2048, {0, 0, 1536, 2048}, 264};
inline const Shape kShapes[] = {kPhone, kTallPhone, kTablet};

enum class Rule {
    TextsOverlap,
    TextOverButton,
    ButtonsOverlap,
    LeavesPanel,
    PanelLeavesWindow,
    LeavesWindow,
    LeavesSafeArea,
    UnderBanner,
    TooSmall,
};

// The smallest pixel size a text is read at on a phone's screen.
inline constexpr int kSmallestFontPixels = 12;

// Pictures whose edge is a frame, with its width in design units: the gold
// frame of the popups' "Images/popup_empty" (28 of its 320 pixels at 2 a unit).
inline const std::map<std::string, float, std::less<>> kPanelFrames = {
    {"Images/popup_empty", 14.0f}};

inline const char* RuleName(Rule rule) {
    switch (rule) {
        case Rule::TextsOverlap:
            return "texts overlap";
        case Rule::TextOverButton:
            return "a text over a button it is not on";
        case Rule::ButtonsOverlap:
            return "buttons overlap";
        case Rule::LeavesPanel:
            return "leaves its panel";
        case Rule::PanelLeavesWindow:
            return "a panel leaves the window";
        case Rule::LeavesWindow:
            return "leaves the window";
        case Rule::LeavesSafeArea:
            return "leaves the safe area";
        case Rule::UnderBanner:
            return "under the banner ad";
        case Rule::TooSmall:
            return "too small to read";
    }
    return "?";
}

// `node` matches the end of a node's path by whole names ("Dashboard/Bet/Bet
// Label", "Close Button"); `other` the end of the other node's path or of
// one of its ancestors' ("Dashboard/Bet": anything on it), and an empty one
// any node. For LeavesPanel, a `panel` moves the check to the nearest ancestor
// whose path ends so, instead of waiving it.
struct LayoutException {
    Rule rule;
    std::string node;
    std::string other;
    std::string panel;
    const char* reason;
};

namespace layout_detail {

struct Item {
    std::string path;
    int parent = -1;
    int depth = 0;
    bool visible = false;
    IntRect rect;
    IntRect clip;   // what the masks above it leave (all, without one)
    IntRect lines;  // a text's, clipped; empty for none
    bool text = false;
    bool button = false;
    bool mask = false;
    float imageAlpha = -1.0f;  // none: no image
    float frame = 0.0f;        // of its picture, in pixels
    int fontPixels = 0;
};

inline IntRect RectOf(const nlohmann::json& r) {
    return {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
}

inline std::string Show(const IntRect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
           ", " + std::to_string(r.h) + "]";
}

// `path` ends with `tail` at a name boundary.
inline bool EndsWith(const std::string& path, const std::string& tail) {
    if (tail.empty()) return true;
    if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail)) {
        return false;
    }
    return path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/';
}

// Within `outer`, a pixel of rounding allowed.
inline bool Inside(const IntRect& inner, const IntRect& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 &&
           inner.x + inner.w <= outer.x + outer.w + 1 && inner.y + inner.h <= outer.y + outer.h + 1;
}

}  // namespace layout_detail

// Every breach, one line each: the rule, the node paths and their rectangles
// (window pixels, y down). Empty when the screen is laid out well.
inline std::vector<std::string> CheckLayout(const nlohmann::json& dump, const Shape& shape,
                                            const std::vector<LayoutException>& exceptions) {
    using namespace layout_detail;
    std::vector<Item> items;
    std::map<std::string, int> lastAt;  // path: the latest node there, the parent of what follows
    const IntRect window{0, 0, shape.width, shape.height};
    // Design units to pixels, as the start-up fits the design to the safe area.
    const bool wide = shape.safe.width / shape.safe.height > 640.0f / 1136.0f;
    const float pixelsPerUnit = wide ? shape.safe.height / 1136.0f : shape.safe.width / 640.0f;
    for (const nlohmann::json& n : dump["nodes"]) {
        Item it;
        it.path = n["path"].get<std::string>();
        const auto slash = it.path.rfind('/');
        if (slash != std::string::npos) {
            const auto parent = lastAt.find(it.path.substr(0, slash));
            if (parent != lastAt.end()) it.parent = parent->second;
        }
        it.visible = n["visible"].get<bool>();
        it.rect = RectOf(n["rect"]);
        it.mask = n.contains("mask");
        it.button = n.contains("interactable");
        if (n.contains("image_color")) it.imageAlpha = n["image_color"][3].get<float>();
        if (n["picture"].is_string()) {
            const auto frame = kPanelFrames.find(n["picture"].get<std::string>());
            if (frame != kPanelFrames.end()) it.frame = frame->second * pixelsPerUnit;
        }
        if (n.contains("font_px")) it.fontPixels = n["font_px"].get<int>();
        // Only masks clip: what lies off the window is still there to find.
        it.clip = {-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};
        if (it.parent >= 0) {
            const Item& p = items[static_cast<std::size_t>(it.parent)];
            it.depth = p.depth + 1;
            it.clip = p.mask ? p.clip.Intersect(p.rect) : p.clip;
        }
        if (n.contains("text_rect")) {
            it.text = true;
            if (!n["text_rect"].is_null()) it.lines = RectOf(n["text_rect"]).Intersect(it.clip);
        }
        lastAt[it.path] = static_cast<int>(items.size());
        items.push_back(std::move(it));
    }

    const auto ancestorAt = [&](int i, int depth) {
        while (i >= 0 && items[static_cast<std::size_t>(i)].depth > depth) {
            i = items[static_cast<std::size_t>(i)].parent;
        }
        return i;
    };
    const auto isAncestor = [&](int a, int of) {
        for (int i = items[static_cast<std::size_t>(of)].parent; i >= 0;
             i = items[static_cast<std::size_t>(i)].parent) {
            if (i == a) return true;
        }
        return false;
    };
    // The screen a node belongs to (the index of its root), or -1 for what
    // is not checked (the controller's holder, the pad's focus ring).
    const auto screenOf = [&](int i) {
        const std::string& path = items[static_cast<std::size_t>(i)].path;
        if (path.rfind("GameView/", 0) == 0) return ancestorAt(i, 0);
        if (path.rfind("CoverView/", 0) == 0) return ancestorAt(i, 1);
        if (path.rfind("System Overlay/Banner Layer/", 0) == 0) return ancestorAt(i, 1);
        if (path.rfind("System Overlay/", 0) == 0) return ancestorAt(i, 1);
        return -1;
    };
    const auto waived = [&](Rule rule, int a, int b) {
        for (const LayoutException& e : exceptions) {
            if (e.rule != rule || !e.panel.empty()) continue;
            const std::string& pa = items[static_cast<std::size_t>(a)].path;
            if (b < 0) {
                if (EndsWith(pa, e.node)) return true;
                continue;
            }
            const auto under = [&](int i, const std::string& tail) {
                for (; i >= 0; i = items[static_cast<std::size_t>(i)].parent) {
                    if (EndsWith(items[static_cast<std::size_t>(i)].path, tail)) return true;
                }
                return false;
            };
            const std::string& pb = items[static_cast<std::size_t>(b)].path;
            if ((EndsWith(pa, e.node) && under(b, e.other)) ||
                (EndsWith(pb, e.node) && under(a, e.other))) {
                return true;
            }
        }
        return false;
    };

    // What is checked: visible texts with lines and buttons, not clipped away.
    struct Checked {
        int index;
        int screen;
        IntRect box;  // the lines of a text, the rectangle of a button; clipped
        bool text;
    };
    std::vector<Checked> checked;
    int banner = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Item& it = items[static_cast<std::size_t>(i)];
        if (!it.visible) continue;
        if (it.path == "System Overlay/Banner Layer/Banner Ad") banner = i;
        const int screen = screenOf(i);
        if (screen < 0) continue;
        if (it.text && !it.lines.empty()) checked.push_back({i, screen, it.lines, true});
        if (it.button) {
            const IntRect box = it.rect.Intersect(it.clip);
            if (!box.empty()) checked.push_back({i, screen, box, false});
        }
    }

    std::vector<std::string> problems;
    const auto report = [&](Rule rule, int a, const IntRect& ra, int b, const IntRect& rb) {
        std::string line = std::string(RuleName(rule)) + ": " +
                           items[static_cast<std::size_t>(a)].path + " " + Show(ra);
        if (b >= 0) line += " and " + items[static_cast<std::size_t>(b)].path + " " + Show(rb);
        problems.push_back(std::move(line));
    };

    // Pairs within a screen.
    for (std::size_t x = 0; x < checked.size(); ++x) {
        for (std::size_t y = x + 1; y < checked.size(); ++y) {
            const Checked& a = checked[x];
            const Checked& b = checked[y];
            if (a.screen != b.screen || !a.box.Overlaps(b.box)) continue;
            Rule rule;
            if (a.text && b.text) {
                rule = Rule::TextsOverlap;
            } else if (!a.text && !b.text) {
                if (isAncestor(a.index, b.index) || isAncestor(b.index, a.index)) continue;
                rule = Rule::ButtonsOverlap;
            } else {
                // A text on its own button (or on anything inside it) is its label.
                const Checked& text = a.text ? a : b;
                const Checked& button = a.text ? b : a;
                if (isAncestor(button.index, text.index)) continue;
                rule = Rule::TextOverButton;
            }
            if (!waived(rule, a.index, b.index)) report(rule, a.index, a.box, b.index, b.box);
        }
    }

    std::vector<int> panels;
    const IntRect safe = shape.SafePixels();
    for (const Checked& c : checked) {
        const Item& it = items[static_cast<std::size_t>(c.index)];
        // Its panel: the nearest ancestor that draws or clips, unless an
        // exception names another.
        std::optional<std::string> moved;
        bool panelWaived = false;
        for (const LayoutException& e : exceptions) {
            if (e.rule != Rule::LeavesPanel || !EndsWith(it.path, e.node)) continue;
            if (e.panel.empty()) {
                panelWaived = true;
            } else {
                moved = e.panel;
            }
        }
        int panel = it.parent;
        while (panel >= 0) {
            const Item& p = items[static_cast<std::size_t>(panel)];
            if (moved ? EndsWith(p.path, *moved) : (p.mask || p.imageAlpha > 0.0f)) break;
            panel = p.parent;
        }
        if (panel >= 0 && !panelWaived) {
            const Item& p = items[static_cast<std::size_t>(panel)];
            const int f = static_cast<int>(std::floor(p.frame));
            const IntRect box =
                IntRect{p.rect.x + f, p.rect.y + f, p.rect.w - 2 * f, p.rect.h - 2 * f}.Intersect(
                    p.clip);
            if (!Inside(c.box, box)) report(Rule::LeavesPanel, c.index, c.box, panel, box);
            if (std::find(panels.begin(), panels.end(), panel) == panels.end()) {
                panels.push_back(panel);
            }
        }
        if (!Inside(c.box, window) && !waived(Rule::LeavesWindow, c.index, -1)) {
            report(Rule::LeavesWindow, c.index, c.box, -1, {});
        } else if (!Inside(c.box, safe) && !waived(Rule::LeavesSafeArea, c.index, -1)) {
            report(Rule::LeavesSafeArea, c.index, c.box, -1, {});
        }
        if (c.text && it.fontPixels < kSmallestFontPixels && !waived(Rule::TooSmall, c.index, -1)) {
            problems.push_back(std::string(RuleName(Rule::TooSmall)) + ": " + it.path + " " +
                               Show(c.box) + " at " + std::to_string(it.fontPixels) + " px");
        }
        const bool underBanner =
            items[static_cast<std::size_t>(c.index)].path.rfind("System Overlay/", 0) != 0;
        if (underBanner && banner >= 0 &&
            c.box.Overlaps(items[static_cast<std::size_t>(banner)].rect) &&
            !waived(Rule::UnderBanner, c.index, -1)) {
            report(Rule::UnderBanner, c.index, c.box, banner,
                   items[static_cast<std::size_t>(banner)].rect);
        }
    }
    for (const int panel : panels) {
        const Item& p = items[static_cast<std::size_t>(panel)];
        const IntRect box = p.rect.Intersect(p.clip);
        if (!Inside(box, window) && !waived(Rule::PanelLeavesWindow, panel, -1)) {
            report(Rule::PanelLeavesWindow, panel, box, -1, {});
        }
    }
    return problems;
}

}  // namespace vornel::testing
