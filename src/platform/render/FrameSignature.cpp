#include "platform/render/FrameSignature.h"

#include <cstring>
#include <string_view>

#include "platform/engine/Node.h"

namespace vornel {
namespace {

// A multiply-xorshift hash over 64-bit words, each value (and each 8 bytes of
// a text) one word, in the order they are fed. Every step is a bijection of
// the state for a given word, so two feeds that differ in one value never
// meet; the shift folds the high bits down, so changes in two values do not
// cancel the way they may when only multiplication carries them (upwards).
// A word at a time: the tree is digested every frame, once by the frame's
// signature and once per node by the renderer, and a byte at a time was a
// tenth of a spinning frame.
class Digest {
  public:
    template <typename T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        Bytes(bytes, sizeof(T));
    }
    void Add(std::string_view text) {
        Word(text.size());
        Bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    std::uint64_t value() const { return h_; }

  private:
    void Bytes(const unsigned char* bytes, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, bytes + i, 8);
            Word(w);
        }
        if (i < n) {
            std::uint64_t w = 0;
            std::memcpy(&w, bytes + i, n - i);
            Word(w);
        }
    }
    void Word(std::uint64_t w) {
        h_ = (h_ ^ w) * 0x9e3779b97f4a7c15ull;
        h_ ^= h_ >> 29u;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

void AddColor(Digest& d, const Color& c) {
    d.Add(c.r);
    d.Add(c.g);
    d.Add(c.b);
    d.Add(c.a);
}

void AddSprite(Digest& d, const SpriteRef& sprite,
               std::vector<std::shared_ptr<const void>>& keep) {
    if (!sprite) {
        d.Add(std::uint8_t{0});
        return;
    }
    d.Add(std::uint8_t{1});
    d.Add(std::string_view(sprite->path));
    d.Add(std::string_view(sprite->file));
    d.Add(sprite->size.x);
    d.Add(sprite->size.y);
    d.Add(sprite->pixelsPerUnit);
    for (float b : sprite->border) d.Add(b);
    d.Add(reinterpret_cast<std::uintptr_t>(sprite->pixels.get()));
    if (sprite->pixels) keep.push_back(sprite->pixels);
}

void AddOwn(Digest& d, const Node& node, std::vector<std::shared_ptr<const void>>& keep) {
    d.Add(node.active && !node.destroyed());
    d.Add(node.localPosition.x);
    d.Add(node.localPosition.y);
    d.Add(node.localScale.x);
    d.Add(node.localScale.y);
    d.Add(node.size.x);
    d.Add(node.size.y);
    if (node.image) {
        d.Add(std::uint8_t{'i'});
        AddSprite(d, node.image->sprite, keep);
        d.Add(node.image->drawMode);
        AddColor(d, node.image->color);
    }
    if (node.text) {
        const TextPart& t = *node.text;
        d.Add(std::uint8_t{'t'});
        d.Add(std::string_view(t.font));
        d.Add(std::string_view(t.text));
        d.Add(t.fontSize);
        d.Add(t.bestFit);
        d.Add(t.bestFitMaxSize);
        d.Add(t.bestFitMinSize);
        AddColor(d, t.color);
        d.Add(t.anchor);
        d.Add(t.lineSpacing);
        d.Add(t.wrap);
    }
    if (node.button) {
        const ButtonPart& b = *node.button;
        d.Add(std::uint8_t{'b'});
        d.Add(b.transition);
        d.Add(b.interactable);
        d.Add(b.pressed);
        AddSprite(d, b.pressedSprite, keep);
        AddSprite(d, b.disabledSprite, keep);
    }
    if (node.outline) {
        d.Add(std::uint8_t{'o'});
        AddColor(d, node.outline->color);
        d.Add(node.outline->distance.x);
        d.Add(node.outline->distance.y);
    }
    if (node.mask) {
        d.Add(std::uint8_t{'m'});
        d.Add(node.mask->showGraphic);
    }
}

void AddNode(Digest& d, const Node& node, std::vector<std::shared_ptr<const void>>& keep) {
    // What the renderer skips adds nothing but the fact that it is skipped.
    if (!node.active || node.destroyed()) {
        d.Add(std::uint8_t{0xde});
        return;
    }
    AddOwn(d, node, keep);
    d.Add(node.children().size());
    for (const auto& child : node.children()) AddNode(d, *child, keep);
}

}  // namespace

std::uint64_t FrameSignature::OwnDigest(const Node& node,
                                        std::vector<std::shared_ptr<const void>>& keep) {
    Digest d;
    AddOwn(d, node, keep);
    return d.value();
}

std::uint64_t FrameSignature::Combine(std::uint64_t a, std::uint64_t b) {
    Digest d;
    d.Add(a);
    d.Add(b);
    return d.value();
}

std::uint64_t FrameSignature::Compute(const Node& root, const ScreenMapping& mapping) {
    Digest d;
    d.Add(mapping.pixelsPerUnit);
    d.Add(mapping.origin.x);
    d.Add(mapping.origin.y);
    d.Add(mapping.content.x);
    d.Add(mapping.content.y);
    d.Add(mapping.content.w);
    d.Add(mapping.content.h);
    next_.clear();
    AddNode(d, root, next_);
    return d.value();
}

bool FrameSignature::Changed(const Node& root, const ScreenMapping& mapping) {
    const std::uint64_t now = Compute(root, mapping);
    const bool changed = !valid_ || now != last_;
    last_ = now;
    valid_ = true;
    keep_.swap(next_);
    return changed;
}

}  // namespace vornel
