#include "platform/render/NodeRenderer.h"
#include "platform/render/FrameSignature.h"

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/Node.h"
#include "platform/log/PlatformLog.h"
#include "platform/render/PictureSource.h"
#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"
#include "platform/render/TextRenderer.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

namespace {

// Frames a part stays unchanged before it counts as still (see StillTree).
constexpr std::int64_t kSettledFrames = 8;
// Sizes waiting for their twins to be made, at most.
constexpr std::size_t kMaxTwins = 256;

// What a button's default feedback multiplies its picture by.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Beyond this many tiles a tiled picture is stretched instead.
constexpr int kMaxTiles = 4096;
// The caches' budgets, in screenfuls of pixels (width x height x 4 bytes: 8
// MiB at 1080 x 1920), and at least a few MiB, for a small window. Each cache
// of pictures has one, and all of them together have kTotalScreens, the
// least recently used entry of any going first: decoded files while the
// first frames are made, made sizes during a win. Together they hold what
// the busiest moment (the x50 win with every effect) draws and the still
// layer shows; what it does not draw goes first.
constexpr double kPictureScreens = 1.5;
constexpr double kAheadScreens = 1.0;
constexpr double kFittedScreens = 2.5;
constexpr double kTintedScreens = 0.75;
constexpr double kTotalScreens = 3.0;
constexpr double kTextScreens = 0.25;
constexpr std::size_t kLeastBudget = std::size_t{2} << 20u;
// Decoding a file again costs about this many times what making a size does.
constexpr std::int64_t kDecodedWeight = 4;
// A size of the moment takes the place only of entries unused this long.
constexpr std::int64_t kMomentTicks = 60;
// How often the entries the still layer shows count as used again.
constexpr std::int64_t kTouchTicks = 30;
// A decoded file is wanted while sizes are made from it (or a size of the
// moment is stretched from it): released a few frames after, not kept for
// the sizes it might be wanted at some day.
constexpr std::int64_t kReleaseDecodedTicks = 120;
// A size asked for again within this many frames is made at that size; one
// asked for within this many frames of the last drawn is made on a spare
// frame, at most this many waiting.
constexpr std::int64_t kFittedAfterFrames = 8;
constexpr std::int64_t kPendingFrames = 30;
// Larger pictures are made on spare frames only.
constexpr long kMadeInAFramePixels = 96 * 1024;
// A frame drawn in less than this also makes one picture ahead of need
// (see Prepare), of at most this many pixels.
constexpr double kPrepareBelowSeconds = 0.001;
constexpr long kMadeAheadInAFramePixels = 160 * 1024;
constexpr std::size_t kMaxPending = 64;
// Pictures made at a drawn size in one frame, at most (warming up aside).
constexpr int kMadePerFrame = 2;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// A colour as a tinted copy holds it (see Tinted).
Uint32 PackedRgba(const Color& c) {
    return Uint32{Byte(c.r)} << 24u | Uint32{Byte(c.g)} << 16u | Uint32{Byte(c.b)} << 8u |
           Byte(c.a);
}

// What of `rects` lies outside `cut`: each rectangle keeps up to four bands,
// above, below, left and right of it.
std::vector<IntRect> Subtract(const std::vector<IntRect>& rects, const IntRect& cut) {
    std::vector<IntRect> out;
    for (const IntRect& r : rects) {
        const IntRect in = r.Intersect(cut);
        if (in.empty()) {
            out.push_back(r);
            continue;
        }
        const IntRect bands[] = {{r.x, r.y, r.w, in.y - r.y},
                                 {r.x, in.y + in.h, r.w, r.y + r.h - (in.y + in.h)},
                                 {r.x, in.y, in.x - r.x, in.h},
                                 {in.x + in.w, in.y, r.x + r.w - (in.x + in.w), in.h}};
        for (const IntRect& b : bands) {
            if (!b.empty()) out.push_back(b);
        }
    }
    return out;
}

int Round(float v) {
    return static_cast<int>(std::lround(v));
}

// Pixels of the target drawn at a time: a band of about 256 KiB stays in a
// core's second-level cache while every part is drawn over it.
constexpr long kBandPixels = 64 * 1024;

// `area` cut into bands of whole rows, each at most kBandPixels.
std::vector<IntRect> Bands(const IntRect& area) {
    std::vector<IntRect> out;
    if (area.empty()) return out;
    const int rows = std::max(1, static_cast<int>(kBandPixels / std::max(area.w, 1)));
    for (int y = area.y; y < area.y + area.h; y += rows) {
        out.push_back({area.x, y, area.w, std::min(rows, area.y + area.h - y)});
    }
    return out;
}

SDL_Rect ToSdl(const IntRect& r) {
    return {r.x, r.y, r.w, r.h};
}

// A texture whose colour is in its pixels already (a tinted copy, a picture
// made for the moment): drawn without modulation, copied when `copy`.
void PrepareUnmodulated(SDL_Texture* texture, bool copy) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// `src` of `texture` at `dst`, mirrored by `flip` (SDL_RendererFlip bits).
// SDL's copy with a flip makes temporary surfaces even for none.
void CopyFlipped(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                 const SDL_Rect& dst, int flip) {
    if (flip == 0) {
        SDL_RenderCopy(renderer, texture, src, &dst);
    } else {
        SDL_RenderCopyEx(renderer, texture, src, &dst, 0.0, nullptr,
                         static_cast<SDL_RendererFlip>(flip));
    }
}

// What a sprite's pixels are cached under: the file, or the pixels' address.
std::string SourceName(const Sprite& sprite) {
    if (!sprite.pixels) return sprite.file;
    return "pixels:" + std::to_string(reinterpret_cast<std::uintptr_t>(sprite.pixels.get()));
}

}  // namespace

// Pixels a cache holds: a surface in memory or a texture of the renderer.
struct NodeRenderer::Held {
    sdl::SurfacePtr surface;
    sdl::TexturePtr texture;
    // Pixels from memory stay alive while cached, so their address names no other.
    std::shared_ptr<const void> keep;
};

// A picture's copy with its colour and alpha in its pixels (see Tinted), in tints_.
struct NodeRenderer::Tint {
    Uint32 rgba = 0xffffffffu;  // what it holds; white and opaque: nothing made
    std::uint64_t made = 0;     // the renderer's textures' generation it was made in
    std::string key;            // its texture's, once made
    std::int64_t since = 0;     // the tick it took this colour
};

// A picture file at the frame's level: what drawing it needs to know. Its
// pixels, decoded (and halved, and made a texture of) when needed, are in
// pixels_ under `key` (and "#half1", "#half2"..., "#texture" after it).
struct NodeRenderer::Source {
    std::string key;
    std::string textureKey;
    std::string file;  // empty: the pixels are `keep`'s
    std::string path;  // its resource path, for messages
    int level = 0;
    int width = 0, height = 0;
    bool opaque = false;
    surface::TileCoverage coverage;
    Tint tint;
    float unitPixels = 1.0f;  // pixels per design unit
    // Pixels from memory stay alive while cached, so their address names no other.
    std::shared_ptr<const PixelImage> keep;
};

struct NodeRenderer::Fitted {
    sdl::TexturePtr texture;
    surface::TileCoverage coverage;
    mutable Tint tint;
    std::shared_ptr<const void> keep;  // as Held's
};

// Where the parts of a picture go within its rectangle on screen.
struct NodeRenderer::Layout {
    DrawMode mode = DrawMode::Simple;  // Sliced without borders and Tiled too small come as Simple
    int left = 0, bottom = 0, right = 0, top = 0;  // sliced: the borders in pixels
    float tileWidth = 0.0f, tileHeight = 0.0f;     // tiled: one picture in pixels
    std::array<int, 4> sx{}, sy{};                 // sliced: the source's cuts, in its pixels
};

// A picture drawn at a size it was not kept at: made on a spare frame while
// it may still be on screen at that size (see WarmUp).
struct NodeRenderer::Pending {
    std::string key;
    Sprite sprite;
    Layout layout;
    IntRect px;
    int level = 0;
    const Node* layerNode = nullptr;  // the part of the still layer it was drawn for
};

// A size a picture was made at, for the pictures of its size and borders.
struct NodeRenderer::Twin {
    Vec2 size;
    std::array<float, 4> border{};
    Layout layout;
    IntRect px;
    int level = 0;
};

NodeRenderer::NodeRenderer(SDL_Renderer* renderer, const ResourceCatalog& catalog,
                           PictureSource* pictures)
    : renderer_(renderer),
      catalog_(catalog),
      pictures_(pictures),
      text_(std::make_unique<TextRenderer>(renderer, catalog)),
      sources_(1024),
      pixels_(1024),
      ahead_(1024),
      fitted_(1024),
      tints_(1024),
      requests_(2048) {}

NodeRenderer::~NodeRenderer() = default;

bool NodeRenderer::WarmUp(const Node& root, const ScreenMapping& mapping) {
    if (layerBehind_ && keepsPixels_ && frameValid_ &&
        ticks_ + 1 - lastDrawTick_ >= kSettledFrames) {
        // Nothing differs from the picture shown, so this draws nothing on
        // it: only the layer takes in what settled.
        Draw(root, mapping);
        return true;
    }
    ++ticks_;                       // a frame went by, with nothing new to draw
    if (frame_ == 0) return false;  // the size of a frame is not known yet
    ReleaseUnused();
    return Prepare(false);
}

