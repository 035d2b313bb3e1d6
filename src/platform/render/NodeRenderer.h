#pragma once

// Draws the node tree onto an SDL renderer, in tree order: a node's picture,
// then its text, then its children, later siblings over earlier ones. Inactive
// subtrees are skipped; a mask clips its children to its rectangle.
//
// Picture files are decoded and shrunk by halving to about the screen's
// density (the files hold `scale` pixels per design unit, a window usually
// fewer). A picture drawn at the same pixel size again (a cell of a reel,
// anything that stays put) is then made once at exactly that size, nine-slice
// included (a tiled one as one tile, drawn by copies of it), so a frame
// copies it without scaling; sizes that change every frame (a popup growing)
// are scaled while drawing. A picture that cannot be loaded is reported once
// and drawn as a rectangle of its colour.
//
// Memory has budgets (Caches): decoded files, pictures made at a drawn size,
// tinted copies and texts each within a byte budget that follows the size of
// the screen, and the pictures all together within a total, the least
// recently used entry going first, but never one the frame being drawn uses
// or the still layer shows. A decoded file is released a couple of seconds
// after it was last drawn or made from, anything else kReleaseTicks frames
// after; drawn again, it is made again, the same.
//
// What a frame costs is what changed. The window skips a frame whose digest
// (FrameSignature) equals the one on screen, and uses the time to decode
// pictures ahead of need (WarmUp). A drawn frame is cut into units in drawing
// order; the units that have not changed for a few frames and that nothing
// moving drawn before them may cover (by the pixels each may touch) form the
// still layer: the machine's frame and the dashboard below the spinning reels,
// say. It is kept in a texture and copied under the other units, which are
// drawn over it in their order. When parts leave the layer (they started to
// move) or join it (they settled), it is drawn again only where they are, by
// node; a spare frame after parts settle brings them in before the next
// change needs them. Drawn this way a frame has the same pixels as one that
// draws every node (a test compares them).
//
// On a target that keeps its pixels from one frame to the next (a software
// renderer's surface), a frame draws only where it differs from the one
// before: the pixels of every part whose drawing changed, where it was and
// where it is, and of every part gone or drawn in another order, merged into
// a few rectangles (DamageRegion). Each rectangle gets the layer's pixels
// (not where a part drawn over them hides them: the solid block of a picture
// drawn as when it was noted, the reel panels under the spinning cells) and
// the parts outside the layer that may touch it, clipped to it; parts
// elsewhere are not visited. A spinning reel redraws its window, a blinking
// glow its own rectangle; the window then shows just those rectangles
// (lastDrawnAreas), and the display copies no more than that either.
//
// Blending is what a frame spends its time on, so a picture blends as little
// as it can: it is drawn by 32-pixel tiles, transparent ones skipped, opaque
// ones copied, only the rest blended; a tinted or fading picture is drawn
// from a copy with its colour in its pixels (SDL blends a picture it must
// also modulate about three times slower, and copies none), kept while the
// colour stays; at most two pictures are made at a new size per frame, the
// rest stretched for now from the same halvings, so a popup opening or an
// effect starting does not cost a frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/render/Blend.h"
#include "platform/render/DamageRegion.h"
#include "platform/render/LruCache.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace vornel {

namespace sdl {
struct Deleter;
}
namespace surface {
struct TileCoverage;
}
struct PixelImage;

class Node;
class PictureSource;
class ResourceCatalog;
class TextRenderer;
struct Sprite;
struct WorldTransform;

class NodeRenderer {
  public:
    // None is owned; all must outlive the renderer. Picture files are read
    // through `pictures` when given (decoded ahead, PicturePreloader).
    NodeRenderer(SDL_Renderer* renderer, const ResourceCatalog& catalog,
                 PictureSource* pictures = nullptr);
    ~NodeRenderer();
    NodeRenderer(const NodeRenderer&) = delete;
    NodeRenderer& operator=(const NodeRenderer&) = delete;

    // Draws the frame of the tree under `root` (no present): black outside
    // `mapping.content`, the tree within it.
    void Draw(const Node& root, const ScreenMapping& mapping);

