#include "app/GamepadFocus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/GameApp.h"
#include "platform/engine/Node.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScrollView.h"

namespace vornel {

namespace {

constexpr const char* kCoverViewName = "CoverView";

// The outline in design units: a clear gap around the button, a white ring,
// and a blue glow around the ring in two bands, fading out.
constexpr float kGap = 5.0f;
constexpr float kRing = 4.5f;
constexpr float kGlow = 4.0f;  // each band
constexpr Color kRingColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGlowColour{0.25f, 0.8f, 1.0f, 0.7f};
constexpr Color kFadeColour{0.25f, 0.8f, 1.0f, 0.3f};

// What closes a screen as its close button does, first match first: the
// game's "Close Button" (and "Pay Table Close Button"), the platform's
// "Close" and "Close Ad", then the ways out of a question.
struct CloseName {
    std::string_view name;
    bool suffix;  // or the end of a longer name
};
constexpr std::array<CloseName, 5> kCloseNames{{{"Close Button", true},
                                                {"Close", false},
                                                {"Close Ad", false},
                                                {"Cancel Button", true},
                                                {"Cancel", false}}};

bool Matches(const CloseName& close, std::string_view name) {
    return close.suffix ? name.ends_with(close.name) : name == close.name;
}
// An alert's one button is its dismissal.
constexpr std::string_view kAlertName = "Alert Popup";
constexpr std::string_view kAlertOkName = "Ok Button";

bool Usable(const Node& node) {
    return node.active && !node.destroyed() && !node.pendingDestroy();
}

// Still there, and drawn: it and every ancestor active.
Node* Alive(Node* node, const std::weak_ptr<const void>& life) {
    if (node == nullptr || life.expired()) return nullptr;
    for (const Node* n = node; n != nullptr; n = n->parent()) {
        if (!Usable(*n)) return nullptr;
    }
    return node;
}

Node* LastUsableChild(const Node& layer, std::string_view skip = {}) {
    Node* last = nullptr;
    for (const auto& child : layer.children()) {
        if (Usable(*child) && child->name() != skip) last = child.get();
    }
    return last;
}

void CollectButtons(Node& node, std::vector<Node*>& out) {
    if (!Usable(node)) return;
    if (node.button) out.push_back(&node);
    for (const auto& child : node.children()) CollectButtons(*child, out);
}

bool Inside(const Node& node, const Node* screen) {
    if (screen == nullptr) return true;
    for (const Node* n = &node; n != nullptr; n = n->parent()) {
        if (n == screen) return true;
    }
    return false;
}

// Four bars around an empty middle.
Node& AddFrame(Node& parent, const char* name, Color colour) {
    Node& frame = parent.AddChild(std::make_unique<Node>(name));
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) {
        Node& bar = frame.AddChild(std::make_unique<Node>(side));
        bar.image = ImagePart{nullptr, DrawMode::Simple, colour, /*catchesInput=*/false};
    }
    return frame;
}

// The frame's bars `width` wide just outside a rectangle of `inner`.
void PlaceFrame(Node& frame, Vec2 inner, float width) {
    const auto& bars = frame.children();
    const float outerW = inner.x + 2.0f * width;
    const float dx = (inner.x + width) * 0.5f, dy = (inner.y + width) * 0.5f;
    bars[0]->size = {outerW, width};
    bars[0]->localPosition = {0.0f, dy, 0.0f};
    bars[1]->size = {outerW, width};
    bars[1]->localPosition = {0.0f, -dy, 0.0f};
    bars[2]->size = {width, inner.y};
    bars[2]->localPosition = {-dx, 0.0f, 0.0f};
    bars[3]->size = {width, inner.y};
    bars[3]->localPosition = {dx, 0.0f, 0.0f};
}

// The first interactable button in drawing order that does not close the
// screen; else the first interactable one; else the first.
Node* FirstButton(Node& root) {
    const std::vector<Node*> buttons = ReachableButtons(root);
    const Node* close = CloseButton(root);
    for (Node* b : buttons) {
        if (b != close && b->button->interactable) return b;
    }
    for (Node* b : buttons) {
        if (b->button->interactable) return b;
    }
    return buttons.empty() ? nullptr : buttons.front();
}

}  // namespace