bool NodeRenderer::Prepare(bool inDrawnFrame) {
    // In a drawn frame only a twin that costs a little: no picture decoded,
    // none made larger than a reel's glass.
    const auto affordable = [&](const IntRect& px) {
        return !inDrawnFrame || long{px.w} * px.h <= kMadeAheadInAFramePixels;
    };
    const auto source = [&](const Sprite& sprite) -> Source* {
        if (!inDrawnFrame || sprite.pixels) return GetSource(sprite);
        auto* found = sources_.Find(sprite.file + '#' + std::to_string(level_));
        if (found == nullptr) return nullptr;
        const std::string& key = (*found)->key;
        return pixels_.Peek(key) != nullptr || ahead_.Peek(key) != nullptr ? found->get() : nullptr;
    };
    // First what was drawn lately at a size it is not kept at: on screen now,
    // it is drawn from the copy kept the next time it is drawn. (Not in a
    // drawn frame: while things move, that size may be gone the next.)
    while (!inDrawnFrame && !pending_.empty()) {
        const std::shared_ptr<const Pending> p = pending_.front();
        pending_.pop_front();
        const std::int64_t* asked = requests_.Find(p->key);
        if (p->level != level_ || asked == nullptr || *asked < frame_ - kPendingFrames ||
            fitted_.Find(p->key) != nullptr) {
            continue;
        }
        Source* from = GetSource(p->sprite);
        if (from == nullptr) continue;
        const std::size_t before = fitted_.size();
        GetFitted(*from, p->layout, p->px, SourceName(p->sprite), &p->sprite, nullptr, true);
        if (fitted_.size() == before) continue;
        // Shown by the still layer, it stays while the layer shows it, as
        // if the layer had been drawn with it.
        if (p->layerNode != nullptr) layerHolds_[p->layerNode].emplace_back(Cache::Fitted, p->key);
        return true;  // one made: enough for this frame
    }
    if (warmedLevel_ != level_) {
        warmedLevel_ = level_;
        warmed_ = 0;
        ahead_.Clear();
        // The smallest first: as many as the budget holds, the large titles last.
        warmOrder_ = catalog_.AllSprites();
        const auto pixelsOf = [](const SpriteRef& sprite) -> long {
            if (!sprite || sprite->file.empty()) return 0;
            const auto size = ResourceCatalog::PngSize(sprite->file);
            return size ? long{size->first} * size->second : 0;
        };
        std::stable_sort(
            warmOrder_.begin(), warmOrder_.end(),
            [&](const SpriteRef& a, const SpriteRef& b) { return pixelsOf(a) < pixelsOf(b); });
    }
    // Every spare frame asks: once all are ready, without listing them again.
    if (!inDrawnFrame && warmed_ < warmOrder_.size() && ticks_ >= warmAgain_) {
        const std::vector<SpriteRef>& all = warmOrder_;
        while (warmed_ < all.size()) {
            const SpriteRef& sprite = all[warmed_++];
            if (!sprite || sprite->file.empty()) continue;
            const std::string key = sprite->file + '#' + std::to_string(level_);
            if (sources_.Find(key) != nullptr || ahead_.Peek(key) != nullptr) continue;
            // Into a budget of its own, never in place of another: the first
            // time a picture is drawn it is decoded already (but once drawn
            // from, it goes as any other). That budget full, the warm-up is
            // done; without room in the total (the first frames' files are
            // still kept) it waits, and asks again a while later.
            if (const auto size = ResourceCatalog::PngSize(sprite->file)) {
                const std::size_t bytes = static_cast<std::size_t>(size->first >> level_) *
                                          static_cast<std::size_t>(size->second >> level_) * 4;
                if (!ahead_.HasRoomFor(bytes)) {
                    warmed_ = all.size();
                    break;
                }
                if (PictureBytes() + bytes > totalBudget_) {
                    --warmed_;
                    warmAgain_ = ticks_ + kTouchTicks;
                    break;
                }
            }
            std::string error;
            sdl::SurfacePtr pixels = pictures_ != nullptr
                                         ? pictures_->Load(sprite->file, level_, error)
                                         : surface::LoadHalved(sprite->file, level_, error);
            if (!pixels) continue;  // reported when it is drawn
            const std::size_t bytes = static_cast<std::size_t>(pixels->h) * pixels->pitch;
            if (!ahead_.HasRoomFor(bytes) || PictureBytes() + bytes > totalBudget_) continue;
            surface::BleedIntoTransparent(*pixels);
            auto held = std::make_shared<Held>();
            held->surface = std::move(pixels);
            ahead_.Insert(key, std::move(held), bytes);
            ++loads_;
            return true;
        }
    }
    // Then the twins of the pictures made at a drawn size, one a frame: the
    // lit cells and covers are ready when a win lights them.
    if (twins_.empty()) return false;
    const std::vector<SpriteRef> all = catalog_.AllSprites();
    while (!twins_.empty()) {
        const Twin twin = *twins_.front();
        if (twin.level != level_) {
            twins_.pop_front();
            continue;
        }
        if (!affordable(twin.px)) return false;
        for (; twinIndex_ < all.size(); ++twinIndex_) {
            const SpriteRef& sprite = all[twinIndex_];
            if (!sprite || sprite->file.empty() || sprite->size.x != twin.size.x ||
                sprite->size.y != twin.size.y || sprite->border != twin.border) {
                continue;
            }
            Source* from = source(*sprite);
            if (from == nullptr && inDrawnFrame) return false;  // not decoded yet
            if (from == nullptr) continue;
            // Made ahead of need only into room: never in place of a picture drawn.
            const std::size_t bytes = static_cast<std::size_t>(twin.px.w) * twin.px.h * 4;
            if (!fitted_.HasRoomFor(bytes) || PictureBytes() + bytes > totalBudget_) {
                twins_.clear();
                twinIndex_ = 0;
                return false;
            }
            ++twinIndex_;
            const std::size_t before = fitted_.size();
            GetFitted(*from, twin.layout, twin.px, SourceName(*sprite), nullptr, nullptr);
            if (fitted_.size() != before) return true;  // one made: enough for this frame
        }
        twins_.pop_front();
        twinIndex_ = 0;
    }
    return false;
}

NodeRenderer::Budgets NodeRenderer::BudgetsFor(int width, int height) {
    const double screen = static_cast<double>(std::max(width, 0)) * std::max(height, 0) * 4.0;
    const auto of = [&](double screens) {
        return std::max(kLeastBudget, static_cast<std::size_t>(screens * screen));
    };
    return {of(kPictureScreens), of(kAheadScreens), of(kFittedScreens),
            of(kTintedScreens),  of(kTotalScreens), of(kTextScreens)};
}

void NodeRenderer::SetBudgets(const Budgets& budgets) {
    fixedBudgets_ = budgets;
    budgetedFor_ = 0;  // applied at the next frame
}

void NodeRenderer::ApplyBudgets(int width, int height) {
    const std::uint64_t size =
        static_cast<std::uint64_t>(width) << 32u | static_cast<std::uint32_t>(height);
    if (size == budgetedFor_) return;
    budgetedFor_ = size;
    const Budgets sized = BudgetsFor(width, height);
    const auto pick = [](std::size_t fixed, std::size_t byDefault) {
        return fixed != 0 ? fixed : byDefault;
    };
    pixels_.SetBudget(pick(fixedBudgets_.pictures, sized.pictures));
    ahead_.SetBudget(pick(fixedBudgets_.ahead, sized.ahead));
    fitted_.SetBudget(pick(fixedBudgets_.fitted, sized.fitted));
    tints_.SetBudget(pick(fixedBudgets_.tinted, sized.tinted));
    totalBudget_ = pick(fixedBudgets_.total, sized.total);
    text_->SetBudget(pick(fixedBudgets_.texts, sized.texts));
}

void NodeRenderer::HeldByLayer(Cache cache, const std::string& key) {
    if (drawingLayer_ && drawing_ != nullptr) layerHolds_[drawing_].emplace_back(cache, key);
}

void NodeRenderer::ReleaseUnused() {
    sources_.SetTime(ticks_);
    pixels_.SetTime(ticks_);
    ahead_.SetTime(ticks_);
    fitted_.SetTime(ticks_);
    tints_.SetTime(ticks_);
    text_->SetTime(ticks_);
    // Only the least recent entries are looked at: cheap enough every frame.
    // (The source textures a still part is drawn from are held by the layer.)
    if (pixels_.AnyUnusedBefore(ticks_ - kReleaseDecodedTicks)) {
        TouchLayerHolds();
        pixels_.DropUnusedBefore(ticks_ - kReleaseDecodedTicks);
    }
    if (ticks_ - lastRelease_ < kTouchTicks) return;
    lastRelease_ = ticks_;
    TouchLayerHolds();
    const std::int64_t before = ticks_ - kReleaseTicks;
    sources_.DropUnusedBefore(before);
    fitted_.DropUnusedBefore(before);
    tints_.DropUnusedBefore(before);
    text_->ReleaseUnusedBefore(before);
    requests_.DropUnusedBefore(before);
    // A large scratch texture (a screenful, for the cabinet's frame drawn
    // for the moment on the first frames) goes as soon as it is not used.
    const bool large = static_cast<std::size_t>(scratchW_) * scratchH_ * 4 > kLeastBudget;
    if (scratch_ && (scratchUsed_ < before || (large && scratchUsed_ < ticks_ - kTouchTicks))) {
        scratch_.reset();
        scratchW_ = scratchH_ = 0;
    }
}

void NodeRenderer::TouchLayerHolds() {
    if (layerTouched_ == ticks_) return;
    layerTouched_ = ticks_;
    // What the still layer shows is on screen, drawn or not: the pictures
    // its parts were drawn with stay, or the next repair of the layer would
    // make them again.
    std::unordered_set<const Node*> shown;
    if (layerValid_) {
        for (const LayerNode& n : layerNodes_) shown.insert(n.node);
    }
    // While the layer is drawn, the parts going into it count too: their
    // pictures are noted as they are drawn, before the layer holds them.
    if (drawingLayer_) {
        for (const LayerNode& n : stillNodes_) shown.insert(n.node);
    }
    for (auto it = layerHolds_.begin(); it != layerHolds_.end();) {
        if (!shown.contains(it->first)) {
            it = layerHolds_.erase(it);
            continue;
        }
        for (const auto& [cache, key] : it->second) {
            switch (cache) {
                case Cache::Sources:
                    sources_.Find(key);
                    break;
                case Cache::Pixels:
                    pixels_.Find(key);
                    break;
                case Cache::Fitted:
                    fitted_.Find(key);
                    break;
                case Cache::Tints:
                    tints_.Find(key);
                    break;
            }
        }
        ++it;
    }
}

std::size_t NodeRenderer::PictureBytes() const {
    return pixels_.cost() + ahead_.cost() + fitted_.cost() + tints_.cost();
}

template <class Lru>
bool NodeRenderer::Room(Lru& cache, std::size_t bytes, Claim claim) {
    if (cache.HasRoomFor(bytes) && PictureBytes() + bytes <= totalBudget_) return true;
    if (claim == Claim::FreeRoom || !cache.Fits(bytes) || bytes > totalBudget_) return false;
    // What may go: anything this frame has not used, or, for a size of the
    // moment, what has not been used for a while (a twin never drawn, the
    // sizes of a spin that ended), so a pulse takes their place but not
    // that of the pictures around it.
    const std::int64_t keepSince = claim == Claim::Moment ? ticks_ - kMomentTicks : ticks_;
    TouchLayerHolds();
    if (!cache.MakeRoom(bytes, keepSince)) return false;
    // Then across the caches: the least recently used entry of any.
    // Decoding a file again costs several times what making a size of it
    // does, so a decoded file (ahead of need too, since it was decoded)
    // counts as kDecodedWeight times younger than it is, and not at all for a
    // size of the moment (a title's file, wanted again as it swells to fade,
    // outlives the sizes of a spin that ended).
    const std::int64_t never = std::numeric_limits<std::int64_t>::max();
    while (PictureBytes() + bytes > totalBudget_) {
        const auto weighed = [&](std::int64_t used) {
            return claim == Claim::Moment || used == never
                       ? never
                       : ticks_ - (ticks_ - used) / kDecodedWeight;
        };
        const std::int64_t uses[] = {weighed(ahead_.OldestUse()), weighed(pixels_.OldestUse()),
                                     fitted_.OldestUse(), tints_.OldestUse()};
        const auto oldest = std::min_element(std::begin(uses), std::end(uses));
        if (*oldest >= keepSince) return false;
        switch (oldest - std::begin(uses)) {
            case 0:
                ahead_.DropOldest();
                break;
            case 1:
                pixels_.DropOldest();
                break;
            case 2:
                fitted_.DropOldest();
                break;
            default:
                tints_.DropOldest();
                break;
        }
    }
    return true;
}