    // The target keeps what was drawn on it until the next frame draws over
    // it (a software renderer's surface, not a window's back buffer): a frame
    // then draws only where it differs from the last one. Off by default.
    void SetTargetKeepsPixels(bool on) {
        keepsPixels_ = on;
        frameValid_ = false;
    }
    // The target's pixels were lost, or drawn over by someone else: the next
    // frame is drawn whole.
    void InvalidateFrame() { frameValid_ = false; }

    // Called for each frame that draws nothing, with the tree and mapping of
    // the last frame drawn (it counts towards what has stayed still). Parts
    // that settled since the last drawn frame join the still layer first, so
    // the next change finds them there; then it decodes one more of the
    // catalog's pictures ahead of need, at the level of the last frame, or
    // makes one at the size a picture of the same size and borders was drawn
    // at, each while its budget has room. False when all is ready.
    bool WarmUp(const Node& root, const ScreenMapping& mapping);

    // The font size in design units the node's text is drawn at (best fit
    // applied), for tools and tests.
    int DrawnFontSize(const Node& node, const ScreenMapping& mapping);

    // What the last Draw did, for benchmarks and tools.
    struct FrameStats {
        int pictures = 0;    // drawn from a picture file
        int scaled = 0;      // of those, scaled while drawing
        int rectangles = 0;  // plain colour
        int texts = 0;
        long blendedPixels = 0;  // of pictures and rectangles, within the clip
        long copiedPixels = 0;
        long ownPixels = 0;      // of those, blended or copied by our own kernels
        int stillUnits = 0;      // drawn from the still layer
        int layerDraws = 0;      // the still layer drawn anew, whole or in part
        int layerBySdl = 0;      // of its bands, drawn by SDL (a text or the like in them)
        long layerPixels = 0;    // of the layer, drawn anew
        int tints = 0;           // pictures tinted or faded anew
        int made = 0;            // pictures made at a drawn size
        long redrawnPixels = 0;  // of the target, drawn anew (all, or where it changed)
        long layerCopied = 0;    // of the layer, copied under the rest (not under solid parts)
        int damageRects = 0;     // where it changed, in rectangles (0: drawn whole)
    };
    const FrameStats& lastFrame() const { return stats_; }
    // Where the last Draw changed its target: all of it, or only these
    // rectangles (none: nothing changed), so a window need show no more.
    bool lastDrawnWhole() const { return drawnWhole_; }
    const std::vector<IntRect>& lastDrawnAreas() const { return drawnAreas_; }
    // The last Draw scaled a picture by SDL's scaled copies (where it could
    // not make it for the moment), which the next one, at the same size,
    // draws from a made copy instead: the same tree may then draw (slightly)
    // other pixels, so it is worth drawing again.
    bool provisional() const { return provisional_; }
    // Off: every node is drawn every frame, with no still layer.
    void SetLayered(bool on) { layered_ = on; }
    // The pixels the renderer's output lands on, where it may write them
    // itself (a software renderer's window surface, or the surface it draws
    // on): its own pictures are then copied and blended there by its own
    // kernels (Blend), the same pixels SDL would give, while SDL draws the
    // rest (texts, plain rectangles, pictures scaled by parts or flipped,
    // the still layer and what goes into it). Asked at every frame, as a
    // window's surface changes with its size; none, or one of another size
    // or format: all through SDL.
    void DrawInto(std::function<SDL_Surface*()> target) { drawInto_ = std::move(target); }
    // The renderer's target textures were lost (a device reset): the layer
    // and the tinted copies of pictures are drawn anew.
    void InvalidateLayer() {
        layerValid_ = false;
        ++texturesGeneration_;
    }

    std::size_t pictureLoads() const { return loads_; }
    std::size_t textRenders() const;
    std::size_t cachedTexts() const;

