#include "platform/services/ui/SystemUi.h"

#include <memory>
#include <string>

#include "platform/engine/Node.h"

namespace vornel::system_ui {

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
    TextPart& part = node->text.emplace();
    part.font = kFont;
    part.text = std::string(text);
    part.fontSize = fontSize;
    part.bestFit = true;
    part.bestFitMaxSize = fontSize;
    part.bestFitMinSize = 8;
    part.color = colour;
    part.anchor = anchor;
    part.catchesInput = false;
    return parent.AddChild(std::move(node));
}

Node& AddButton(Node& parent, std::string_view name, std::string_view label, Vec2 size,
                Vec2 position, Color fill, Color textColour, std::function<void()> onClick) {
    Node& button = AddBox(parent, name, size, position, fill);
    ButtonPart& part = button.button.emplace();
    part.transition = ButtonTransition::DefaultFeedback;
    if (onClick) part.clickListeners.push_back(std::move(onClick));
    AddText(button, "Label", label, static_cast<int>(size.y * 0.45f), textColour,
            {size.x - 16.0f, size.y}, TextAnchor::MiddleCenter, {0.0f, 0.0f});
    return button;
}

}  // namespace vornel::system_ui