void NodeRenderer::NoteTotal() {
    totalPeak_ = std::max(totalPeak_, PictureBytes());
}

std::vector<CacheStats> NodeRenderer::Caches() const {
    std::vector<CacheStats> out{pixels_.Stats("decoded"), ahead_.Stats("ahead"),
                                fitted_.Stats("fitted"), tints_.Stats("tinted")};
    // The four together, and how many picture files are known.
    out.push_back({"pictures", sources_.size(), PictureBytes(), totalPeak_, totalBudget_, 0});
    out.push_back(text_->Stats("texts"));
    const std::size_t layer = layer_ ? static_cast<std::size_t>(layerW_) * layerH_ * 4 : 0;
    out.push_back({"layer", layer_ ? 1u : 0u, layer, layerPeak_, 0, 0});
    const std::size_t scratch = scratch_ ? static_cast<std::size_t>(scratchW_) * scratchH_ * 4 : 0;
    out.push_back({"scratch", scratch_ ? 1u : 0u, scratch, scratchPeak_, 0, 0});
    out.push_back({"solids", solids_.size(), 0, 0, 0, 0});
    return out;
}

std::size_t NodeRenderer::textRenders() const {
    return text_->renders();
}
std::size_t NodeRenderer::cachedTexts() const {
    return text_->cachedTexts();
}

void NodeRenderer::ReportOnce(const std::string& what, const std::string& reason) {
    if (reported_.insert(what).second) {
        platform_log::Error("cannot draw the picture " + what + " (" + reason +
                            "): drawn as a plain rectangle");
    }
}

NodeRenderer::Source* NodeRenderer::GetSource(const Sprite& sprite) {
    if (sprite.pixels) return GetPixelSource(sprite);
    if (sprite.file.empty()) {
        ReportOnce(sprite.path, "no file");
        return nullptr;
    }
    const std::string key = sprite.file + '#' + std::to_string(level_);
    if (auto* found = sources_.Find(key)) {
        HeldByLayer(Cache::Sources, key);
        return found->get();
    }
    if (reported_.count(sprite.file) > 0) return nullptr;  // failed before: not every frame again
    return AddSource(key, sprite.file, sprite.path, catalog_.scale(), nullptr);
}

NodeRenderer::Source* NodeRenderer::AddSource(const std::string& key, const std::string& file,
                                              const std::string& path, float filePixelsPerUnit,
                                              std::shared_ptr<const PixelImage> keep) {
    auto source = std::make_shared<Source>();
    source->key = key;
    source->textureKey = key + "#texture";
    source->file = file;
    source->path = path;
    source->level = level_;
    source->keep = std::move(keep);
    source->unitPixels = filePixelsPerUnit / static_cast<float>(1 << level_);
    const std::shared_ptr<Held> pixels = SourcePixels(*source);
    if (!pixels) return nullptr;
    const SDL_Surface& decoded = *pixels->surface;
    source->width = decoded.w;
    source->height = decoded.h;
    source->opaque = surface::IsOpaque(decoded);
    source->coverage = surface::MeasureCoverage(decoded);
    Source* kept = sources_.Insert(key, std::move(source))->get();
    HeldByLayer(Cache::Sources, key);
    return kept;
}

std::shared_ptr<NodeRenderer::Held> NodeRenderer::SourcePixels(const Source& source) {
    if (auto found = FindHeld(pixels_, source.key)) return found;
    if (auto* ready = ahead_.Find(source.key)) {
        // Decoded ahead of need: from now on a decoded file like any other.
        std::shared_ptr<Held> held = std::move(*ready);
        ahead_.Erase(source.key);
        const std::size_t bytes = static_cast<std::size_t>(held->surface->h) * held->surface->pitch;
        return Keep(pixels_, source.key, std::move(held), bytes);
    }
    std::string error;
    sdl::SurfacePtr pixels;
    if (source.keep) {
        pixels = surface::FromPixels(*source.keep);
        for (int i = 0; pixels && i < source.level; ++i) pixels = surface::Halve(*pixels);
    } else {
        pixels = pictures_ != nullptr ? pictures_->Load(source.file, source.level, error)
                                      : surface::LoadHalved(source.file, source.level, error);
    }
    if (!pixels) {
        if (source.keep) {
            ReportOnce(source.path, "bad pixels");
        } else {
            ReportOnce(source.file, error.empty() ? SDL_GetError() : error);
        }
        return nullptr;
    }
    // Interpolation looks at the colour of transparent neighbours too.
    surface::BleedIntoTransparent(*pixels);
    ++loads_;
    auto held = std::make_shared<Held>();
    const std::size_t bytes = static_cast<std::size_t>(pixels->h) * pixels->pitch;
    held->surface = std::move(pixels);
    held->keep = source.keep;
    return Keep(pixels_, source.key, std::move(held), bytes);
}

std::shared_ptr<NodeRenderer::Held> NodeRenderer::Keep(LruCache<std::shared_ptr<Held>>& cache,
                                                       const std::string& key,
                                                       std::shared_ptr<Held> held,
                                                       std::size_t bytes) {
    if (!Room(cache, bytes) || cache.Insert(key, held, bytes) == nullptr) frameHeld_[key] = held;
    NoteTotal();
    return held;
}

std::shared_ptr<NodeRenderer::Held> NodeRenderer::FindHeld(LruCache<std::shared_ptr<Held>>& cache,
                                                           const std::string& key) {
    if (auto* found = cache.Find(key)) return *found;
    const auto it = frameHeld_.find(key);
    return it != frameHeld_.end() ? it->second : nullptr;
}

NodeRenderer::Source* NodeRenderer::GetPixelSource(const Sprite& sprite) {
    // Pixels in memory are known by their address while the sprite keeps them.
    const std::string key = SourceName(sprite) + '#' + std::to_string(level_);
    if (auto* found = sources_.Find(key)) {
        HeldByLayer(Cache::Sources, key);
        return found->get();
    }
    // One pixel of the picture per design unit, like a picture of the game at 1x.
    return AddSource(key, "", sprite.path, 1.0f, sprite.pixels);
}

SDL_Texture* NodeRenderer::SourceTexture(Source& source) {
    HeldByLayer(Cache::Pixels, source.textureKey);
    if (auto found = FindHeld(pixels_, source.textureKey)) return found->texture.get();
    const std::shared_ptr<Held> pixels = SourcePixels(source);
    if (!pixels) return nullptr;
    auto held = std::make_shared<Held>();
    // Readable, so our own kernels draw from its pixels (see Readable).
    held->texture.reset(surface::ReadableTexture(renderer_, *pixels->surface));
    if (!held->texture) return nullptr;
    SDL_SetTextureScaleMode(held->texture.get(), SDL_ScaleModeLinear);
    held->keep = source.keep;
    const std::size_t bytes = static_cast<std::size_t>(source.width) * source.height * 4;
    return Keep(pixels_, source.textureKey, std::move(held), bytes)->texture.get();
}

const NodeRenderer::Canvas* NodeRenderer::Own() {
    if (canvas_.first == nullptr || (drawingLayer_ && !staging_)) return nullptr;
    // What SDL was asked to draw before (the layer's copy, a text) lands first.
    if (!staging_) SDL_RenderFlush(renderer_);
    return &canvas_;
}

bool NodeRenderer::SdlDraws() {
    if (!staging_) return true;
    stagingMissed_ = true;
    return false;
}

bool NodeRenderer::StageLayer(const Node& root, const IntRect& band) {
    stage_.assign(static_cast<std::size_t>(band.w) * band.h, 0xff000000u);  // opaque black
    const Canvas screen = canvas_;
    canvas_ = {stage_.data(), std::ptrdiff_t{band.w} * 4, band.x, band.y};
    staging_ = true;
    stagingMissed_ = false;
    clip_ = band;
    unitIndex_ = 0;
    VisitUnits(root, WorldTransform{}, UnitPass::Layer);
    staging_ = false;
    canvas_ = screen;
    if (stagingMissed_) return false;
    const SDL_Rect r = ToSdl(band);
    return SDL_UpdateTexture(layer_.get(), &r, stage_.data(), band.w * 4) == 0;
}

bool NodeRenderer::Readable(SDL_Texture* texture, blend::ConstPixels& pixels) {
    Uint32 format = 0;
    int access = 0;
    if (texture == nullptr || SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    // Locked only to learn where the pixels are: the software renderer's
    // lock hands out its surface's own, which stay where they are and keep
    // what they hold when it is unlocked.
    void* first = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &first, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    pixels = {static_cast<const std::uint32_t*>(first), pitch};
    return true;
}

void NodeRenderer::Put(const blend::ConstPixels& pixels, const SDL_Rect& src, const SDL_Rect& dst,
                       Way way, blend::Modulation m) {
    // `src` and `dst` are the same size: a picture at its own size.
    const IntRect shown = IntRect{dst.x, dst.y, dst.w, dst.h}.Intersect(clip_);
    if (shown.empty()) return;
    const blend::ConstPixels from{
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const Uint8*>(pixels.first) +
                                               (src.y + shown.y - dst.y) * pixels.pitch) +
            (src.x + shown.x - dst.x),
        pixels.pitch};
    const blend::Pixels into{canvas_.At(shown.x, shown.y), canvas_.pitch};
    if (way == Way::kCopy) {
        blend::Copy(from, into, shown.w, shown.h, m);
    } else if (way == Way::kOver) {
        blend::Over(from, into, shown.w, shown.h, m);
    } else {
        blend::OverAsSdlModulates(from, into, shown.w, shown.h, m);
    }
    stats_.ownPixels += long{shown.w} * shown.h;
}

