// The node renderer, checked by its pixels on a small offscreen canvas: 100 x
// 100 pixels showing 100 design units, so a design unit is a pixel and design
// (0, 0) is pixel (50, 50).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/engine/Node.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

// Found by argument lookup, so it lives in the pixel's own namespace.
std::ostream& operator<<(std::ostream& out, const OffscreenCanvas::Pixel& p) {
    return out << '(' << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a}
               << ')';
}

namespace {

namespace fs = std::filesystem;
using Pixel = OffscreenCanvas::Pixel;

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

// Within 2 of each channel: blending rounds.
bool Near(Pixel p, int r, int g, int b) {
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

// A picture seen at a new size is made for the moment while drawing, and
// kept at that size once drawn again: pixel checks look at both, each frame
// drawn whole (RenderWhole).
constexpr const char* kFrames[] = {"first frame: made for the moment",
                                   "second frame: made to keep at its size"};

class NodeRendererTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    NodeRendererTest() {
        dir = fs::temp_directory_path() /
              ("vornel-render-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A picture 9 x 9 pixels: 3-pixel red corners, green edges, blue centre.
        std::vector<std::uint32_t> ninePatch(81);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                const bool edgeX = x < 3 || x >= 6, edgeY = y < 3 || y >= 6;
                ninePatch[y * 9 + x] = edgeX && edgeY ? kRed : (edgeX || edgeY) ? kGreen : kBlue;
            }
        }
        EXPECT_TRUE(WritePng(dir / "nine.png", 9, 9, ninePatch));
        // 4 x 2: a red column then three blue ones; the top row's first pixel green.
        EXPECT_TRUE(WritePng(dir / "tile.png", 4, 2,
                             {kGreen, kBlue, kBlue, kBlue, kRed, kBlue, kBlue, kBlue}));
        // Opens like a PNG, then is nothing of the kind.
        const char broken[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10 and then garbage";
        std::ofstream(dir / "broken.png", std::ios::binary).write(broken, sizeof broken);

        // The game's fonts, reached from inside this assets folder.
        fs::create_directory_symlink(fs::absolute(ResourceCatalog::DefaultDirectory() / "Fonts"),
                                     dir / "Fonts");
        const fs::path fonts = "Fonts";
        nlohmann::json manifest = {
            {"scale", 1},
            {"images",
             {{"Images/nine", {{"file", "nine.png"}, {"border", {3, 3, 3, 3}}}},
              {"Images/tile", {{"file", "tile.png"}}}}},
            {"fonts",
             {{"Fonts/Text",
               {{"file", (fonts / "RobotoCondensed-Bold.ttf").string()},
                {"italic", (fonts / "RobotoCondensed-BoldItalic.ttf").string()}}},
              {"emoji", {{"file", (fonts / "NotoColorEmoji.ttf").string()}}}}}};
        std::ofstream(dir / "manifest.json") << manifest.dump();
        catalog = ResourceCatalog::Load(dir);
        canvas = std::make_unique<OffscreenCanvas>(100, 100, catalog);
    }
    ~NodeRendererTest() override {
        canvas.reset();
        fs::remove_all(dir);
    }

    Node& Add(Node& parent, Vec2 at, Vec2 size) {
        Node& n = parent.AddChild(std::make_unique<Node>());
        n.localPosition = {at.x, at.y, 0.0f};
        n.size = size;
        return n;
    }
    Node& Solid(Node& parent, Vec2 at, Vec2 size, Color color) {
        Node& n = Add(parent, at, size);
        n.image.emplace();
        n.image->color = color;
        return n;
    }
    Node& Text(Node& parent, Vec2 at, Vec2 size, const std::string& text, int fontSize,
               Color color) {
        Node& n = Add(parent, at, size);
        n.text.emplace();
        n.text->font = "Fonts/Text";
        n.text->text = text;
        n.text->fontSize = fontSize;
        n.text->color = color;
        n.text->anchor = TextAnchor::MiddleCenter;
        return n;
    }
    void Render() { canvas->Render(root, 50.0f); }
    // Every node drawn again, changed or not.
    void RenderWhole() {
        canvas->renderer().InvalidateFrame();
        Render();
    }
    Pixel At(int x, int y) const { return canvas->At(x, y); }
    int Count(const std::function<bool(Pixel)>& match, IntRect area = {0, 0, 100, 100}) const {
        int n = 0;
        for (int y = area.y; y < area.y + area.h; ++y) {
            for (int x = area.x; x < area.x + area.w; ++x) n += match(At(x, y)) ? 1 : 0;
        }
        return n;
    }

    // What the canvas's renderer holds in the cache of that name.
    CacheStats Held(const std::string& name) const {
        for (const CacheStats& c : canvas->renderer().Caches()) {
            if (c.name == name) return c;
        }
        ADD_FAILURE() << "no cache " << name;
        return {};
    }

    fs::path dir;
    ResourceCatalog catalog;
    std::unique_ptr<OffscreenCanvas> canvas;
    Node root{"Scene"};
};

TEST_F(NodeRendererTest, TheManifestNamesOnlyFilesInsideItsFolderAndSanePictures) {
    for (const char* outside : {"../elsewhere.png", "/etc/passwd", "Images/../../x.png", ""}) {
        const nlohmann::json manifest = {{"images", {{"Images/x", {{"file", outside}}}}}};
        std::ofstream(dir / "manifest.json") << manifest.dump();
        try {
            ResourceCatalog::Load(dir);
            ADD_FAILURE() << "took " << outside;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("inside the assets folder"), std::string::npos)
                << e.what();
        }
    }
    // A header that declares 9000 pixels a side is left out before anything is decoded.
    std::string huge = "\x89PNG\r\n\x1a\n";
    huge += std::string("\0\0\0\rIHDR", 8);
    huge += std::string("\0\0\x23\x28\0\0\0\x10", 8);
    std::ofstream(dir / "huge.png", std::ios::binary) << huge << std::string(16, '\0');
    const nlohmann::json manifest = {
        {"images", {{"Images/huge", {{"file", "huge.png"}}}, {"Images/tile", {{"file", "tile.png"}}}}}};
    std::ofstream(dir / "manifest.json") << manifest.dump();
    const ResourceCatalog loaded = ResourceCatalog::Load(dir);
    EXPECT_EQ(loaded.LoadSprite("Images/huge"), nullptr);
    EXPECT_NE(loaded.LoadSprite("Images/tile"), nullptr);
}

