#include "platform/services/ui/SystemUi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Node.h"

namespace vornel::system_ui {

namespace {

// A measured box is this much higher than its lines: the renderer lays the
// text out in whole pixels and best fit must never find it a pixel short.
// (TextMeasure wraps a pixel short of the width it is given, for the same
// reason.)
constexpr float kSlack = 4.0f;

TextPart PartOf(std::string_view text, int fontSize) {
    TextPart part;
    part.font = kFont;
    part.text = std::string(text);
    part.fontSize = fontSize;
    return part;
}

}  // namespace

ScreenArea AreaOf(Vec2 window, float pixelWidth, float pixelHeight, float safeX, float safeY,
                  float safeWidth, float safeHeight) {
    const float ux = pixelWidth > 0.0f ? window.x / pixelWidth : 1.0f;
    const float uy = pixelHeight > 0.0f ? window.y / pixelHeight : 1.0f;
    return {window, WorldRect::FromEdges(safeX * ux - window.x * 0.5f, safeY * uy - window.y * 0.5f,
                                         (safeX + safeWidth) * ux - window.x * 0.5f,
                                         (safeY + safeHeight) * uy - window.y * 0.5f)};
}

Node& OpenScreen(Node& overlay, std::string_view name, Vec2 windowSize, Color colour) {
    Node& screen = AddBox(overlay, name, windowSize, {0.0f, 0.0f}, colour);
    return screen;
}

Node& AddBox(Node& parent, std::string_view name, Vec2 size, Vec2 position, Color colour) {
    auto node = std::make_unique<Node>(std::string(name));
    node->size = size;
    node->localPosition = {position.x, position.y, 0.0f};
    ImagePart& image = node->image.emplace();
    image.color = colour;
    image.catchesInput = true;
    return parent.AddChild(std::move(node));
}

Node& AddText(Node& parent, std::string_view name, std::string_view text, int fontSize,
              Color colour, Vec2 size, TextAnchor anchor, Vec2 position) {
    auto node = std::make_unique<Node>(std::string(name));
    node->size = size;
    node->localPosition = {position.x, position.y, 0.0f};
    TextPart& part = node->text.emplace(PartOf(text, fontSize));
    part.bestFit = true;
    part.bestFitMaxSize = fontSize;
    part.bestFitMinSize = 8;
    part.color = colour;
    part.anchor = anchor;
    part.catchesInput = false;
    return parent.AddChild(std::move(node));
}

Node& AddLine(Node& parent, TextMetrics& metrics, std::string_view name, std::string_view text,
              int fontSize, Color colour, float width, TextAnchor anchor, Vec2 position) {
    // One line of any text: of "Ag" when it is empty, so the box does not
    // change height as it is typed.
    const float height = Measure(metrics, text.empty() ? "Ag" : text, fontSize, 0.0f).y;
    Node& line =
        AddText(parent, name, text, fontSize, colour, {width, height + kSlack}, anchor, position);
    line.text->wrap = false;
    return line;
}

Node& AddButton(Node& parent, std::string_view name, std::string_view label, Vec2 size,
                Vec2 position, Color fill, Color textColour, std::function<void()> onClick) {
    Node& button = AddBox(parent, name, size, position, fill);
    ButtonPart& part = button.button.emplace();
    part.transition = ButtonTransition::DefaultFeedback;
    if (onClick) part.clickListeners.push_back(std::move(onClick));
    // One line as high as the button allows, with room at its ends.
    AddText(button, "Label", label, static_cast<int>(size.y * 0.45f), textColour,
            {size.x - 16.0f, size.y}, TextAnchor::MiddleCenter, {0.0f, 0.0f})
        .text->wrap = false;
    return button;
}

Vec2 Measure(TextMetrics& metrics, std::string_view text, int fontSize, float width) {
    return metrics.Measure(PartOf(text, fontSize), width);
}

std::string Ellipsize(TextMetrics& metrics, std::string_view text, int fontSize, float width,
                      int lines) {
    const float oneLine = Measure(metrics, "Ag", fontSize, 0.0f).y;
    // Within a third of a line of `lines` lines: line spacing is not a whole
    // multiple of the font's height.
    const float room = oneLine * (static_cast<float>(lines) + 0.34f);
    const auto fits = [&](std::string_view t) {
        return Measure(metrics, t, fontSize, width).y <= room;
    };
    if (fits(text)) return std::string(text);
    // The longest start of the text, cut between characters, that fits with
    // the ellipsis after it.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    }
    const auto cutAt = [&](std::size_t end) {
        std::string cut(text.substr(0, end));
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        return cut + "\xE2\x80\xA6";
    };
    // The text up to cuts[lo - 1] fits (lo = 0: none of it does).
    std::size_t lo = 0, hi = cuts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(cutAt(cuts[mid - 1]))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo == 0 ? std::string("\xE2\x80\xA6") : cutAt(cuts[lo - 1]);
}

Page OpenPage(Node& overlay, TextMetrics& metrics, const ScreenArea& area, std::string_view name,
              std::string_view title, Color colour, std::function<void(Node& page)> onClose) {
    constexpr float kBar = 110.0f;
    Node& page = OpenScreen(overlay, name, area.window, colour);
    const float top = area.window.y * 0.5f;
    const float barBottom = area.safe.top() - kBar;
    Node& bar = AddBox(page, "App Bar", {area.window.x, top - barBottom},
                       {0.0f, (top + barBottom) * 0.5f}, kAccent);
    const float x = area.safe.centre.x;
    const float width = std::min(area.safe.size.x, 640.0f);
    // In the bar's own units: the safe part's middle.
    const float middle = barBottom + kBar * 0.5f - bar.localPosition.y;
    const Vec2 closeSize{130.0f, 64.0f};
    const float titleWidth = width - 56.0f - closeSize.x - 20.0f;
    AddLine(bar, metrics, "Title", title, 36, kWhite, titleWidth, TextAnchor::MiddleLeft,
            {x - width * 0.5f + 28.0f + titleWidth * 0.5f, middle});
    AddButton(bar, "Close", "Close", closeSize,
              {x + width * 0.5f - 28.0f - closeSize.x * 0.5f, middle}, kAccent, kWhite,
              [&page, life = page.lifetime(), onClose = std::move(onClose)] {
                  if (!life.expired() && onClose) onClose(page);
              });
    return {page, barBottom, area.safe.bottom(), x, width};
}

Column::Column(Node& panel, TextMetrics& metrics, float width, float x, float top)
    : panel_(panel), metrics_(metrics), width_(width), x_(x), y_(top) {}

Node& Column::Text(std::string_view name, std::string_view text, int fontSize, Color colour,
                   TextAnchor anchor) {
    const float height = Measure(metrics_, text, fontSize, width_).y + kSlack;
    const float centre = Block(height);
    return AddText(panel_, name, text, fontSize, colour, {width_, height}, anchor, {x_, centre});
}

float Column::Block(float height) {
    const float centre = -(y_ + height * 0.5f);
    y_ += height;
    return centre;
}

void Column::Finish(float bottom) {
    const float height = y_ + bottom;
    panel_.size.y = height;
    // Laid out from a top at 0: the panel's top is half its height up.
    for (const auto& child : panel_.children()) child->localPosition.y += height * 0.5f;
}

}  // namespace vornel::system_ui