const NodeRenderer::Fitted* NodeRenderer::GetFitted(const Source& source, const Layout& layout,
                                                    const IntRect& px, const std::string& file,
                                                    const Sprite* sprite, const Color* color,
                                                    bool ahead) {
    // A tiled picture is made as one tile, whatever the size of its rectangle.
    const bool tiled = layout.mode == DrawMode::Tiled;
    const int madeW = tiled ? static_cast<int>(std::ceil(layout.tileWidth)) : px.w;
    const int madeH = tiled ? static_cast<int>(std::ceil(layout.tileHeight)) : px.h;
    std::string key = file;
    for (long v : {long{level_}, static_cast<long>(layout.mode), long{tiled ? 0 : px.w},
                   long{tiled ? 0 : px.h}, long{layout.left}, long{layout.bottom},
                   long{layout.right}, long{layout.top}, std::lround(layout.tileWidth * 64.0f),
                   std::lround(layout.tileHeight * 64.0f)}) {
        key += '#';
        key += std::to_string(v);
    }
    if (auto* found = fitted_.Find(key)) {
        Fitted& f = **found;
        const Uint32 rgba = color != nullptr ? PackedRgba(*color) : 0xffffffffu;
        const bool tintHolds = rgba != 0xffffffffu && !f.tint.key.empty() && f.tint.rgba == rgba &&
                               f.tint.made == texturesGeneration_ && FindHeld(tints_, f.tint.key);
        if (f.texture || tintHolds) {
            // Drawn in one colour for a while (the tinted reel box): its
            // copy in that colour is all it needs to keep.
            if (f.texture && tintHolds && ticks_ - f.tint.since >= kSettledFrames) {
                f.texture.reset();
                fitted_.Insert(key, *found, 0);
            }
            HeldByLayer(Cache::Fitted, key);
            return &f;
        }
        // Only its copy in another colour is left: made again.
        fitted_.Erase(key);
    }

    // Made on the second request at this size within a few frames: in the
    // same frame (many cells of one size), the one before (a picture that
    // stays), or a little earlier (one of two pictures shown by turns, a
    // pulse going back through its sizes). A size that comes and goes (a
    // popup growing, a pulse, a title popping in) is made for the moment
    // while drawing, into the same pixels as a kept one (MakeForNow), so
    // nothing is drawn again once it is kept; one drawn once and left on
    // screen is kept on a spare frame. Made or not, a size costs no more
    // than the budget: sizes of the moment are the first to go.
    const std::int64_t* last = requests_.Find(key);
    const bool again = last != nullptr && *last >= frame_ - kFittedAfterFrames;
    // Drawn the frame before at this size too: a picture that stays, which
    // may take the place of any other, as one still on screen made on a
    // spare frame; a size of the moment only that of pictures unused for a
    // while, a twin made ahead of need only free room.
    const bool stays = sprite != nullptr && last != nullptr && *last == frame_ - 1;
    requests_.Insert(key, frame_);
    // A large picture is made on a spare frame only: it costs a frame more to
    // make (its memory first touched, stretched, measured) than to stretch
    // straight into the canvas a few times.
    const bool wanted =
        ahead || sprite == nullptr || (again && long{madeW} * madeH <= kMadeInAFramePixels);
    // Kept on a spare frame if it is still on screen at this size then (and
    // noted as the still layer's where the layer shows it).
    const auto wait = [&]() -> const Fitted* {
        const Node* layerNode = drawingLayer_ ? drawing_ : nullptr;
        if (sprite != nullptr && !ahead) {
            const auto waiting = std::find_if(
                pending_.begin(), pending_.end(),
                [&](const std::shared_ptr<const Pending>& p) { return p->key == key; });
            if (waiting == pending_.end()) {
                if (pending_.size() >= kMaxPending) pending_.pop_front();
                pending_.push_back(std::make_shared<const Pending>(
                    Pending{key, *sprite, layout, px, level_, layerNode}));
            } else if (layerNode != nullptr && (*waiting)->layerNode != layerNode) {
                Pending noted = **waiting;
                noted.layerNode = layerNode;
                *waiting = std::make_shared<const Pending>(std::move(noted));
            }
        }
        return nullptr;
    };
    // A few a frame: a popup or an effect starting wants many at once, and
    // the rest are made for the moment meanwhile.
    if (!wanted || (!ahead && sprite != nullptr && stats_.made >= kMadePerFrame)) return wait();

    // What it is made from first (decoding it again, or halving it, takes
    // room too), then room for it.
    if (!SourcePixels(source)) return nullptr;
    if (layout.mode == DrawMode::Simple && !Nearest(source, px.w, px.h)) return nullptr;
    // No room without dropping what this frame draws or the layer shows:
    // drawn for the moment, never made in vain.
    const Claim claim = sprite == nullptr ? Claim::FreeRoom
                        : stays || ahead  ? Claim::Drawn
                                          : Claim::Moment;
    if (!Room(fitted_, static_cast<std::size_t>(madeW) * madeH * 4, claim)) return wait();
    // Made straight into the texture's pixels (a software renderer's
    // streaming texture is a surface in memory, locked in place): no second
    // copy of a picture, not even for a moment; and readable by our own
    // kernels (see Readable).
    auto fitted = std::make_shared<Fitted>();
    fitted->texture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, madeW, madeH));
    void* memory = nullptr;
    int pitch = 0;
    if (!fitted->texture || SDL_LockTexture(fitted->texture.get(), nullptr, &memory, &pitch) != 0) {
        return nullptr;
    }
    sdl::SurfacePtr out(SDL_CreateRGBSurfaceWithFormatFrom(memory, madeW, madeH, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888));
    const bool made = out && MakePicture(source, layout, px, *out);
    if (made) fitted->coverage = surface::MeasureCoverage(*out);
    out.reset();
    SDL_UnlockTexture(fitted->texture.get());
    if (!made) return nullptr;
    SDL_SetTextureBlendMode(fitted->texture.get(), SDL_BLENDMODE_BLEND);
    fitted->keep = source.keep;
    ++stats_.made;
    const std::size_t bytes = static_cast<std::size_t>(madeH) * pitch;
    // Pictures of the same size and borders are often shown in its place (a
    // pressed button, a lit cell or cover): they are made at this size too,
    // on spare frames, before they are needed. Not for a tiled picture, whose
    // size and borders say nothing of what is shown in its place.
    if (sprite != nullptr && layout.mode != DrawMode::Tiled && twins_.size() < kMaxTwins) {
        // Once per size: the cells of a reel are many pictures of one size.
        const auto same = [&](const std::shared_ptr<const Twin>& t) {
            return t->size.x == sprite->size.x && t->size.y == sprite->size.y &&
                   t->border == sprite->border && t->px.w == px.w && t->px.h == px.h &&
                   t->level == level_ && t->layout.mode == layout.mode;
        };
        if (std::none_of(twins_.begin(), twins_.end(), same)) {
            twins_.push_back(std::make_shared<const Twin>(
                Twin{sprite->size, sprite->border, layout, px, level_}));
        }
    }
    const Fitted* kept = fitted.get();
    if (fitted_.Insert(key, fitted, bytes) == nullptr) {
        frameHold_.push_back(std::move(fitted));
        wait();
    } else {
        HeldByLayer(Cache::Fitted, key);
    }
    NoteTotal();
    return kept;
}

bool NodeRenderer::MakePicture(const Source& source, const Layout& layout, const IntRect& px,
                               SDL_Surface& out) {
    if (layout.mode == DrawMode::Simple) {
        // As a picture at a size of the moment is stretched, so both look the same.
        const std::shared_ptr<Held> nearest = Nearest(source, px.w, px.h);
        if (!nearest) return false;
        const SDL_Surface& from = *nearest->surface;
        if (from.w == px.w && from.h == px.h) {
            surface::Copy(out, from, 0, 0);
            return true;
        }
        return surface::StretchLinear(from, out);
    }
    const std::shared_ptr<Held> pixels = SourcePixels(source);
    if (!pixels) return false;
    const SDL_Surface& src = *pixels->surface;
    SDL_FillRect(&out, nullptr, 0);
    if (layout.mode == DrawMode::Sliced) {
        const std::array<int, 4> dx{0, layout.left, px.w - layout.right, px.w};
        const std::array<int, 4> dy{0, layout.top, px.h - layout.bottom, px.h};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const SDL_Rect from{layout.sx[i], layout.sy[j], layout.sx[i + 1] - layout.sx[i],
                                    layout.sy[j + 1] - layout.sy[j]};
                const int w = dx[i + 1] - dx[i], h = dy[j + 1] - dy[j];
                if (from.w <= 0 || from.h <= 0 || w <= 0 || h <= 0) continue;
                // Each part scaled on its own, so no part bleeds into the next.
                const sdl::SurfacePtr part = surface::Crop(src, from);
                if (part) surface::ResizeInto(out, {dx[i], dy[j], w, h}, *part);
            }
        }
        return true;
    }
    // Tiled: its one tile, the size of `out` (see DrawTileCopies).
    return surface::ResizeInto(out, {0, 0, out.w, out.h}, src);
}

void NodeRenderer::Count(const SDL_Rect& dst, bool copied) {
    const IntRect shown = IntRect{dst.x, dst.y, dst.w, dst.h}.Intersect(clip_);
    (copied ? stats_.copiedPixels : stats_.blendedPixels) += long{shown.w} * shown.h;
}

void NodeRenderer::Blacken(const IntRect& area) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    const SDL_Rect r = ToSdl(area);
    SDL_RenderFillRect(renderer_, &r);
}

void NodeRenderer::SetClip(const IntRect& clip) {
    const SDL_Rect r = ToSdl(clip);
    SDL_RenderSetClipRect(renderer_, &r);
}

void NodeRenderer::Draw(const Node& root, const ScreenMapping& mapping) {
    const Uint64 started = SDL_GetPerformanceCounter();
    mapping_ = mapping;
    ++frame_;
    ++ticks_;
    stats_ = {};
    provisional_ = false;
    // Halve the files until at most two of their pixels fall on one screen pixel.
    const float density = catalog_.scale() / mapping.pixelsPerUnit;
    level_ = density >= 2.0f
                 ? std::clamp(static_cast<int>(std::floor(std::log2(density) + 1e-3f)), 0, 6)
                 : 0;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    clip_ = mapping.content.Intersect({0, 0, w, h});
    frameHold_.clear();
    frameHeld_.clear();
    ApplyBudgets(w, h);
    ReleaseUnused();
    canvas_ = {};
    if (drawInto_ && SDL_GetRenderTarget(renderer_) == nullptr) {
        // 32-bit pixels with red, green and blue where ARGB8888 has them (a
        // window's XRGB8888 too), the size SDL draws at.
        const SDL_Surface* target = drawInto_();
        if (target != nullptr && target->w == w && target->h == h && !SDL_MUSTLOCK(target) &&
            target->format->BytesPerPixel == 4 && target->format->Rmask == 0x00ff0000u &&
            target->format->Gmask == 0x0000ff00u && target->format->Bmask == 0x000000ffu) {
            canvas_ = {static_cast<std::uint32_t*>(target->pixels), target->pitch};
        }
    }

    // Only a frame drawn the same way onto the same picture can be drawn
    // where it changed; anything else is drawn whole over black.
    std::uint32_t ppu = 0;
    std::memcpy(&ppu, &mapping.pixelsPerUnit, sizeof ppu);
    std::uint64_t key = FrameSignature::Combine(static_cast<std::uint64_t>(w) << 32u | h,
                                                static_cast<std::uint64_t>(ppu) << 8u | level_);
    key = FrameSignature::Combine(
        key, static_cast<std::uint64_t>(static_cast<std::uint32_t>(clip_.x)) << 32u |
                 static_cast<std::uint32_t>(clip_.y));
    key = FrameSignature::Combine(
        key, static_cast<std::uint64_t>(static_cast<std::uint32_t>(clip_.w)) << 32u |
                 static_cast<std::uint32_t>(clip_.h));
    const bool partial = layered_ && keepsPixels_ && frameValid_ && key == frameKey_;
    drawnWhole_ = !partial;
    drawnAreas_.clear();
    if (key != frameKey_) {
        // What each part covers was measured in the old pixels: all is new.
        digests_.clear();
        layerValid_ = false;
    }
    frameKey_ = key;
    frameValid_ = keepsPixels_ && layered_;
    if (!partial) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        stats_.redrawnPixels = long{w} * h;
    }
    if (clip_.empty()) return;

    if (layered_) {
        DrawLayered(root, w, h, partial);
    } else {
        SetClip(clip_);
        DrawNode(root, WorldTransform{});
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    lastDrawTick_ = ticks_;
    layerBehind_ = layered_ && Settling();
    // Time left in a quick frame (the reels spinning) makes a picture the
    // next moments may want (a win's lit cells and covers) before they do.
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - started) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    if (layered_ && seconds < kPrepareBelowSeconds) Prepare(true);
}