TEST_F(NodeRendererTest, ASolidRectangleBlendsItsColourOverWhatIsBelow) {
    Solid(root, {0, 0}, {20, 20}, {1.0f, 0.5f, 0.0f, 0.5f});
    Node& hidden = Solid(root, {30, 30}, {10, 10}, {1, 1, 1, 1});
    hidden.active = false;
    Render();
    EXPECT_TRUE(Near(At(50, 50), 128, 64, 0)) << At(50, 50);
    // Exactly 20 pixels: 40..59 both ways.
    EXPECT_TRUE(Near(At(40, 40), 128, 64, 0)) << At(40, 40);
    EXPECT_TRUE(Near(At(59, 59), 128, 64, 0)) << At(59, 59);
    EXPECT_EQ(At(39, 50), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(60, 50), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(80, 20), (Pixel{0, 0, 0, 255})) << "an inactive node is not drawn";
}

TEST_F(NodeRendererTest, MasksClipTheirChildrenAndNestedMasksIntersect) {
    Node& outer = Solid(root, {0, 0}, {40, 40}, {0, 0, 1, 1});
    outer.mask.emplace();
    Node& inner = Solid(outer, {20, 0}, {40, 20}, {0, 1, 0, 1});
    inner.mask.emplace();
    inner.mask->showGraphic = false;
    Solid(inner, {0, 0}, {100, 100}, {1, 0, 0, 1});  // clipped to x 50..69, y 40..59
    Solid(root, {0, -45}, {10, 10}, {1, 1, 1, 1});   // after the masks: not clipped
    Render();

    EXPECT_TRUE(Near(At(60, 50), 255, 0, 0)) << At(60, 50);
    EXPECT_TRUE(Near(At(69, 50), 255, 0, 0)) << At(69, 50);
    EXPECT_TRUE(Near(At(70, 50), 0, 0, 0)) << "outside the outer mask " << At(70, 50);
    EXPECT_TRUE(Near(At(49, 50), 0, 0, 255)) << "the outer mask's own picture " << At(49, 50);
    EXPECT_TRUE(Near(At(60, 35), 0, 0, 255)) << "outside the inner mask " << At(60, 35);
    EXPECT_TRUE(Near(At(50, 94), 255, 255, 255)) << "the clip is restored " << At(50, 94);
}

