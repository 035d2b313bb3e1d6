#pragma once

// Text for the node renderer: SDL_ttf faces by file and pixel size, the <i>
// markup, word wrap, best fit, and the emoji the main font lacks. A laid-out
// text is drawn once into a texture and kept while it stays the same, so a
// frame only copies pixels; the caches are bounded, so texts that keep
// changing (a counter running up) push out the oldest ones instead of growing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/engine/Parts.h"
#include "platform/render/LruCache.h"
#include "platform/render/SdlHandles.h"

namespace vornel {

class ResourceCatalog;
struct FontFiles;

class TextRenderer {
  public:
    TextRenderer(SDL_Renderer* renderer, const ResourceCatalog& catalog);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // `renderer` may be none for a renderer that only measures (Lines,
    // LinesSize, DrawnFontSize).
    // Draws `text` into `rect` (pixels). `unitPixels` is how many pixels one
    // design unit of font size takes at this node; `outlineOffset` is in
    // pixels. Without `wraps` the lines break only at "\n". With `put`, each
    // of its pictures (a readable texture, blended, at `dst`, to be faded to
    // `alpha`) is handed there first; one it did not take (false) SDL draws.
    using Put = std::function<bool(SDL_Texture* texture, const SDL_Rect& dst, Uint8 alpha)>;
    void Draw(const TextPart& text, const OutlinePart* outline, const IntRect& rect, bool wraps,
              float unitPixels, Vec2 outlineOffset, const Put* put = nullptr);

    // The pixels Draw would touch with the same arguments (the text and its
    // outline's shadow), which may reach outside `rect`; empty when it would
    // draw nothing.
    IntRect Extent(const TextPart& text, const OutlinePart* outline, const IntRect& rect,
                   bool wraps, float unitPixels, Vec2 outlineOffset);

    // Where Draw would put the text's lines with the same arguments (the
    // outline's shadow aside), laid out without drawing: it needs no
    // renderer. Empty when it would draw nothing.
    IntRect Lines(const TextPart& text, const IntRect& rect, bool wraps, float unitPixels);
    // The width of the widest line and the height of all of them, in pixels,
    // at `pixels` per em and wrapped at `wrapWidth` pixels (0: only at "\n");
    // (0, 0) when the font cannot be opened.
    struct Size {
        int width = 0;
        int height = 0;
    };
    Size LinesSize(const TextPart& text, int pixels, int wrapWidth);

    // The font size, in design units, the text is drawn at: its own, or with
    // best fit the largest from min(fontSize, bestFitMaxSize) down to
    // bestFitMinSize whose wrapped lines fit into `rect`.
    int DrawnFontSize(const TextPart& text, const IntRect& rect, bool wraps, float unitPixels);

    // How many texts have been laid out and drawn into textures so far.
    std::size_t renders() const { return renders_; }
    std::size_t cachedTexts() const { return blocks_.size(); }

    // The rendered texts' cache: a byte budget (least recently used out
    // first), the time its uses are stamped with, and the release of those
    // unused since a time. A text larger than the whole budget is drawn
    // without being kept.
    void SetBudget(std::size_t bytes) { blocks_.SetBudget(bytes); }
    void SetTime(std::int64_t now) { blocks_.SetTime(now); }
    void ReleaseUnusedBefore(std::int64_t time) { blocks_.DropUnusedBefore(time); }
    CacheStats Stats(std::string name) const { return blocks_.Stats(std::move(name)); }

  private:
    struct Fonts;
    struct Block {
        sdl::TexturePtr texture;  // none for an empty text
        int width = 0;
        int height = 0;
    };
    struct Layout;

    Fonts* OpenFonts(const FontFiles& files, int pixels);
    Layout LayoutText(const std::string& markup, Fonts& fonts, int wrapWidth, float lineSpacing);
    const Block* GetBlock(const FontFiles& files, const TextPart& text, int pixels, int wrapWidth,
                          Color color, bool silhouette);

    SDL_Renderer* renderer_;
    const ResourceCatalog& catalog_;
    sdl::FontPtr emoji_;
    float emojiHeight_ = 0.0f;
    bool emojiTried_ = false;
    LruCache<std::unique_ptr<Fonts>> fontSets_;
    // Rendered texts: 256 at most, and 64 MiB of pixels at most unless
    // budgeted (SetBudget).
    static constexpr std::size_t kTextCacheBytes = std::size_t{64} << 20;
    LruCache<Block> blocks_;
    Block uncached_;  // the last text too large to keep
    LruCache<int> fittedSizes_;
    std::vector<std::string> failedFonts_;  // reported once each
    std::size_t renders_ = 0;
};

}  // namespace vornel