// ---- The still layer ----
//
// The frame is cut into units in drawing order: a subtree unchanged for
// kSettledFrames is one unit; any other node is a unit of its own drawing,
// followed by the units of its children (a node with a mask stays one unit
// with everything under it, so no unit starts inside a clip). Each unit knows
// the pixels it may touch (its pictures, its texts as laid out, outlines
// included, within its masks). A still unit goes into the layer unless a unit
// outside the layer drawn before it may touch the same pixels; the others
// are drawn over the layer every frame, in their order. So every pixel gets
// the units that touch it in drawing order, and drawing over black into the
// texture and copying it without blending gives the pixels a direct drawing
// would.

std::uint64_t NodeRenderer::DigestTree(const Node& node, const WorldTransform& parent,
                                       std::vector<std::shared_ptr<const void>>& keep,
                                       const IntRect& clip) {
    if (!node.active || node.destroyed()) return 0;
    const WorldTransform t = parent.Child(node);
    std::uint64_t own = FrameSignature::OwnDigest(node, keep);
    // Where it lands counts: a parent that moved moves its still children too.
    std::uint64_t place = 0;
    std::memcpy(&place, &t.position, sizeof(float) * 2);
    own = FrameSignature::Combine(own, place);
    std::uint32_t sx = 0, sy = 0;
    std::memcpy(&sx, &t.scale.x, sizeof sx);
    std::memcpy(&sy, &t.scale.y, sizeof sy);
    own = FrameSignature::Combine(own, (std::uint64_t{sx} << 32u) | sy);
    // Where it draws: measured again only when it changed (a text's takes a
    // layout), and only what its masks let show (a reel's strip reaches far
    // past its window).
    const auto before = lastDigests_.find(&node);
    const bool sameOwn = before != lastDigests_.end() && before->second.own == own;
    const IntRect pixels = sameOwn ? before->second.ownPixels : OwnPixels(node, t);
    const IntRect shown = pixels.Intersect(clip);
    const Node* after = lastDigested_;
    lastDigested_ = &node;
    // Its pixels differ where it was and where it is when its drawing
    // changed, when its masks show another part of it, or when it is drawn
    // after another node than before (so over others, or under them).
    if (collectDamage_ &&
        (!sameOwn || before->second.shownOwn != shown || before->second.after != after)) {
        if (before != lastDigests_.end()) damage_.Add(before->second.shownOwn);
        damage_.Add(shown);
    }
    const IntRect inner = node.mask ? clip.Intersect(mapping_.ToPixelRect(t.Rect(node))) : clip;
    std::uint64_t tree = own;
    IntRect shownTree = shown;
    for (const auto& child : node.children()) {
        tree = FrameSignature::Combine(tree, DigestTree(*child, t, keep, inner));
        if (const auto it = digests_.find(child.get()); it != digests_.end()) {
            shownTree = shownTree.Union(it->second.shownTree);
        }
    }
    const bool sameTree = before != lastDigests_.end() && before->second.tree == tree;
    digests_[&node] = {own,
                       tree,
                       pixels,
                       shown,
                       shownTree,
                       sameOwn ? before->second.ownChanged : ticks_,
                       sameTree ? before->second.treeChanged : ticks_,
                       after};
    return tree;
}

IntRect NodeRenderer::OwnPixels(const Node& node, const WorldTransform& t) {
    const IntRect px = mapping_.ToPixelRect(t.Rect(node));
    IntRect pixels;
    const bool hiddenMask = node.mask && !node.mask->showGraphic;
    if (node.image && !hiddenMask) {
        pixels = px;
        if (node.outline && !node.text) {
            const Vec2 offset = OutlineOffset(node, t);
            pixels = pixels.Union(
                {px.x + static_cast<int>(offset.x), px.y + static_cast<int>(offset.y), px.w, px.h});
        }
    }
    if (node.text) {
        const float uy = mapping_.pixelsPerUnit * std::abs(t.scale.y);
        pixels = pixels.Union(text_->Extent(*node.text, node.outline ? &*node.outline : nullptr, px,
                                            node.size.x > 0.0f && node.text->wrap, uy,
                                            OutlineOffset(node, t)));
    }
    return pixels;
}

// Still: unchanged for kSettledFrames. A part that changes every few frames
// (a counter counting up, a pulse) stays out of the layer meanwhile, instead
// of going in and out of it, which would draw the layer anew each time.
bool NodeRenderer::StillTree(const Node& node) const {
    const auto now = digests_.find(&node);
    return now != digests_.end() && ticks_ - now->second.treeChanged >= kSettledFrames;
}

bool NodeRenderer::StillOwn(const Node& node) const {
    const auto now = digests_.find(&node);
    return now != digests_.end() && ticks_ - now->second.ownChanged >= kSettledFrames;
}

void NodeRenderer::VisitUnits(const Node& node, const WorldTransform& parent, UnitPass pass) {
    if (!node.active || node.destroyed()) return;
    const bool wholeTree = StillTree(node) || node.mask.has_value();
    const bool still = wholeTree ? StillTree(node) : StillOwn(node);
    const std::size_t index = unitIndex_++;
    if (pass == UnitPass::Count) {
        // A still unit goes into the layer unless something drawn before it
        // that is not in the layer may cover the same pixels: drawn later, it
        // would then come out on top.
        const Digests& d = digests_[&node];
        const IntRect pixels = wholeTree ? d.shownTree : d.shownOwn;
        const bool layered = still && !pixels.Overlaps(moving_);
        inLayer_.push_back(layered);
        if (!layered) {
            restUnits_.push_back(&node);
            moving_ = moving_.Union(pixels);
        } else {
            ++stillUnits_;
            AddStillNodes(node, wholeTree);
        }
    } else {
        // Each pass draws its own units; the units under one outside the
        // layer may be in it, so both passes go through the whole tree.
        const bool inLayer = index < inLayer_.size() && inLayer_[index];
        if (inLayer == (pass == UnitPass::Layer) && Touches(node, wholeTree)) {
            if (wholeTree) {
                DrawNode(node, parent);
            } else {
                DrawOwn(node, parent.Child(node));
            }
        }
    }
    if (wholeTree) return;
    const WorldTransform t = parent.Child(node);
    for (const auto& child : node.children()) VisitUnits(*child, t, pass);
}

void NodeRenderer::AddStillNodes(const Node& node, bool tree) {
    if (!node.active || node.destroyed()) return;
    const auto it = digests_.find(&node);
    if (it == digests_.end()) return;
    stillNodes_.push_back({&node, it->second.own, it->second.shownOwn});
    if (!tree) return;
    for (const auto& child : node.children()) AddStillNodes(*child, true);
}

bool NodeRenderer::LayerRepairs(DamageRegion& repairs) {
    const std::vector<IntRect> pending = std::move(layerPending_);
    layerPending_.clear();
    if (!layerValid_) return false;
    // The same rules as for the frame: a node that is new to the layer,
    // changed, gone from it, or drawn after another node than before differs
    // where it was and where it is.
    struct Held {
        std::size_t index;
        bool matched;
    };
    std::unordered_map<const Node*, Held> held;
    held.reserve(layerNodes_.size());
    for (std::size_t i = 0; i < layerNodes_.size(); ++i) held[layerNodes_[i].node] = {i, false};
    for (std::size_t i = 0; i < stillNodes_.size(); ++i) {
        const LayerNode& n = stillNodes_[i];
        const auto it = held.find(n.node);
        if (it == held.end()) {
            repairs.Add(n.pixels);
            continue;
        }
        it->second.matched = true;
        const std::size_t j = it->second.index;
        const LayerNode& old = layerNodes_[j];
        const Node* before = i == 0 ? nullptr : stillNodes_[i - 1].node;
        const Node* oldBefore = j == 0 ? nullptr : layerNodes_[j - 1].node;
        if (old.digest != n.digest || old.pixels != n.pixels || before != oldBefore) {
            repairs.Add(old.pixels);
            repairs.Add(n.pixels);
        }
    }
    for (const auto& [node, h] : held) {
        if (!h.matched) repairs.Add(layerNodes_[h.index].pixels);
    }
    for (const IntRect& r : pending) repairs.Add(r);
    return true;
}

bool NodeRenderer::Touches(const Node& node, bool tree) const {
    if (!culling_) return true;
    const auto it = digests_.find(&node);
    if (it == digests_.end()) return true;
    return (tree ? it->second.shownTree : it->second.shownOwn).Overlaps(clip_);
}