TEST_F(NodeRendererTest, NineSliceCornersKeepTheirSizeWhereSimpleStretches) {
    Node& sliced = Add(root, {0, 0}, {40, 30});  // pixels 30..69 x 35..64
    sliced.image.emplace();
    sliced.image->sprite = catalog.LoadSprite("Images/nine");
    sliced.image->drawMode = DrawMode::Sliced;
    std::vector<std::uint32_t> first;
    for (const char* frame : kFrames) {
        SCOPED_TRACE(frame);
        RenderWhole();
        // Made for the moment, it has the pixels of the copy kept later.
        if (first.empty()) first = canvas->Pixels();
        EXPECT_EQ(canvas->Pixels(), first);
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{30, 35}, {32, 37}, {69, 64}, {67, 62}}) {
            EXPECT_TRUE(Near(At(x, y), 255, 0, 0))
                << "corner at " << x << "," << y << " " << At(x, y);
        }
        EXPECT_TRUE(Near(At(33, 35), 0, 255, 0))
            << "the top edge starts after 3 pixels " << At(33, 35);
        EXPECT_TRUE(Near(At(30, 38), 0, 255, 0)) << "the left edge starts after 3 pixels";
        EXPECT_TRUE(Near(At(66, 64), 0, 255, 0)) << At(66, 64);
        EXPECT_TRUE(Near(At(50, 50), 0, 0, 255)) << At(50, 50);
        EXPECT_EQ(canvas->renderer().lastFrame().scaled, frame == kFrames[0] ? 1 : 0);
        EXPECT_FALSE(canvas->renderer().provisional()) << "nothing to draw again";
    }

    // The same picture stretched: its corners grow with it, which the checks above would see.
    sliced.image->drawMode = DrawMode::Simple;
    Render();
    EXPECT_TRUE(Near(At(34, 39), 255, 0, 0)) << At(34, 39);
}