    // What the caches of pictures and texts hold, and the most each has held:
    // "decoded" picture files (with their halvings and textures), "ahead"
    // (decoded on spare frames, not drawn yet), "fitted" (made at a drawn
    // size), "tinted" copies, "pictures" (those four together, within their
    // total; its entries: the picture files known), "texts", the still
    // "layer", the "scratch" texture and the "solids" noted (entries only).
    // Entries unused for kReleaseTicks frames (drawn or skipped; decoded
    // files sooner) are released, unless the still layer shows a part drawn
    // with them; drawn again, they are made again the same.
    std::vector<CacheStats> Caches() const;
    static constexpr std::int64_t kReleaseTicks = 300;
    // The byte budgets; by default they follow the size of the target (a
    // screenful of pixels is its width x height x 4 bytes), set on the first
    // frame drawn at a size.
    struct Budgets {
        std::size_t pictures = 0;  // decoded files, their halvings and textures
        std::size_t ahead = 0;     // files decoded before they are first drawn
        std::size_t fitted = 0;    // pictures made at a drawn size
        std::size_t tinted = 0;    // copies with their colour in their pixels
        std::size_t total = 0;     // all of these together
        std::size_t texts = 0;     // rendered texts
    };
    static Budgets BudgetsFor(int width, int height);
    // Fixed budgets from now on, whatever the size (zero: the default for that one).
    void SetBudgets(const Budgets& budgets);

  private:
    struct Source;
    struct Fitted;
    struct Layout;
    struct Held;

    // One step of getting pictures ready ahead of need (see WarmUp); in a
    // drawn frame only one that costs little. False when none was left.
    bool Prepare(bool inDrawnFrame);
    void DrawNode(const Node& node, const WorldTransform& parent);
    // The node's own picture and text, not its children; its rectangle.
    IntRect DrawOwn(const Node& node, const WorldTransform& t);