std::optional<std::size_t> NearestInDirection(const WorldRect& from,
                                              const std::vector<WorldRect>& candidates,
                                              PadDirection direction) {
    const bool horizontal = direction == PadDirection::Left || direction == PadDirection::Right;
    const float sign =
        direction == PadDirection::Right || direction == PadDirection::Up ? 1.0f : -1.0f;
    // Centres closer than this along the way count as level, not beyond.
    constexpr float kLevel = 0.5f;
    const float halfAlong = (horizontal ? from.size.x : from.size.y) * 0.5f;
    std::optional<std::size_t> best;
    float bestScore = 0.0f, bestAcross = 0.0f;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const WorldRect& c = candidates[i];
        const float along =
            sign * (horizontal ? c.centre.x - from.centre.x : c.centre.y - from.centre.y);
        const float gap = horizontal
                              ? std::max({0.0f, c.bottom() - from.top(), from.bottom() - c.top()})
                              : std::max({0.0f, c.left() - from.right(), from.left() - c.right()});
        // That way: its centre past the edge on that side, or past the centre
        // for one in line with it. A button of the same row a little higher
        // is not "up", nor one below a little to the side "right".
        const bool beyond = gap == 0.0f ? along > kLevel : along > halfAlong;
        // And no more than 45 degrees off the way: the gear high above the
        // end of the row is not "right" of the spin button.
        if (!beyond || gap > along) continue;
        const float across =
            std::abs(horizontal ? c.centre.y - from.centre.y : c.centre.x - from.centre.x);
        const float score = along + 2.0f * gap;
        // Ties go to the one more in line, then to the first drawn.
        if (!best || score < bestScore || (score == bestScore && across < bestAcross)) {
            best = i;
            bestScore = score;
            bestAcross = across;
        }
    }
    return best;
}

Node* TopScreen(Node& root) {
    if (const Node* overlay = root.FindChild(kSystemOverlayName); overlay && Usable(*overlay)) {
        if (Node* screen = LastUsableChild(*overlay, kBannerLayerName)) return screen;
    }
    if (const Node* cover = root.FindChild(kCoverViewName); cover && Usable(*cover)) {
        return LastUsableChild(*cover);
    }
    return nullptr;
}

GamepadFocus& GamepadFocus::Create(Node& root, ScreenSize screenSize) {
    Node& node = root.AddChild(std::make_unique<Node>(kNodeName));
    node.active = false;
    GamepadFocus& focus = node.AddBehaviour<GamepadFocus>(root, std::move(screenSize));
    focus.outline_ = &node.AddChild(std::make_unique<Node>("Outline"));
    AddFrame(*focus.outline_, "Fade", kFadeColour);
    AddFrame(*focus.outline_, "Glow", kGlowColour);
    AddFrame(*focus.outline_, "Ring", kRingColour);
    return focus;
}

bool GamepadFocus::shown() const {
    return node().active;
}

void GamepadFocus::Show() {
    node().active = true;
    Refresh();
}

void GamepadFocus::Hide() {
    node().active = false;
}

Node* GamepadFocus::focused() {
    if (!shown()) return nullptr;
    Refresh();
    return Alive(button_, buttonLife_);
}

void GamepadFocus::Move(PadDirection direction) {
    Refresh();
    Node* from = Alive(button_, buttonLife_);
    if (from == nullptr) return;
    std::vector<Node*> buttons;
    std::vector<WorldRect> rects;
    const auto add = [&](Node* b) {
        if (b == from || !b->button->interactable ||
            std::find(buttons.begin(), buttons.end(), b) != buttons.end()) {
            return;
        }
        buttons.push_back(b);
        rects.push_back(WorldRectOf(*b));
    };
    for (Node* b : ReachableButtons(root_)) add(b);
    // From a row of a list, its rows scrolled out of sight are there to move
    // to as well, where they lie beyond its ends: the list scrolls to the one
    // chosen. (From outside, the list is entered by a row in sight.)
    if (ScrollView* list = ScrollView::Around(*from)) {
        for (Node* b : ScrolledAwayButtons(root_)) {
            if (ScrollView::Around(*b) == list) add(b);
        }
    }
    if (const auto next = NearestInDirection(WorldRectOf(*from), rects, direction)) {
        button_ = buttons[*next];
        buttonLife_ = button_->lifetime();
        if (ScrollView* list = ScrollView::Around(*button_)) list->ScrollToShow(*button_);
    }
    Place();
}

namespace {

// The enabled buttons of the screen on top for which `keep` holds, given
// whether a click at the button's centre reaches it.
template <class Keep>
std::vector<Node*> TopScreenButtons(Node& root, Keep keep) {
    Node* screen = TopScreen(root);
    std::vector<Node*> all;
    CollectButtons(screen != nullptr ? *screen : root, all);
    std::vector<Node*> kept;
    for (Node* b : all) {
        if (keep(*b, PointerInput::PressTarget(root, WorldRectOf(*b).centre) == b)) {
            kept.push_back(b);
        }
    }
    return kept;
}

}  // namespace