void NodeRenderer::DrawLayered(const Node& root, int w, int h, bool partial) {
    lastDigests_.swap(digests_);
    digests_.clear();
    keepNext_.clear();
    damage_.Clear();
    collectDamage_ = partial;
    lastDigested_ = nullptr;
    DigestTree(root, WorldTransform{}, keepNext_, clip_);
    collectDamage_ = false;
    if (partial) {
        // Gone (removed, hidden, destroyed): its pixels show what is under it now.
        for (const auto& [node, d] : lastDigests_) {
            if (!digests_.contains(node)) damage_.Add(d.shownOwn);
        }
        for (const IntRect& r : pendingDamage_) damage_.Add(r);
    }
    pendingDamage_.clear();

    std::erase_if(solids_, [&](const auto& s) { return !digests_.contains(s.first); });

    unitIndex_ = 0;
    stillUnits_ = 0;
    inLayer_.clear();
    restUnits_.clear();
    moving_ = {};
    stillNodes_.clear();
    VisitUnits(root, WorldTransform{}, UnitPass::Count);

    // Where this frame draws: where it differs from the last one, or all of it.
    std::vector<IntRect> areas;
    if (partial) {
        for (const IntRect& r : damage_.rects()) {
            const IntRect inside = r.Intersect(clip_);
            if (!inside.empty()) areas.push_back(inside);
        }
        stats_.damageRects = static_cast<int>(areas.size());
        for (const IntRect& r : areas) stats_.redrawnPixels += long{r.w} * r.h;
        drawnAreas_ = areas;
    } else {
        areas.push_back(clip_);
    }
    const IntRect content = clip_;
    culling_ = true;

    if (stillUnits_ == 0) {
        // Nothing stays: no layer, everything drawn directly.
        for (const IntRect& area : areas) {
            clip_ = area;
            SetClip(clip_);
            if (partial) Blacken(area);
            DrawNode(root, WorldTransform{});
        }
        clip_ = content;
        culling_ = false;
        keep_.swap(keepNext_);
        return;
    }
    if (!layer_ || layerW_ != w || layerH_ != h) {
        layer_ = {
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h),
            SDL_DestroyTexture};
        layerW_ = w;
        layerH_ = h;
        layerValid_ = false;
        layerPeak_ = std::max(layerPeak_, static_cast<std::size_t>(w) * h * 4);
        if (!layer_) {
            // No target textures here: every node drawn, every frame.
            layered_ = false;
            frameValid_ = false;
            drawnWhole_ = true;
            clip_ = content;
            culling_ = false;
            SetClip(clip_);
            DrawNode(root, WorldTransform{});
            return;
        }
        SDL_SetTextureBlendMode(layer_.get(), SDL_BLENDMODE_NONE);
    }
    // The layer is brought to the units it should hold where it differs
    // from them: a part leaving it (it started to move) or joining it (it
    // settled) costs the pixels it covers, not the whole layer.
    DamageRegion repairs;
    const bool whole = !LayerRepairs(repairs);
    if (whole || !repairs.empty()) {
        std::vector<IntRect> fix;
        if (whole) {
            fix.push_back(content);
        } else {
            for (const IntRect& r : repairs.rects()) {
                if (const IntRect inside = r.Intersect(content); !inside.empty()) {
                    fix.push_back(inside);
                }
            }
        }
        drawingLayer_ = true;
        // By our own kernels where there is a canvas, a band at a time (the
        // band stays in the cache while every part is drawn into it); the
        // bands that need SDL, and everything without a canvas, by SDL.
        std::vector<IntRect> bySdl;
        for (const IntRect& area : fix) {
            for (const IntRect& band : Bands(area)) {
                if (canvas_.first == nullptr || !StageLayer(root, band)) bySdl.push_back(band);
                stats_.layerPixels += long{band.w} * band.h;
            }
        }
        if (!bySdl.empty()) {
            SDL_Texture* screen = SDL_GetRenderTarget(renderer_);
            SDL_SetRenderTarget(renderer_, layer_.get());
            for (const IntRect& area : bySdl) {
                clip_ = area;
                SetClip(clip_);
                Blacken(area);
                unitIndex_ = 0;
                VisitUnits(root, WorldTransform{}, UnitPass::Layer);
            }
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderTarget(renderer_, screen);
        }
        drawingLayer_ = false;
        clip_ = content;
        ++stats_.layerDraws;
        stats_.layerBySdl += static_cast<int>(bySdl.size());
    }
    layerNodes_.swap(stillNodes_);
    layerValid_ = true;
    // The layer is not copied where a part drawn over it hides it: the solid
    // block of a picture drawn as it was when its block was noted (the reel
    // panels under the spinning cells).
    std::vector<IntRect> hidden;
    for (const Node* n : restUnits_) {
        const auto s = solids_.find(n);
        if (s == solids_.end()) continue;
        const Digests& d = digests_[n];
        if (d.own != s->second.own || d.ownPixels != s->second.pixels) continue;
        if (const IntRect b = s->second.block.Intersect(d.shownOwn); !b.empty()) {
            hidden.push_back(b);
        }
    }
    for (const IntRect& area : areas) {
        clip_ = area;
        SDL_RenderSetClipRect(renderer_, nullptr);
        std::vector<IntRect> pieces{area};
        for (const IntRect& h : hidden) pieces = Subtract(pieces, h);
        for (const IntRect& piece : pieces) {
            const SDL_Rect r = ToSdl(piece);
            SDL_RenderCopy(renderer_, layer_.get(), &r, &r);
            stats_.layerCopied += long{piece.w} * piece.h;
        }
        SetClip(clip_);
        unitIndex_ = 0;
        VisitUnits(root, WorldTransform{}, UnitPass::Rest);
    }
    clip_ = content;
    culling_ = false;
    stats_.stillUnits = static_cast<int>(stillUnits_);
    keep_.swap(keepNext_);
}

bool NodeRenderer::Settling() const {
    for (const auto& [node, d] : digests_) {
        if (ticks_ - d.ownChanged < kSettledFrames) return true;
    }
    return false;
}

IntRect NodeRenderer::DrawOwn(const Node& node, const WorldTransform& t) {
    const IntRect px = mapping_.ToPixelRect(t.Rect(node));
    if (!Touches(node, false)) return px;
    const bool before = provisional_;
    provisional_ = false;
    if (drawingLayer_) {
        // What it is drawn with now, for the layer to hold (ReleaseUnused).
        drawing_ = &node;
        if (const auto held = layerHolds_.find(&node); held != layerHolds_.end())
            held->second.clear();
    }

    const bool hiddenMask = node.mask && !node.mask->showGraphic;
    if (node.image && !hiddenMask && !px.Intersect(clip_).empty()) {
        if (node.outline && !node.text) {
            // An outlined picture: its silhouette in the outline's colour first,
            // moved by the outline's distance (at least a pixel).
            const Vec2 offset = OutlineOffset(node, t);
            IntRect shadow = px;
            shadow.x += static_cast<int>(offset.x);
            shadow.y += static_cast<int>(offset.y);
            DrawImage(node, t, shadow, &node.outline->color);
        }
        DrawImage(node, t, px);
    }
    // Not culled by its rectangle: a text may overflow it, or have no size at all.
    if (node.text) {
        ++stats_.texts;
        DrawText(node, t, px);
    }

    drawing_ = nullptr;
    if (provisional_ && culling_) {
        // Drawn from a fitted copy next frame, which may differ by rounding.
        const auto it = digests_.find(&node);
        const IntRect drawn = (it != digests_.end() ? it->second.shownOwn : px).Intersect(clip_);
        if (keepsPixels_) pendingDamage_.push_back(drawn);
        if (drawingLayer_) layerPending_.push_back(drawn);
    }
    provisional_ = provisional_ || before;
    return px;
}

void NodeRenderer::DrawNode(const Node& node, const WorldTransform& parent) {
    if (!node.active || node.destroyed() || !Touches(node, true)) return;
    const WorldTransform t = parent.Child(node);
    const IntRect px = DrawOwn(node, t);
    const IntRect outer = clip_;
    if (node.mask) {
        clip_ = clip_.Intersect(px);
        if (clip_.empty()) {
            clip_ = outer;
            return;
        }
        SetClip(clip_);
    }
    for (const auto& child : node.children()) DrawNode(*child, t);
    if (node.mask) {
        clip_ = outer;
        SetClip(clip_);
    }
}