    // The still layer (see the .cpp).
    enum class UnitPass { Count, Layer, Rest };
    struct Digests {
        std::uint64_t own = 0;
        std::uint64_t tree = 0;
        IntRect ownPixels;             // every pixel its own drawing may touch (masks aside)
        IntRect shownOwn;              // of those, what its masks let show
        IntRect shownTree;             // the same for the whole subtree
        std::int64_t ownChanged = 0;   // the tick its own digest last changed
        std::int64_t treeChanged = 0;  // the tick its subtree's did
        const Node* after = nullptr;   // the node drawn just before it
    };
    void DrawLayered(const Node& root, int w, int h, bool partial);
    // Whether the node's own drawing, or its subtree's, may touch the pixels
    // being drawn (the clip); true when that is not known.
    bool Touches(const Node& node, bool tree) const;
    std::uint64_t DigestTree(const Node& node, const WorldTransform& parent,
                             std::vector<std::shared_ptr<const void>>& keep, const IntRect& clip);
    IntRect OwnPixels(const Node& node, const WorldTransform& t);
    Vec2 OutlineOffset(const Node& node, const WorldTransform& t) const;
    bool StillTree(const Node& node) const;
    bool StillOwn(const Node& node) const;
    void VisitUnits(const Node& node, const WorldTransform& parent, UnitPass pass);
    // With `silhouette`, the picture in that colour alone (an outline's shadow).
    void DrawImage(const Node& node, const WorldTransform& t, const IntRect& px,
                   const Color* silhouette = nullptr);
    void DrawScaled(Source& source, const Layout& layout, const IntRect& px, int flip);
    // The picture made at `px`'s size as GetFitted makes it (see MakePicture)
    // into the scratch texture's top-left corner, `color` in its pixels as
    // Tinted puts it; none when that cannot be done here.
    SDL_Texture* MakeForNow(const Source& source, const Layout& layout, const IntRect& px,
                            const Color& color);
    // Draws the picture at `px`'s size into `out` (px.w x px.h): stretched
    // from the nearest halving, or its slices each made to size; a tiled
    // one is its one tile, at the size of `out`.
    bool MakePicture(const Source& source, const Layout& layout, const IntRect& px,
                     SDL_Surface& out);
    // A simple picture stretched as MakePicture does, straight into the
    // canvas by our own kernels, only where it shows, modulated by `m`:
    // copied, or blended. False when it cannot be (nothing drawn).
    bool DrawStretched(const Source& source, const IntRect& px, bool copy, blend::Modulation m);
    // The picture, or its halving kept with it, that one drawn at w x h
    // starts from: halved while at least twice that size both ways. None
    // when its pixels cannot be had.
    std::shared_ptr<Held> Nearest(const Source& source, int w, int h);
    // `texture` (w x h, the picture `tint` belongs to) with `color` in its
    // pixels, to be drawn without modulation: SDL blends a picture it must
    // also modulate about three times slower, and copies none. Kept while
    // the colour stays (a tinted box); made again when it changes (a fade,
    // once a frame however many draw it). None when it cannot be made.
    struct Tint;
    SDL_Texture* Tinted(Tint& tint, SDL_Texture* texture, int w, int h, const Color& color);
    // `texture` drawn at `px` (its own size) by its tiles within the clip:
    // transparent ones skipped, opaque ones copied when `copySolid`, the rest
    // blended with the texture's modulation as set.
    // With `own`, the texture's pixels, drawn into the canvas by our own
    // kernels with `m` applied (see DrawInto).
    void DrawTiles(SDL_Texture* texture, const blend::ConstPixels* own, blend::Modulation m,
                   const surface::TileCoverage& coverage, const IntRect& px, bool copySolid);
    // A tiled picture at `px` from its one tile made at the drawn size: the
    // same pixels as the whole picture made at once. With `coverage`, each
    // copy by DrawTiles (with `own` and `m` as there); without, copied as the
    // texture is prepared (and mirrored by `flip`).
    void DrawTileCopies(SDL_Texture* tile, const surface::TileCoverage* coverage,
                        const blend::ConstPixels* own, blend::Modulation m, const Layout& layout,
                        const IntRect& px, int flip, bool copySolid);
    void DrawText(const Node& node, const WorldTransform& t, const IntRect& px);
    Source* GetSource(const Sprite& sprite);
    Source* GetPixelSource(const Sprite& sprite);
    // Decodes the picture (from `file`, or from `keep`, pixels in memory
    // that stay alive while it is cached) and caches what is known of it
    // under `key`.
    Source* AddSource(const std::string& key, const std::string& file, const std::string& path,
                      float filePixelsPerUnit, std::shared_ptr<const PixelImage> keep);
    SDL_Texture* SourceTexture(Source& source);
    // The canvas, once what SDL was asked to draw before has landed on it;
    // none where SDL draws (no canvas, or the still layer drawn by SDL).
    struct Canvas;
    const Canvas* Own();
    // Where a streaming texture's pixels are, for our own kernels to read.
    static bool Readable(SDL_Texture* texture, blend::ConstPixels& pixels);
    // `src` of a picture's `pixels` onto the canvas at `dst` (the same size),
    // within the clip, modulated by `m`: copied, blended (from the tinted
    // copy, as pictures are), or blended as SDL blends a texture it
    // modulates (as texts are).
    enum class Way { kCopy, kOver, kAsSdlModulates };
    void Put(const blend::ConstPixels& pixels, const SDL_Rect& src, const SDL_Rect& dst, Way way,
             blend::Modulation m);
    // The picture made at exactly the size of `px`, once it is seen to be
    // wanted at that size more than once; none until then, and the size
    // waits for a spare frame. Without `sprite` (a twin) or with `ahead` (on
    // a spare frame) it is made at once.
    // With `color`, the colour it is drawn in: a picture drawn in one colour
    // for a while keeps only its tinted copy (its texture is then none).
    const Fitted* GetFitted(const Source& source, const Layout& layout, const IntRect& px,
                            const std::string& file, const Sprite* sprite, const Color* color,
                            bool ahead = false);
    void ReportOnce(const std::string& what, const std::string& reason);
    void SetClip(const IntRect& clip);
    // Opaque black, as a frame or the layer starts, over `area` only.
    void Blacken(const IntRect& area);
    void Count(const SDL_Rect& dst, bool copied);