// Drawn once at a size and left there (a part that stopped growing, the
// machine at rest), a picture is kept at that size on the spare frames that
// follow: the next time it is drawn, it is copied from there.
TEST_F(NodeRendererTest, APictureLeftOnScreenIsKeptAtItsSizeOnASpareFrame) {
    Node& sliced = Add(root, {0, 0}, {40, 30});
    sliced.image.emplace();
    sliced.image->sprite = catalog.LoadSprite("Images/nine");
    sliced.image->drawMode = DrawMode::Sliced;
    ASSERT_TRUE(canvas->RenderIfChanged(root, 50.0f));
    ASSERT_EQ(canvas->renderer().lastFrame().scaled, 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(canvas->RenderIfChanged(root, 50.0f)) << "spare";
    RenderWhole();
    EXPECT_EQ(canvas->renderer().lastFrame().scaled, 0) << "made on a spare frame";
    EXPECT_EQ(canvas->renderer().lastFrame().made, 0) << "before this frame";
}

TEST_F(NodeRendererTest, TiledPicturesRepeatAtTheirOwnSizeFromTheBottomLeft) {
    Node& tiled = Add(root, {0, 0}, {10, 3});  // pixels 45..54 x 49..51
    tiled.image.emplace();
    tiled.image->sprite = catalog.LoadSprite("Images/tile");
    tiled.image->drawMode = DrawMode::Tiled;
    for (const char* frame : kFrames) {
        SCOPED_TRACE(frame);
        RenderWhole();
        // Bottom row of pixels is the picture's bottom row: red at every 4th pixel.
        for (int x : {45, 49, 53}) EXPECT_TRUE(Near(At(x, 51), 255, 0, 0)) << x << " " << At(x, 51);
        for (int x : {46, 48, 52, 54}) EXPECT_TRUE(Near(At(x, 51), 0, 0, 255)) << x;
        EXPECT_TRUE(Near(At(45, 50), 0, 255, 0)) << "the picture's top row " << At(45, 50);
        // The third row shows the bottom of the second row of tiles: red again.
        EXPECT_TRUE(Near(At(45, 49), 255, 0, 0)) << At(45, 49);
        EXPECT_TRUE(Near(At(55, 51), 0, 0, 0)) << "nothing past the rectangle";
    }
}

TEST_F(NodeRendererTest, APictureThatCannotBeLoadedIsDrawnAsItsColour) {
    for (const char* file : {"missing.png", "broken.png"}) {
        SCOPED_TRACE(file);
        Node& n = Solid(root, {0, 0}, {10, 10}, {0, 1, 0, 1});
        auto sprite = std::make_shared<Sprite>();
        sprite->path = std::string("Images/") + file;
        sprite->file = (dir / file).string();
        sprite->size = {16, 16};
        n.image->sprite = sprite;
        Render();
        Render();  // reported once, not loaded again
        EXPECT_TRUE(Near(At(50, 50), 0, 255, 0)) << At(50, 50);
        EXPECT_EQ(canvas->renderer().pictureLoads(), 0u);
        root.DetachChild(n);
    }
}

TEST_F(NodeRendererTest, ButtonsShowTheirStateByTintOrBySwappedPicture) {
    struct Case {
        const char* what;
        ButtonTransition transition;
        bool pressed, interactable;
        int expect;  // grey level over black
    };
    auto white = std::make_shared<Sprite>();  // a missing picture: drawn as its colour
    Node& button = Solid(root, {0, 0}, {20, 20}, {1, 1, 1, 1});
    button.button.emplace();
    for (const Case c : {Case{"normal", ButtonTransition::DefaultFeedback, false, true, 255},
                         Case{"pressed", ButtonTransition::DefaultFeedback, true, true, 199},
                         Case{"disabled", ButtonTransition::DefaultFeedback, false, false, 99}}) {
        SCOPED_TRACE(c.what);
        button.button->transition = c.transition;
        button.button->pressed = c.pressed;
        button.button->interactable = c.interactable;
        Render();
        EXPECT_TRUE(Near(At(50, 50), c.expect, c.expect, c.expect)) << At(50, 50);
    }

    // Swapped pictures, without any tint.
    button.image->sprite = catalog.LoadSprite("Images/tile");
    button.button->transition = ButtonTransition::SpriteSwap;
    button.button->pressedSprite = catalog.LoadSprite("Images/nine");
    button.button->interactable = true;
    for (const char* frame : kFrames) {
        SCOPED_TRACE(frame);
        button.button->pressed = true;
        RenderWhole();
        EXPECT_TRUE(Near(At(50, 50), 0, 0, 255)) << "the nine-patch's centre " << At(50, 50);
        EXPECT_TRUE(Near(At(40, 40), 255, 0, 0)) << "and its corner " << At(40, 40);
        button.button->pressed = false;
        Render();
        EXPECT_TRUE(Near(At(40, 59), 255, 0, 0)) << "the tile's red column " << At(40, 59);
    }
}

TEST_F(NodeRendererTest, OutlinedTextHasPixelsOfBothColours) {
    Solid(root, {0, 0}, {100, 100}, {0, 0, 1, 1});
    Node& label = Text(root, {0, 0}, {100, 40}, "HI", 30, {1, 0, 0, 1});
    label.outline.emplace();
    label.outline->color = {0, 1, 0, 1};
    Render();
    const auto red = [](Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    const auto green = [](Pixel p) { return p.g > 200 && p.r < 60 && p.b < 60; };
    EXPECT_GT(Count(red), 30);
    EXPECT_GT(Count(green), 10) << "the outline peeks out below and to the right";

    label.outline.reset();
    Render();
    EXPECT_EQ(Count(green), 0);
}

TEST_F(NodeRendererTest, MissingGlyphsComeFromTheEmojiFontInTheirOwnColours) {
    // A star with its variation selector, in blue text: the star stays yellow.
    Text(root, {0, 0}, {100, 40}, "A \xE2\xAD\x90\xEF\xB8\x8F", 30, {0, 0, 1, 1});
    Render();
    const auto yellow = [](Pixel p) { return p.r > 180 && p.g > 140 && p.b < 90; };
    EXPECT_GT(Count(yellow), 30);
    const auto blue = [](Pixel p) { return p.b > 180 && p.r < 60 && p.g < 60; };
    EXPECT_GT(Count(blue), 20);
}

TEST_F(NodeRendererTest, ItalicMarkupIsDrawnWithTheItalicFace) {
    // The markup itself is never drawn, and the slanted text differs from the upright one.
    Node& label = Text(root, {0, 0}, {100, 40}, "<i>II</i>", 30, {1, 1, 1, 1});
    Render();
    const auto lit = [](Pixel p) { return p.r > 128; };
    const int italicInk = Count(lit);
    std::vector<Pixel> italic;
    for (int x = 0; x < 100; ++x) italic.push_back(At(x, 40));
    label.text->text = "II";
    Render();
    std::vector<Pixel> upright;
    for (int x = 0; x < 100; ++x) upright.push_back(At(x, 40));
    EXPECT_GT(italicInk, 20);
    EXPECT_NEAR(Count(lit), italicInk, italicInk / 3) << "the same two letters, not the tags";
    EXPECT_NE(italic, upright);
}

TEST_F(NodeRendererTest, BestFitNeverExceedsTheRequestedSize) {
    struct Case {
        const char* what;
        int fontSize, maxSize, minSize;
        Vec2 size;
        int atMost, atLeast;
    };
    const std::string text = "Free credits every hour";
    for (const Case c : {
             Case{"room to spare: its own size", 20, 60, 2, {100, 100}, 20, 20},
             Case{"the maximum caps it", 80, 16, 2, {100, 100}, 16, 16},
             Case{"a narrow box shrinks it", 40, 40, 2, {60, 20}, 12, 2},
             Case{"never below the minimum", 40, 40, 15, {10, 5}, 15, 15},
         }) {
        SCOPED_TRACE(c.what);
        Node& label = Text(root, {0, 0}, c.size, text, c.fontSize, {1, 1, 1, 1});
        label.text->bestFit = true;
        label.text->bestFitMaxSize = c.maxSize;
        label.text->bestFitMinSize = c.minSize;
        const int size = canvas->renderer().DrawnFontSize(label, canvas->Mapping(50.0f));
        EXPECT_LE(size, c.atMost);
        EXPECT_GE(size, c.atLeast);
        if (c.minSize < c.atMost) {
            // What fits is drawn inside the box.
            Render();
            const int x0 = 50 - static_cast<int>(c.size.x / 2),
                      y0 = 50 - static_cast<int>(c.size.y / 2);
            const auto lit = [](Pixel p) { return p.r > 40; };
            EXPECT_EQ(Count(lit, {0, 0, 100, y0}), 0) << "ink above the box";
            EXPECT_EQ(Count(lit, {0, 0, x0, 100}), 0) << "ink left of the box";
        }
        root.DetachChild(label);
    }
}

// The search starts from a guess; whatever range it starts from, it finds
// the same largest size that fits (one size larger would not, or the range
// ending there would find it).
TEST_F(NodeRendererTest, BestFitFindsTheLargestSizeThatFitsFromAnyRange) {
    for (const Vec2 box : {Vec2{60, 20}, Vec2{90, 12}, Vec2{30, 60}, Vec2{100, 9}}) {
        Node& label = Text(root, {0, 0}, box, "Free credits every hour", 40, {1, 1, 1, 1});
        label.text->bestFit = true;
        label.text->bestFitMinSize = 2;
        const auto fitted = [&](int maxSize) {
            label.text->bestFitMaxSize = maxSize;
            return canvas->renderer().DrawnFontSize(label, canvas->Mapping(50.0f));
        };
        const int found = fitted(40);
        ASSERT_LT(found, 40) << "the box is too small for the largest size";
        for (int maxSize = found; maxSize <= 40; ++maxSize) {
            EXPECT_EQ(fitted(maxSize), found) << box.x << " x " << box.y << ", up to " << maxSize;
        }
        root.DetachChild(label);
    }
}

TEST_F(NodeRendererTest, UnchangedTextIsNotDrawnAgainAndChangingTextStaysBounded) {
    Node& counter = Text(root, {0, 0}, {100, 40}, "0", 20, {1, 1, 1, 1});
    Render();
    Render();
    Render();
    EXPECT_EQ(canvas->renderer().textRenders(), 1u);
    // A counter running up: every value is new, the cache does not grow with them.
    for (int i = 1; i <= 400; ++i) {
        counter.text->text = std::to_string(i);
        Render();
    }
    EXPECT_EQ(canvas->renderer().textRenders(), 401u);
    EXPECT_LE(canvas->renderer().cachedTexts(), 256u);
    // A colour change only of alpha (a fade) needs no new text picture.
    counter.text->color.a = 0.5f;
    Render();
    EXPECT_EQ(canvas->renderer().textRenders(), 401u);
}

// Drawn by its tiles (transparent ones skipped, opaque ones copied, the rest
// blended), tinted or faded with the colour applied on the way: the same
// pixels as blending the whole picture "over" what is below, partial tiles,
// the canvas edge and a mask's clip included, and exactly SDL's.
TEST_F(NodeRendererTest, PicturesDrawnByTheirTilesMatchBlendingTheWholePicture) {
    // 70 x 45: a transparent band, an opaque one, then alpha rising to the right.
    constexpr int kW = 70, kH = 45;
    std::vector<std::uint32_t> argb(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t a = x < 20 ? 0u : x < 45 ? 255u : static_cast<std::uint32_t>(10 * (x - 44));
            const std::uint32_t r = (x * 7) % 256, g = (y * 11) % 256, b = 200;
            argb[y * kW + x] = a << 24u | r << 16u | g << 8u | b;
        }
    }
    ASSERT_TRUE(WritePng(dir / "bands.png", kW, kH, argb));
    auto sprite = std::make_shared<Sprite>();
    sprite->path = "Images/bands";
    sprite->file = (dir / "bands.png").string();
    sprite->size = {kW, kH};
    const Color background{0.2f, 0.4f, 0.6f, 1};
    Solid(root, {0, 0}, {100, 100}, background);
    Node& window = Add(root, {0, 0}, {100, 100});
    window.mask.emplace();
    window.mask->showGraphic = false;
    Node& picture = Add(window, {0, 0}, {kW, kH});
    picture.image.emplace();
    picture.image->sprite = sprite;

    struct Case {
        const char* what;
        Vec2 at;          // the picture's centre
        Vec2 windowSize;  // the mask over it
        Color color;
    };
    const std::vector<Case> cases{
        {"as it is", {0, 0}, {100, 100}, {1, 1, 1, 1}},
        {"faded", {0, 0}, {100, 100}, {1, 1, 1, 0.5f}},
        {"tinted", {0, 0}, {100, 100}, {0.5f, 1, 0.25f, 1}},
        {"tinted and faded", {0, 0}, {100, 100}, {0.5f, 1, 0.25f, 0.3f}},
        {"tinted as before", {0, 0}, {100, 100}, {1, 1, 1, 1}},
        {"half off the canvas", {-40, 30.5f}, {100, 100}, {1, 1, 1, 1}},
        {"clipped by a mask", {5, 3}, {33, 21}, {1, 1, 1, 0.8f}},
    };
    const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    // The same drawn by SDL alone: our own kernels give its pixels exactly.
    OffscreenCanvas bySdl(100, 100, catalog);
    bySdl.renderer().DrawInto(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picture.localPosition = {c.at.x, c.at.y, 0};
        picture.image->color = c.color;
        window.size = c.windowSize;
        Render();
        bySdl.Render(root, 50.0f);
        EXPECT_EQ(canvas->Pixels(), bySdl.Pixels()) << "drawn by SDL alone";
        EXPECT_GT(canvas->renderer().lastFrame().ownPixels, 0);
        // Edges rounded to the pixel, y up.
        const int left = static_cast<int>(std::lround(50.0f + c.at.x - kW / 2.0f));
        const int top = static_cast<int>(std::lround(50.0f - c.at.y - kH / 2.0f));
        const int clipL = 50 - static_cast<int>(c.windowSize.x) / 2;
        const int clipT = 50 - static_cast<int>(c.windowSize.y) / 2;
        int compared = 0, off = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                int r = byte(background.r), g = byte(background.g), b = byte(background.b);
                const int px = x - left, py = y - top;
                const bool inside = px >= 0 && px < kW && py >= 0 && py < kH && x >= clipL &&
                                    x < clipL + static_cast<int>(c.windowSize.x) && y >= clipT &&
                                    y < clipT + static_cast<int>(c.windowSize.y);
                if (inside) {
                    const std::uint32_t p = argb[py * kW + px];
                    const float a = static_cast<float>(p >> 24u) / 255.0f * c.color.a;
                    r = static_cast<int>(std::lround(((p >> 16u) & 255u) * c.color.r * a + r * (1 - a)));
                    g = static_cast<int>(std::lround(((p >> 8u) & 255u) * c.color.g * a + g * (1 - a)));
                    b = static_cast<int>(std::lround((p & 255u) * c.color.b * a + b * (1 - a)));
                    ++compared;
                }
                // SDL's blending rounds down by up to 1 % (a shift for /255).
                const Pixel got = At(x, y);
                const bool near = std::abs(got.r - r) <= 4 && std::abs(got.g - g) <= 4 &&
                                  std::abs(got.b - b) <= 4;
                if (!near && ++off <= 3) {
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << got << " for (" << r
                                  << ", " << g << ", " << b << ")";
                }
            }
        }
        EXPECT_EQ(off, 0);
        EXPECT_GT(compared, 0);
    }
}