void NodeRenderer::DrawImage(const Node& node, const WorldTransform& t, const IntRect& px,
                             const Color* silhouette) {
    const ImagePart& image = *node.image;
    Color color = silhouette != nullptr ? *silhouette : image.color;
    const Sprite* sprite = image.sprite.get();
    if (node.button) {
        const ButtonPart& b = *node.button;
        if (b.transition == ButtonTransition::SpriteSwap) {
            if (!b.interactable && b.disabledSprite) {
                sprite = b.disabledSprite.get();
            } else if (b.interactable && b.pressed && b.pressedSprite) {
                sprite = b.pressedSprite.get();
            }
        } else if (!b.interactable) {
            color = Multiply(color, kDisabledTint);
        } else if (b.pressed) {
            color = Multiply(color, kPressedTint);
        }
    }
    // Noted again below if it still covers a solid block.
    if (silhouette == nullptr && !solids_.empty()) solids_.erase(&node);
    if (color.a <= 0.0f || px.empty()) return;

    Source* source = sprite != nullptr ? GetSource(*sprite) : nullptr;
    if (source == nullptr) {
        if (!SdlDraws()) return;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b),
                               Byte(color.a));
        const SDL_Rect r = ToSdl(px);
        SDL_RenderFillRect(renderer_, &r);
        ++stats_.rectangles;
        Count(r, false);
        return;
    }

    const float ux = mapping_.pixelsPerUnit * std::abs(t.scale.x);
    const float uy = mapping_.pixelsPerUnit * std::abs(t.scale.y);
    const struct {
        int w, h;
    } pixels{source->width, source->height};  // the picture file's, at this level
    Layout layout;
    const auto& border = sprite->border;
    if (image.drawMode == DrawMode::Sliced &&
        (border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0)) {
        // Corners keep their size; edges stretch one way, the centre both.
        // Borders wider than the rectangle shrink together, as far as needed.
        layout.mode = DrawMode::Sliced;
        float l = border[0] * ux, b = border[1] * uy, r = border[2] * ux, tp = border[3] * uy;
        if (l + r > static_cast<float>(px.w)) {
            const float f = static_cast<float>(px.w) / (l + r);
            l *= f;
            r *= f;
        }
        if (b + tp > static_cast<float>(px.h)) {
            const float f = static_cast<float>(px.h) / (b + tp);
            b *= f;
            tp *= f;
        }
        layout.left = Round(l);
        layout.right = std::min(Round(r), px.w - layout.left);
        layout.top = Round(tp);
        layout.bottom = std::min(Round(b), px.h - layout.top);
        const float u = source->unitPixels;
        const int tw = pixels.w, th = pixels.h;
        const int sl = std::min(Round(border[0] * u), tw), st = std::min(Round(border[3] * u), th);
        layout.sx = {0, sl, std::max(tw - Round(border[2] * u), sl), tw};
        layout.sy = {0, st, std::max(th - Round(border[1] * u), st), th};
    } else if (image.drawMode == DrawMode::Tiled) {
        layout.tileWidth = sprite->size.x * ux;
        layout.tileHeight = sprite->size.y * uy;
        const bool fits = layout.tileWidth >= 1.0f && layout.tileHeight >= 1.0f &&
                          std::ceil(static_cast<float>(px.w) / layout.tileWidth) *
                                  std::ceil(static_cast<float>(px.h) / layout.tileHeight) <=
                              kMaxTiles;
        layout.mode = fits ? DrawMode::Tiled : DrawMode::Simple;
    }

    const int flip =
        (t.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (t.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
    // At its own size, or made at the drawn size: copied pixel for pixel.
    SDL_Texture* texture = nullptr;
    const surface::TileCoverage* coverage = nullptr;
    Tint* tint = nullptr;
    bool tintedOnly = false;  // the colour is in the texture's pixels already
    if (layout.mode == DrawMode::Simple && px.w == pixels.w && px.h == pixels.h) {
        texture = SourceTexture(*source);
        coverage = &source->coverage;
        tint = &source->tint;
    } else if (const Fitted* fitted = GetFitted(*source, layout, px, SourceName(*sprite), sprite,
                                                flip == 0 ? &color : nullptr)) {
        texture = fitted->texture.get();
        coverage = &fitted->coverage;
        tint = &fitted->tint;
        // Only its copy in this colour is kept (see GetFitted): drawn from that.
        if (texture == nullptr) {
            texture = FindHeld(tints_, tint->key)->texture.get();
            tintedOnly = true;
        }
    }
    ++stats_.pictures;
    const Uint8 alpha = Byte(color.a);
    const bool plain = alpha == 255 && color.r >= 1.0f && color.g >= 1.0f && color.b >= 1.0f;
    const auto prepare = [&](SDL_Texture* tex, bool copy) {
        SDL_SetTextureColorMod(tex, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(tex, Byte(color.a));
        // Opaque pixels at full alpha are copied, not blended: much cheaper.
        SDL_SetTextureBlendMode(tex,
                                copy && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    };
    const blend::Modulation modulation =
        tintedOnly ? blend::Modulation{}
                   : blend::Modulation{Byte(color.r), Byte(color.g), Byte(color.b), alpha};
    blend::ConstPixels pixelsHere;
    if (texture != nullptr) {
        const SDL_Rect dst = ToSdl(px);
        // A tiled picture's fitted copy is its one tile (DrawTileCopies).
        const bool tiled = layout.mode == DrawMode::Tiled;
        if (flip != 0) {
            if (!SdlDraws()) return;
            if (tiled) {
                prepare(texture, source->opaque);
                Count(dst, source->opaque && alpha == 255);
                DrawTileCopies(texture, nullptr, nullptr, {}, layout, px, flip, false);
                return;
            }
            if (!SdlDraws()) return;
            // From the tinted copy, as a picture of a size of the moment is
            // drawn flipped (SDL blends one it modulates otherwise).
            SDL_Texture* drawn = plain ? texture : Tinted(*tint, texture, px.w, px.h, color);
            if (drawn != nullptr) {
                PrepareUnmodulated(drawn, source->opaque && alpha == 255);
                Count(dst, source->opaque && alpha == 255);
                CopyFlipped(renderer_, drawn, nullptr, dst, flip);
            }
            return;
        }
        if (Own() != nullptr && Readable(texture, pixelsHere)) {
            // Into the canvas by our own kernels, the colour applied on the
            // way: the pixels the tinted copy would give, without making it.
            if (tiled) {
                DrawTileCopies(texture, coverage, &pixelsHere, modulation, layout, px, 0,
                               alpha == 255);
                if (silhouette == nullptr && source->opaque && alpha == 255) NoteSolid(node, px);
                return;
            }
            if (source->opaque && alpha == 255) {
                Put(pixelsHere, {0, 0, px.w, px.h}, dst, Way::kCopy, modulation);
                Count(dst, true);
                if (silhouette == nullptr) NoteSolid(node, px);
                return;
            }
            DrawTiles(texture, &pixelsHere, modulation, *coverage, px, alpha == 255);
            if (silhouette == nullptr && alpha == 255) {
                const IntRect& solid = coverage->solid;
                NoteSolid(node, {px.x + solid.x, px.y + solid.y, solid.w, solid.h});
            }
            return;
        }
        if (!SdlDraws()) return;
        if (!plain) {
            // Tinted or fading: drawn from a copy with the colour in its pixels.
            int w = px.w, h = px.h;
            if (tiled) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            if (SDL_Texture* tinted = Tinted(*tint, texture, w, h, color)) {
                texture = tinted;
                color = {1, 1, 1, 1};
            }
        }
        prepare(texture, false);
        if (source->opaque && alpha == 255) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            if (tiled) {
                DrawTileCopies(texture, nullptr, nullptr, {}, layout, px, 0, false);
            } else {
                SDL_RenderCopy(renderer_, texture, nullptr, &dst);
            }
            Count(dst, true);
            if (silhouette == nullptr) NoteSolid(node, px);
            return;
        }
        if (tiled) {
            DrawTileCopies(texture, coverage, nullptr, {}, layout, px, 0, alpha == 255);
            return;
        }
        DrawTiles(texture, nullptr, {}, *coverage, px, alpha == 255);
        if (silhouette == nullptr && alpha == 255) {
            const IntRect& solid = coverage->solid;
            NoteSolid(node, {px.x + solid.x, px.y + solid.y, solid.w, solid.h});
        }
        return;
    }
    ++stats_.scaled;
    Count(ToSdl(px), source->opaque && alpha == 255);
    // A picture at a size of the moment (a pulse, a pop, a popup growing):
    // a simple one stretched straight into the canvas; else made as it
    // would be made to keep, into the scratch texture, and drawn from there
    // (SDL's own scaled copy with blending makes, clears and frees two
    // temporary surfaces every time). Either way the pixels a made copy
    // gives, so nothing need be drawn again once one is made.
    const bool copy = source->opaque && alpha == 255;
    if (layout.mode == DrawMode::Tiled) {
        // Its one tile made for the moment, copied as a kept one is.
        const IntRect tileSize{0, 0, static_cast<int>(std::ceil(layout.tileWidth)),
                               static_cast<int>(std::ceil(layout.tileHeight))};
        if (SDL_Texture* tile = MakeForNow(*source, layout, tileSize, color)) {
            if (!SdlDraws()) return;
            PrepareUnmodulated(tile, copy);
            DrawTileCopies(tile, nullptr, nullptr, {}, layout, px, flip, false);
            return;
        }
    }
    const Canvas* own = flip == 0 ? Own() : nullptr;
    if (own != nullptr && layout.mode == DrawMode::Simple &&
        DrawStretched(*source, px, copy, modulation)) {
        return;
    }
    if (SDL_Texture* made = MakeForNow(*source, layout, px, own ? Color{1, 1, 1, 1} : color)) {
        const SDL_Rect from{0, 0, px.w, px.h};
        const SDL_Rect dst = ToSdl(px);
        if (own != nullptr && Readable(made, pixelsHere)) {
            Put(pixelsHere, from, dst, copy ? Way::kCopy : Way::kOver, modulation);
            return;
        }
        if (own != nullptr) made = MakeForNow(*source, layout, px, color);
        if (!SdlDraws()) return;
        if (made != nullptr) {
            PrepareUnmodulated(made, copy);
            CopyFlipped(renderer_, made, &from, dst, flip);
            return;
        }
    }
    if (!SdlDraws()) return;
    // Near the pixels of a made copy, not exactly them: drawn again from one.
    provisional_ = true;
    SDL_Texture* scaled = SourceTexture(*source);
    if (scaled == nullptr) return;
    prepare(scaled, source->opaque);
    DrawScaled(*source, layout, px, flip);
}

void NodeRenderer::NoteSolid(const Node& node, const IntRect& block) {
    const auto it = digests_.find(&node);
    if (it == digests_.end() || block.empty()) return;
    solids_[&node] = {it->second.own, it->second.ownPixels, block};
}

void NodeRenderer::DrawTileCopies(SDL_Texture* tile, const surface::TileCoverage* coverage,
                                  const blend::ConstPixels* own, blend::Modulation m,
                                  const Layout& layout, const IntRect& px, int flip,
                                  bool copySolid) {
    // The tile as it is made (see GetFitted), at the texture's top-left
    // corner (the scratch texture may be larger).
    const int tw = static_cast<int>(std::ceil(layout.tileWidth));
    const int th = static_cast<int>(std::ceil(layout.tileHeight));
    const IntRect outer = clip_;
    const IntRect area = px.Intersect(outer);
    if (area.empty() || tw <= 0 || th <= 0) return;
    // Copies from the bottom-left corner, each later one over the earlier
    // ones where they overlap: of each, what shows is its bottom-left part,
    // up to where the next one starts (the top row and the right column cut
    // at the edges).
    for (int row = 0;; ++row) {
        const int bottom = px.h - Round(static_cast<float>(row) * layout.tileHeight);
        if (bottom <= 0 || px.y + bottom <= area.y) break;
        const int top = std::max(px.h - Round(static_cast<float>(row + 1) * layout.tileHeight), 0);
        if (px.y + top >= area.y + area.h) continue;
        for (int col = 0;; ++col) {
            const int left = Round(static_cast<float>(col) * layout.tileWidth);
            if (left >= px.w || px.x + left >= area.x + area.w) break;
            const int right = std::min(Round(static_cast<float>(col + 1) * layout.tileWidth), px.w);
            const IntRect shown{px.x + left, px.y + top, right - left, bottom - top};
            if (!shown.Overlaps(area)) continue;
            if (coverage == nullptr) {
                // Copied as prepared, mirrored within `px` when flipped.
                const SDL_Rect src{0, th - shown.h, shown.w, shown.h};
                SDL_Rect dst = ToSdl(shown);
                if ((flip & SDL_FLIP_HORIZONTAL) != 0) dst.x = px.x + px.w - right;
                if ((flip & SDL_FLIP_VERTICAL) != 0) dst.y = px.y + px.h - bottom;
                CopyFlipped(renderer_, tile, &src, dst, flip);
                continue;
            }
            // By the tile's own tiles, within what shows of this copy.
            clip_ = outer.Intersect(shown);
            SetClip(clip_);
            DrawTiles(tile, own, m, *coverage, {px.x + left, px.y + bottom - th, tw, th},
                      copySolid);
        }
    }
    if (coverage != nullptr) {
        clip_ = outer;
        SetClip(clip_);
    }
}

void NodeRenderer::DrawTiles(SDL_Texture* texture, const blend::ConstPixels* own,
                             blend::Modulation m, const surface::TileCoverage& coverage,
                             const IntRect& px, bool copySolid) {
    const IntRect area = px.Intersect(clip_);
    if (area.empty()) return;
    const int t = coverage.tile;
    if (t <= 0 || coverage.kinds.empty()) {
        const SDL_Rect dst = ToSdl(px);
        if (own != nullptr) {
            Put(*own, {0, 0, px.w, px.h}, dst, Way::kOver, m);
        } else {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(renderer_, texture, nullptr, &dst);
        }
        Count(dst, false);
        return;
    }
    // Only the tiles within the clip; opaque ones first, then the blended
    // ones, each a run along a row of tiles (two blend modes per picture).
    const int c0 = (area.x - px.x) / t,
              c1 = std::min(coverage.cols - 1, (area.x + area.w - 1 - px.x) / t);
    const int r0 = (area.y - px.y) / t,
              r1 = std::min(coverage.rows - 1, (area.y + area.h - 1 - px.y) / t);
    for (const bool solidPass : {true, false}) {
        if (solidPass && !copySolid) continue;
        const auto wanted = [&](surface::TileCoverage::Kind k) {
            if (solidPass) return k == surface::TileCoverage::kSolid;
            return k == surface::TileCoverage::kMixed ||
                   (!copySolid && k == surface::TileCoverage::kSolid);
        };
        if (own == nullptr) {
            SDL_SetTextureBlendMode(texture, solidPass ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        for (int row = r0; row <= r1; ++row) {
            for (int col = c0; col <= c1;) {
                if (!wanted(coverage.At(col, row))) {
                    ++col;
                    continue;
                }
                const int start = col;
                while (col <= c1 && wanted(coverage.At(col, row))) ++col;
                const SDL_Rect src{start * t, row * t, std::min(col * t, px.w) - start * t,
                                   std::min((row + 1) * t, px.h) - row * t};
                const SDL_Rect dst{px.x + src.x, px.y + src.y, src.w, src.h};
                if (own != nullptr) {
                    Put(*own, src, dst, solidPass ? Way::kCopy : Way::kOver, m);
                } else {
                    SDL_RenderCopy(renderer_, texture, &src, &dst);
                }
                Count(dst, solidPass);
            }
        }
    }
}

SDL_Texture* NodeRenderer::Tinted(Tint& tint, SDL_Texture* texture, int w, int h,
                                  const Color& color) {
    const Uint8 r = Byte(color.r), g = Byte(color.g), b = Byte(color.b), a = Byte(color.a);
    const Uint32 rgba = PackedRgba(color);
    // The copy is kept in tints_ under a key of its own; released there, it
    // is made again.
    if (tint.key.empty()) tint.key = "tint#" + std::to_string(++tintIds_);
    HeldByLayer(Cache::Tints, tint.key);
    const std::shared_ptr<Held> held = FindHeld(tints_, tint.key);
    if (held && tint.rgba == rgba && tint.made == texturesGeneration_) return held->texture.get();
    // Made by our own kernels from the picture's pixels where they can be
    // read (the same pixels as SDL's modulated copy); else drawn by SDL.
    blend::ConstPixels base;
    const bool readable = Readable(texture, base);
    SDL_Texture* copy = held ? held->texture.get() : nullptr;
    if (copy == nullptr) {
        // No room: drawn modulated for now.
        if (!Room(tints_, static_cast<std::size_t>(w) * h * 4)) return nullptr;
        auto made = std::make_shared<Held>();
        made->texture.reset(SDL_CreateTexture(
            renderer_, SDL_PIXELFORMAT_ARGB8888,
            readable ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET, w, h));
        if (!made->texture) return nullptr;
        SDL_SetTextureBlendMode(made->texture.get(), SDL_BLENDMODE_BLEND);
        copy = made->texture.get();
        if (tints_.Insert(tint.key, made, static_cast<std::size_t>(w) * h * 4) == nullptr) {
            frameHeld_[tint.key] = std::move(made);
        }
        NoteTotal();
    }
    bool done = false;
    void* into = nullptr;
    int pitch = 0;
    if (readable && SDL_LockTexture(copy, nullptr, &into, &pitch) == 0) {
        blend::Copy(base, {static_cast<std::uint32_t*>(into), pitch}, w, h, {r, g, b, a});
        SDL_UnlockTexture(copy);
        done = true;
    } else {
        // Copied without blending, so the copy takes the modulated colour and alpha.
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        if (SDL_SetRenderTarget(renderer_, copy) != 0) return nullptr;
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, a);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        done = SDL_RenderCopy(renderer_, texture, nullptr, nullptr) == 0;
        SDL_SetRenderTarget(renderer_, target);
        SetClip(clip_);  // a target of its own loses the clip
    }
    tint.rgba = done ? rgba : 0xffffffffu;
    tint.made = texturesGeneration_;
    tint.since = ticks_;
    ++stats_.tints;
    return done ? copy : nullptr;
}

std::shared_ptr<NodeRenderer::Held> NodeRenderer::Nearest(const Source& source, int w, int h) {
    std::shared_ptr<Held> current = SourcePixels(source);
    for (int i = 1; current && current->surface->w >= 2 * std::max(w, 1) &&
                    current->surface->h >= 2 * std::max(h, 1);
         ++i) {
        const std::string key = source.key + "#half" + std::to_string(i);
        if (auto found = FindHeld(pixels_, key)) {
            current = std::move(found);
            continue;
        }
        sdl::SurfacePtr half = surface::Halve(*current->surface);
        if (!half) break;
        auto held = std::make_shared<Held>();
        const std::size_t bytes = static_cast<std::size_t>(half->h) * half->pitch;
        held->surface = std::move(half);
        current = Keep(pixels_, key, std::move(held), bytes);
    }
    return current;
}

SDL_Texture* NodeRenderer::MakeForNow(const Source& source, const Layout& layout, const IntRect& px,
                                      const Color& color) {
    if (px.w <= 0 || px.h <= 0) return nullptr;
    const std::shared_ptr<Held> from = SourcePixels(source);
    if (!from || from->surface->format->format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    scratchUsed_ = ticks_;
    if (!scratch_ || scratchW_ < px.w || scratchH_ < px.h) {
        scratchW_ = std::max(scratchW_, px.w);
        scratchH_ = std::max(scratchH_, px.h);
        scratch_ = {SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, scratchW_, scratchH_),
                    SDL_DestroyTexture};
        if (!scratch_) return nullptr;
        SDL_SetTextureScaleMode(scratch_.get(), SDL_ScaleModeNearest);
        scratchPeak_ = std::max(scratchPeak_, static_cast<std::size_t>(scratchW_) * scratchH_ * 4);
    }
    const SDL_Rect area{0, 0, px.w, px.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scratch_.get(), &area, &pixels, &pitch) != 0) return nullptr;
    sdl::SurfacePtr into(SDL_CreateRGBSurfaceWithFormatFrom(pixels, px.w, px.h, 32, pitch,
                                                            SDL_PIXELFORMAT_ARGB8888));
    const bool done = into && MakePicture(source, layout, px, *into);
    const blend::Modulation m{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    if (done && !m.none()) {
        // As SDL modulates a copy (see Tinted), in place while the pixels are at hand.
        auto* first = static_cast<std::uint32_t*>(pixels);
        blend::Copy({first, pitch}, {first, pitch}, px.w, px.h, m);
    }
    SDL_UnlockTexture(scratch_.get());
    return done ? scratch_.get() : nullptr;
}

bool NodeRenderer::DrawStretched(const Source& source, const IntRect& px, bool copy,
                                 blend::Modulation m) {
    const IntRect shown = px.Intersect(clip_);
    if (shown.empty()) return true;
    const std::shared_ptr<Held> nearest = Nearest(source, px.w, px.h);
    if (!nearest || nearest->surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    const SDL_Surface& from = *nearest->surface;
    const blend::ConstPixels pixels{static_cast<const std::uint32_t*>(from.pixels), from.pitch};
    if (from.w == px.w && from.h == px.h) {
        Put(pixels, {0, 0, px.w, px.h}, ToSdl(px), copy ? Way::kCopy : Way::kOver, m);
        return true;
    }
    blend::LinearStretch stretch(pixels, from.w, from.h, px.w, px.h);
    if (!stretch.valid()) return false;
    // Row by row, only where it shows: each stretched into a line that
    // stays in the cache, then blended (or copied) into the canvas.
    line_.resize(static_cast<std::size_t>(shown.w));
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        stretch.Row(y - px.y, shown.x - px.x, shown.w, line_.data());
        const blend::Pixels into{canvas_.At(shown.x, y), canvas_.pitch};
        if (copy) {
            blend::Copy({line_.data(), 0}, into, shown.w, 1, m);
        } else {
            blend::Over({line_.data(), 0}, into, shown.w, 1, m);
        }
    }
    stats_.ownPixels += long{shown.w} * shown.h;
    return true;
}

void NodeRenderer::DrawScaled(Source& source, const Layout& layout, const IntRect& px, int flip) {
    SDL_Texture* texture = SourceTexture(source);
    if (texture == nullptr) return;
    if (layout.mode == DrawMode::Sliced) {
        const std::array<int, 4> dx{px.x, px.x + layout.left, px.x + px.w - layout.right,
                                    px.x + px.w};
        const std::array<int, 4> dy{px.y, px.y + layout.top, px.y + px.h - layout.bottom,
                                    px.y + px.h};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const SDL_Rect src{layout.sx[i], layout.sy[j], layout.sx[i + 1] - layout.sx[i],
                                   layout.sy[j + 1] - layout.sy[j]};
                const SDL_Rect dst{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
                SDL_RenderCopy(renderer_, texture, &src, &dst);
            }
        }
        return;
    }
    if (layout.mode == DrawMode::Tiled) {
        // Whole pictures from the bottom-left corner; the last column and row
        // show what fits of theirs.
        const int w = source.width, h = source.height;
        const int right = px.x + px.w, top = px.y;
        for (int row = 0;; ++row) {
            const int y1 = px.y + px.h - Round(static_cast<float>(row) * layout.tileHeight);
            if (y1 <= top) break;
            const int y0 =
                std::max(px.y + px.h - Round(static_cast<float>(row + 1) * layout.tileHeight), top);
            const int srcH = std::max(
                1, Round(static_cast<float>(y1 - y0) / layout.tileHeight * static_cast<float>(h)));
            for (int col = 0;; ++col) {
                const int x0 = px.x + Round(static_cast<float>(col) * layout.tileWidth);
                if (x0 >= right) break;
                const int x1 =
                    std::min(px.x + Round(static_cast<float>(col + 1) * layout.tileWidth), right);
                const int srcW = std::max(1, Round(static_cast<float>(x1 - x0) / layout.tileWidth *
                                                   static_cast<float>(w)));
                const SDL_Rect src{0, h - srcH, srcW, srcH};
                const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
                SDL_RenderCopy(renderer_, texture, &src, &dst);
            }
        }
        return;
    }
    CopyFlipped(renderer_, texture, nullptr, ToSdl(px), flip);
}

Vec2 NodeRenderer::OutlineOffset(const Node& node, const WorldTransform& t) const {
    if (!node.outline) return {};
    const float ux = mapping_.pixelsPerUnit * std::abs(t.scale.x);
    const float uy = mapping_.pixelsPerUnit * std::abs(t.scale.y);
    // At least a pixel, or a small screen would hide the outline under the text.
    const auto atLeastOne = [](float v) {
        return v == 0.0f ? 0.0f : std::copysign(std::max(1.0f, std::round(std::abs(v))), v);
    };
    return {atLeastOne(node.outline->distance.x * ux), atLeastOne(-node.outline->distance.y * uy)};
}

void NodeRenderer::DrawText(const Node& node, const WorldTransform& t, const IntRect& px) {
    const float uy = mapping_.pixelsPerUnit * std::abs(t.scale.y);
    // Each of its pictures (the text, its outline's shadow) blended by our
    // own kernels where the canvas is ours, as SDL blends it, faded or not.
    const TextRenderer::Put put = [this](SDL_Texture* texture, const SDL_Rect& dst, Uint8 alpha) {
        blend::ConstPixels pixels;
        if (Own() != nullptr && Readable(texture, pixels)) {
            Put(pixels, {0, 0, dst.w, dst.h}, dst, Way::kAsSdlModulates, {255, 255, 255, alpha});
            return true;
        }
        return !SdlDraws();  // staging: left out, and the band goes to SDL
    };
    text_->Draw(*node.text, node.outline ? &*node.outline : nullptr, px,
                node.size.x > 0.0f && node.text->wrap, uy, OutlineOffset(node, t), &put);
}

int NodeRenderer::DrawnFontSize(const Node& node, const ScreenMapping& mapping) {
    if (!node.text) return 0;
    const WorldTransform t = WorldTransformOf(node);
    const IntRect px = mapping.ToPixelRect(t.Rect(node));
    return text_->DrawnFontSize(*node.text, px, node.size.x > 0.0f && node.text->wrap,
                                mapping.pixelsPerUnit * std::abs(t.scale.y));
}

bool SaveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        platform_log::Error(std::string("cannot read the screen: ") + SDL_GetError());
        return false;
    }
    sdl::SurfacePtr shot = surface::Create(w, h);
    if (!shot || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                      shot->pitch) != 0) {
        platform_log::Error(std::string("cannot read the screen: ") + SDL_GetError());
        return false;
    }
    // A window's pixels carry no meaningful alpha: the picture is opaque.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(shot->pixels) + y * shot->pitch);
        for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
    }
    if (IMG_SavePNG(shot.get(), file.c_str()) != 0) {
        // SDL's reason names the file again.
        platform_log::Error("cannot write the screenshot " + platform_log::Excerpt(file.string()) +
                            ": " + platform_log::ExcerptIn(IMG_GetError(), file.string()));
        return false;
    }
    return true;
}

}  // namespace vornel
