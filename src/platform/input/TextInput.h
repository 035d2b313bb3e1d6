#pragma once

// The keyboard's text for the one field that has the focus (the games
// service's player-name field). While a field has it, every key goes to the
// field and none to the game's own keys.

#include <functional>
#include <memory>
#include <string_view>

namespace vornel {

class TextInput {
  public:
    struct Field {
        std::function<void(std::string_view utf8)> onText;
        std::function<void(std::string_view key)> onKey;  // "backspace", "return", ...
        std::weak_ptr<const void> owner;                  // the field's node
    };

    void Focus(Field field) { field_ = std::move(field); }
    void Blur() { field_ = {}; }
    bool active() const { return field_.onText && !field_.owner.expired(); }

    // From the window or a script. True when a field took it.
    bool Type(std::string_view text) {
        if (!active()) return false;
        auto onText = field_.onText;
        onText(text);
        return true;
    }
    bool Key(std::string_view key) {
        if (!active()) return false;
        auto onKey = field_.onKey;
        if (onKey) onKey(key);
        return true;
    }

  private:
    Field field_;
};

}  // namespace vornel