std::vector<Node*> ReachableButtons(Node& root) {
    return TopScreenButtons(root, [](Node&, bool reached) { return reached; });
}

std::vector<Node*> ScrolledAwayButtons(Node& root) {
    return TopScreenButtons(
        root, [](Node& b, bool reached) { return !reached && ScrollView::Around(b) != nullptr; });
}

Node* CloseButton(Node& root) {
    Node* screen = TopScreen(root);
    if (screen == nullptr) return nullptr;
    const std::vector<Node*> buttons = ReachableButtons(root);
    for (const CloseName& close : kCloseNames) {
        for (Node* b : buttons) {
            if (Matches(close, b->name())) return b;
        }
    }
    if (screen->name() == kAlertName) {
        for (Node* b : buttons) {
            if (b->name() == kAlertOkName) return b;
        }
    }
    return nullptr;
}

void GamepadFocus::Update(const FrameTime&) {
    Refresh();
}

void GamepadFocus::Remember() {
    if (Alive(button_, buttonLife_) == nullptr) return;
    std::erase_if(memory_, [&](const Memory& m) {
        return m.screen == screen_ || (m.screen != nullptr && m.screenLife.expired());
    });
    memory_.push_back({screen_, screenLife_, button_, buttonLife_});
}

Node* GamepadFocus::Recall(const Node* screen) {
    for (const Memory& m : memory_) {
        if (m.screen != screen || (screen != nullptr && m.screenLife.expired())) continue;
        if (Node* b = Alive(m.button, m.buttonLife); b != nullptr && Inside(*b, screen)) return b;
    }
    return nullptr;
}

void GamepadFocus::Refresh() {
    Node* screen = TopScreen(root_);
    const bool sameScreen = screen == screen_ && (screen == nullptr || !screenLife_.expired());
    if (!sameScreen) {
        Remember();
        screen_ = screen;
        screenLife_ = screen != nullptr ? screen->lifetime() : std::weak_ptr<const void>{};
        button_ = Recall(screen);
        buttonLife_ = button_ != nullptr ? button_->lifetime() : std::weak_ptr<const void>{};
    }
    if (Node* b = Alive(button_, buttonLife_); b == nullptr || !Inside(*b, screen_)) {
        button_ = FirstButton(root_);
        buttonLife_ = button_ != nullptr ? button_->lifetime() : std::weak_ptr<const void>{};
    }
    Place();
}

void GamepadFocus::Place() {
    Node* button = Alive(button_, buttonLife_);
    outline_->active = button != nullptr;
    if (button == nullptr) return;
    // The ring's inside: around the button with a gap, but moved in where the
    // whole outline would leave the screen (the gear sits in its corner).
    const WorldRect r = WorldRectOf(*button);
    constexpr float kOutside = kRing + 2.0f * kGlow;
    float left = r.left() - kGap, right = r.right() + kGap;
    float bottom = r.bottom() - kGap, top = r.top() + kGap;
    if (screenSize_) {
        const Vec2 half = screenSize_() * 0.5f;
        left = std::max(left, -half.x + kOutside);
        right = std::min(right, half.x - kOutside);
        bottom = std::max(bottom, -half.y + kOutside);
        top = std::min(top, half.y - kOutside);
    }
    const WorldRect inside =
        WorldRect::FromEdges(left, bottom, std::max(left, right), std::max(bottom, top));
    // The focus node hangs from the root: undo the root's own placement.
    const WorldTransform base = WorldTransformOf(root_);
    if (base.scale.x == 0.0f || base.scale.y == 0.0f) return;
    node().localPosition = {(inside.centre.x - base.position.x) / base.scale.x,
                            (inside.centre.y - base.position.y) / base.scale.y, 0.0f};
    node().localScale = {1.0f / base.scale.x, 1.0f / base.scale.y, 1.0f};
    // Each frame just outside the one inside it.
    const Vec2 ring = inside.size;
    const Vec2 glow{ring.x + 2.0f * kRing, ring.y + 2.0f * kRing};
    const Vec2 fade{glow.x + 2.0f * kGlow, glow.y + 2.0f * kGlow};
    const auto& frames = outline_->children();
    PlaceFrame(*frames[0], fade, kGlow);
    PlaceFrame(*frames[1], glow, kGlow);
    PlaceFrame(*frames[2], ring, kRing);
}

}  // namespace vornel