// Drawn where it changed, on a canvas that keeps its pixels, against every
// node drawn over black each frame: each change, then frames enough for the
// still parts to settle into the layer, compared frame by frame.
TEST_F(NodeRendererTest, DrawingOnlyWhereTheFrameChangedGivesTheWholeFramesPixels) {
    OffscreenCanvas whole(100, 100, catalog);
    whole.renderer().SetLayered(false);
    Solid(root, {0, 0}, {100, 100}, {0.1f, 0.2f, 0.3f, 1});
    Node& box = Solid(root, {-20, 10}, {20, 20}, {1, 0, 0, 1});
    Node& over = Solid(root, {-10, 10}, {20, 20}, {0, 1, 0, 0.5f});
    Node& window = Solid(root, {20, -20}, {30, 30}, {0, 0, 1, 1});
    window.mask.emplace();
    Node& strip = Solid(window, {0, 0}, {10, 80}, {1, 1, 0, 1});
    Node& clear = Add(root, {38, 20}, {16, 40});  // a window drawing nothing itself
    clear.mask.emplace();
    clear.mask->showGraphic = false;
    Solid(clear, {0, 0}, {30, 30}, {0, 1, 1, 1});
    Node& label = Text(root, {0, 35}, {80, 20}, "12", 14, {1, 1, 1, 1});
    label.outline.emplace();
    Node& framed = Add(root, {-25, -25}, {30, 24});
    framed.image.emplace();
    framed.image->sprite = catalog.LoadSprite("Images/nine");
    framed.image->drawMode = DrawMode::Sliced;
    std::unique_ptr<Node> detached;

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a box moves under a half-transparent one", [&] { box.localPosition.x += 7; }},
        {"it moves out again", [&] { box.localPosition.x -= 30; }},
        {"the strip slides in its window", [&] { strip.localPosition.y -= 9; }},
        {"the window shrinks", [&] { window.size = {30, 12}; }},
        {"the window moves, its strip with it", [&] { window.localPosition.x -= 4; }},
        {"a window with no picture of its own narrows", [&] { clear.size.x = 6; }},
        {"a text changes", [&] { label.text->text = "1,250"; }},
        {"and fades", [&] { label.text->color.a = 0.4f; }},
        {"a box is hidden", [&] { box.active = false; }},
        {"and shown", [&] { box.active = true; }},
        {"a colour changes", [&] { over.image->color = {1, 1, 1, 0.7f}; }},
        {"a picture grows (scaled, then made at its size)",
         [&] { framed.size = {37, 29}; }},
        {"the box moves back under the half-transparent one",
         [&] { box.localPosition.x += 23; }},
        // Both still in the layer: only their order tells which one is on top.
        {"the box is drawn over the other one now",
         [&] { root.AddChild(root.DetachChild(box)); }},
        {"a node is taken out", [&] { detached = root.DetachChild(over); }},
        {"and a new one comes",
         [&] { Solid(root, {15, 15}, {12, 50}, {0.5f, 0, 0.5f, 0.8f}); }},
    };
    const auto both = [&](const std::string& when) {
        for (int frame = 0; frame < 12; ++frame) {
            canvas->Render(root, 50.0f);
            whole.Render(root, 50.0f);
            ASSERT_EQ(canvas->Pixels(), whole.Pixels()) << when << ", frame " << frame;
        }
    };
    both("at first");
    int partial = 0;
    for (const auto& [what, change] : changes) {
        change();
        canvas->Render(root, 50.0f);
        whole.Render(root, 50.0f);
        ASSERT_EQ(canvas->Pixels(), whole.Pixels()) << what;
        partial += canvas->renderer().lastFrame().damageRects > 0 ? 1 : 0;
        EXPECT_LT(canvas->renderer().lastFrame().redrawnPixels, 100 * 100) << what;
        both(what);
    }
    EXPECT_EQ(partial, static_cast<int>(changes.size())) << "each drew only where it changed";
    root.localPosition.y += 3;
    both("everything moved");
    detached.reset();
    both("a node taken out is gone for good");
    // The design mapped onto the pixels another way, as a resized window does.
    canvas->Render(root, 40.0f);
    whole.Render(root, 40.0f);
    EXPECT_EQ(canvas->Pixels(), whole.Pixels()) << "zoomed in";
    EXPECT_EQ(canvas->renderer().lastFrame().damageRects, 0) << "drawn whole";
}