    SDL_Renderer* renderer_;
    const ResourceCatalog& catalog_;
    PictureSource* pictures_;
    std::unique_ptr<TextRenderer> text_;
    // What is known of a picture file at a level (its size, where it is
    // opaque): a few bytes each, kept while it is drawn. Its pixels are in
    // pixels_, and are decoded again once released there.
    LruCache<std::shared_ptr<Source>> sources_;
    // Decoded pictures, their halvings and their textures, each an entry of
    // its own: what is drawn from a fitted copy needs its file's pixels only
    // to make another size.
    LruCache<std::shared_ptr<Held>> pixels_;
    // Decoded on spare frames before they are first drawn, in a budget of
    // their own; drawn from, they move to pixels_.
    LruCache<std::shared_ptr<Held>> ahead_;
    std::vector<std::shared_ptr<const Sprite>> warmOrder_;  // the catalog's, smallest first
    std::size_t warmed_ = 0;                                // pictures of warmOrder_ warmed so far
    std::int64_t warmAgain_ = 0;  // the tick the warm-up, waiting for room, asks again
    int warmedLevel_ = -1;
    LruCache<std::shared_ptr<Fitted>> fitted_;
    LruCache<std::shared_ptr<Held>> tints_;
    LruCache<std::int64_t> requests_;  // frame each fitted size was last asked for
    // Budgets set for good (SetBudgets), or those of the size budgeted last.
    Budgets fixedBudgets_;
    std::uint64_t budgetedFor_ = 0;
    void ApplyBudgets(int width, int height);
    // Entries in use this frame that their caches could not keep (larger
    // than a whole budget): alive until the next frame.
    std::vector<std::shared_ptr<const void>> frameHold_;
    std::unordered_map<std::string, std::shared_ptr<Held>> frameHeld_;
    // In `cache`, or held for this frame.
    std::shared_ptr<Held> FindHeld(LruCache<std::shared_ptr<Held>>& cache, const std::string& key);
    // Pixels of the picture file, decoded again when they were released;
    // none when that fails.
    std::shared_ptr<Held> SourcePixels(const Source& source);
    std::shared_ptr<Held> Keep(LruCache<std::shared_ptr<Held>>& cache, const std::string& key,
                               std::shared_ptr<Held> held, std::size_t bytes);
    // Each kTouchTicks, the cache entries the still layer's parts were drawn
    // with count as used (the layer shows them), then those unused for
    // kReleaseTicks are released.
    void ReleaseUnused();
    void TouchLayerHolds();
    std::int64_t layerTouched_ = -1;
    // Room for `bytes` in `cache` and in the total: for a picture drawn now,
    // made by dropping neither what this frame has used nor what the still
    // layer shows; for a size of the moment, only in place of what has not
    // been used for a while; ahead of need, only free room.
    enum class Claim { Drawn, Moment, FreeRoom };
    template <class Lru>
    bool Room(Lru& cache, std::size_t bytes, Claim claim = Claim::Drawn);
    // What the caches of pictures hold together (texts aside), within totalBudget_.
    std::size_t PictureBytes() const;
    void NoteTotal();
    std::size_t totalBudget_ = 0, totalPeak_ = 0;
    enum class Cache : std::uint8_t { Sources, Pixels, Fitted, Tints };
    void HeldByLayer(Cache cache, const std::string& key);
    const Node* drawing_ = nullptr;  // the node being drawn into the layer
    std::unordered_map<const Node*, std::vector<std::pair<Cache, std::string>>> layerHolds_;
    std::int64_t lastRelease_ = 0;
    std::size_t layerPeak_ = 0, scratchPeak_ = 0;
    std::int64_t scratchUsed_ = 0;
    std::uint64_t tintIds_ = 0;
    std::set<std::string> reported_;
    std::size_t loads_ = 0;
    std::int64_t frame_ = 0;
    std::int64_t ticks_ = 0;  // frames drawn or skipped
    bool provisional_ = false;
    bool layered_ = true;
    std::unordered_map<const Node*, Digests> digests_, lastDigests_;
    std::vector<std::shared_ptr<const void>> keep_, keepNext_;
    std::unique_ptr<SDL_Texture, void (*)(SDL_Texture*)> layer_{nullptr, nullptr};
    int layerW_ = 0, layerH_ = 0;
    // A node drawn into the layer, in drawing order: what the layer holds,
    // and what the frame being drawn would put into it. By node, not by
    // unit: a still subtree drawn as one unit holds the same pixels as its
    // nodes drawn one by one once part of it moves.
    struct LayerNode {
        const Node* node = nullptr;
        std::uint64_t digest = 0;
        IntRect pixels;
    };
    std::vector<LayerNode> layerNodes_, stillNodes_;
    void AddStillNodes(const Node& node, bool tree);
    bool layerValid_ = false;
    std::uint64_t texturesGeneration_ = 0;
    bool drawingLayer_ = false;
    bool layerBehind_ = false;       // the last frame drawn had parts not yet settled
    std::int64_t lastDrawTick_ = 0;  // the tick of the last frame drawn
    // Drawn into the layer scaled for now: drawn again there from the fitted copy.
    std::vector<IntRect> layerPending_;
    // Where the layer differs from the units it should hold; false when
    // it must be drawn whole.
    bool LayerRepairs(DamageRegion& repairs);
    // Some part of the last frame drawn changed too lately to be still.
    bool Settling() const;
    std::size_t unitIndex_ = 0, stillUnits_ = 0;
    std::vector<bool> inLayer_;           // by unit, in drawing order
    std::vector<const Node*> restUnits_;  // the first node of each unit outside the layer
    // Where a part last drew the solid block of its picture, with the digest
    // and pixels of its drawing then: while they stay, it covers the block
    // again, and the layer need not be copied under it.
    struct SolidBlock {
        std::uint64_t own = 0;
        IntRect pixels;
        IntRect block;
    };
    std::unordered_map<const Node*, SolidBlock> solids_;
    void NoteSolid(const Node& node, const IntRect& block);
    IntRect moving_;  // what the units outside the layer may cover
    // Drawing only what changed (see SetTargetKeepsPixels).
    bool keepsPixels_ = false;
    bool frameValid_ = false;     // the target shows the last frame drawn
    std::uint64_t frameKey_ = 0;  // its size, content rectangle and density
    bool collectDamage_ = false;  // DigestTree notes what changed
    bool culling_ = false;        // the digests are this frame's: parts are culled
    const Node* lastDigested_ = nullptr;
    DamageRegion damage_;
    bool drawnWhole_ = true;
    std::vector<IntRect> drawnAreas_;
    // Drawn scaled for now: drawn again from the fitted copy next frame.
    std::vector<IntRect> pendingDamage_;
    // Sizes pictures were made at, whose twins (same size and borders) are
    // made ahead of need (WarmUp).
    struct Twin;
    std::deque<std::shared_ptr<const Twin>> twins_;
    // Drawn at a size not kept yet, to be made on spare frames (WarmUp).
    struct Pending;
    std::deque<std::shared_ptr<const Pending>> pending_;
    // Where pictures drawn at a size of the moment are stretched.
    std::unique_ptr<SDL_Texture, void (*)(SDL_Texture*)> scratch_{nullptr, nullptr};
    int scratchW_ = 0, scratchH_ = 0;
    std::size_t twinIndex_ = 0;

