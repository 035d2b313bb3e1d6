#include "platform/render/FrameSignature.h"

#include <cstring>
#include <string_view>

#include "platform/engine/Node.h"

namespace vornel {
namespace {

// FNV-1a over the bytes of each value, in the order they are fed.
class Digest {
  public:
    template <typename T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) Byte(b);
    }
    void Add(std::string_view text) {
        Add(text.size());
        for (char c : text) Byte(static_cast<unsigned char>(c));
    }
    std::uint64_t value() const { return h_; }

  private:
    void Byte(unsigned char b) {
        h_ ^= b;
        h_ *= 0x100000001b3ull;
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