// The layer is not copied under the solid block of a picture drawn over it
// (the reel panels over the spinning strips), but only while that picture is
// drawn as it was when its block was measured: faded or tinted in the same
// place, what is under it shows through again.
TEST_F(NodeRendererTest, ASolidBlockHidesTheLayerOnlyWhileItsPictureIsDrawnTheSame) {
    std::vector<std::uint32_t> opaque(64 * 64, 0xffc08040u);
    ASSERT_TRUE(WritePng(dir / "panel.png", 64, 64, opaque));
    auto sprite = std::make_shared<Sprite>();
    sprite->path = "Images/panel";
    sprite->file = (dir / "panel.png").string();
    sprite->size = {64, 64};
    OffscreenCanvas whole(100, 100, catalog);
    whole.renderer().SetLayered(false);
    Solid(root, {0, 0}, {100, 100}, {0.1f, 0.2f, 0.3f, 1});
    // Moving before the panel and under it: the panel stays out of the layer.
    Node& strip = Solid(root, {0, 0}, {8, 90}, {1, 1, 0, 1});
    Node& panel = Add(root, {0, 0}, {64, 64});
    panel.image.emplace();
    panel.image->sprite = sprite;
    // A still part the panel does not cover, so the layer holds something.
    Solid(root, {0, 42}, {90, 10}, {0, 1, 0, 1});

    const auto frame = [&](const std::string& when) {
        strip.localPosition.y = strip.localPosition.y > 0 ? -2.0f : 2.0f;
        canvas->Render(root, 50.0f);
        whole.Render(root, 50.0f);
        ASSERT_EQ(canvas->Pixels(), whole.Pixels()) << when;
    };
    for (int i = 0; i < 16; ++i) frame("settling, frame " + std::to_string(i));
    const auto& stats = canvas->renderer().lastFrame();
    ASSERT_GT(stats.stillUnits, 0);
    ASSERT_LT(stats.layerCopied, stats.redrawnPixels) << "the panel's block was cut out";
    struct Change {
        const char* what;
        Color color;
    };
    for (const Change& c : {Change{"faded", {1, 1, 1, 0.5f}}, Change{"opaque again", {1, 1, 1, 1}},
                            Change{"tinted and faded", {0.5f, 1, 0.5f, 0.25f}}}) {
        panel.image->color = c.color;
        for (int i = 0; i < 12; ++i) frame(std::string(c.what) + ", frame " + std::to_string(i));
    }
}