    std::function<SDL_Surface*()> drawInto_;
    // Pixels our own kernels draw into: this frame's canvas (see DrawInto;
    // none: SDL draws all), or a band of the still layer being staged; its
    // first pixel is the target's (x, y).
    struct Canvas {
        std::uint32_t* first = nullptr;
        std::ptrdiff_t pitch = 0;
        int x = 0, y = 0;
        std::uint32_t* At(int px, int py) const {
            return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(first) +
                                                    (py - y) * pitch) +
                   (px - x);
        }
    };
    Canvas canvas_;
    // The still layer's bands are drawn here by our own kernels, then put
    // into the layer's texture; one that needs SDL (a text, a plain
    // rectangle) is drawn into the texture by SDL instead.
    std::vector<std::uint32_t> stage_;
    bool staging_ = false, stagingMissed_ = false;
    // False (noted) while staging: what SDL would draw lands elsewhere.
    bool SdlDraws();
    // The layer's part `band` drawn by our own kernels and put into it;
    // false, nothing put, when a part of it needs SDL.
    bool StageLayer(const Node& root, const IntRect& band);
    std::vector<std::uint32_t> line_;  // a row of a picture being stretched

    // For the frame being drawn.
    ScreenMapping mapping_;
    IntRect clip_;
    int level_ = 0;  // picture files are halved this many times
    FrameStats stats_;
};

// Writes what the renderer's target shows as a PNG (opaque). False, with the
// reason logged, when it cannot.
bool SaveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& file);

}  // namespace vornel