// Gone from the screen (a popup closed, a title faded), a picture's copies
// are released once kReleaseTicks frames went by without drawing them, the
// frames that drew nothing included; shown again, it is made again with the
// same pixels as a renderer that never released anything.
TEST_F(NodeRendererTest, APictureNoLongerDrawnIsReleasedAfterAWhileAndComesBackTheSame) {
    Solid(root, {0, 0}, {100, 100}, {0.1f, 0.2f, 0.3f, 1});
    Node& shown = Add(root, {0, 0}, {100, 100});
    Node& framed = Add(shown, {-15, 10}, {40, 30});  // made at its size
    framed.image.emplace();
    framed.image->sprite = catalog.LoadSprite("Images/nine");
    framed.image->drawMode = DrawMode::Sliced;
    Node& tinted = Add(shown, {25, -20}, {18, 18});  // made, and a tinted copy of that
    tinted.image.emplace();
    tinted.image->sprite = catalog.LoadSprite("Images/nine");
    tinted.image->color = {1, 0.5f, 0.25f, 1};
    Text(shown, {0, 35}, {80, 20}, "12", 14, {1, 1, 1, 1});
    OffscreenCanvas keeper(100, 100, catalog);  // draws every frame: releases nothing
    keeper.renderer().SetLayered(false);
    const auto frames = [&](int n, const std::string& when) {
        for (int i = 0; i < n; ++i) {
            Render();
            keeper.Render(root, 50.0f);
            ASSERT_EQ(canvas->Pixels(), keeper.Pixels()) << when << ", frame " << i;
        }
    };
    frames(4, "shown");
    // Sizes that stay on screen are kept on spare frames. (The colour is
    // applied as the kernels draw: no tinted copy is made here.)
    const auto spare = [&] {
        for (int i = 0; i < 4; ++i) canvas->RenderIfChanged(root, 50.0f);
    };
    spare();
    const std::vector<std::uint32_t> before = canvas->Pixels();
    for (const char* name : {"fitted", "texts"}) {
        EXPECT_GT(Held(name).entries, 0u) << name;
    }

    shown.active = false;
    Render();
    // Nothing changes from here: skipped frames, which count all the same.
    for (std::int64_t i = 0; i < NodeRenderer::kReleaseTicks - 40; ++i) {
        canvas->RenderIfChanged(root, 50.0f);
    }
    EXPECT_GT(Held("fitted").entries, 0u) << "not yet";
    for (int i = 0; i < 80; ++i) canvas->RenderIfChanged(root, 50.0f);
    for (const char* name : {"decoded", "fitted", "tinted", "texts"}) {
        EXPECT_EQ(Held(name).entries, 0u) << name;
        EXPECT_EQ(Held(name).bytes, 0u) << name;
    }

    shown.active = true;
    keeper.Render(root, 50.0f);  // it saw the tree without them too
    frames(4, "shown again");
    spare();
    EXPECT_EQ(canvas->Pixels(), before);
    EXPECT_GT(Held("fitted").entries, 0u) << "made again";
}

// What the still layer shows is on screen though nothing draws it: its
// pictures stay, and drawing them again (moved, or over a repaired layer)
// needs no new copy.
TEST_F(NodeRendererTest, PicturesTheStillLayerShowsStayWhileNothingDrawsThem) {
    Solid(root, {0, 0}, {100, 100}, {0.1f, 0.2f, 0.3f, 1});
    Node& framed = Add(root, {-15, 10}, {40, 30});
    framed.image.emplace();
    framed.image->sprite = catalog.LoadSprite("Images/nine");
    framed.image->drawMode = DrawMode::Sliced;
    for (int i = 0; i < 20; ++i) canvas->RenderIfChanged(root, 50.0f);
    ASSERT_GT(canvas->renderer().lastFrame().stillUnits, 0) << "it is in the layer";
    for (std::int64_t i = 0; i < 2 * NodeRenderer::kReleaseTicks; ++i) {
        canvas->RenderIfChanged(root, 50.0f);
    }
    EXPECT_EQ(Held("fitted").entries, 1u);
    framed.localPosition.x += 1;
    ASSERT_TRUE(canvas->RenderIfChanged(root, 50.0f));
    EXPECT_EQ(canvas->renderer().lastFrame().scaled, 0);
    EXPECT_EQ(canvas->renderer().lastFrame().made, 0);
}

}  // namespace
}  // namespace vornel
