// The per-pixel passes every decoded picture goes through before its first
// frame (halving, bleeding colour into transparent pixels, the tiles'
// coverage) are written for speed; here each is held to its rule written
// plainly, pixel for pixel, on every picture of the game and on noise with
// every kind of alpha at odd sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {
namespace {

Uint32* Row(SDL_Surface& s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s.pixels) + y * s.pitch);
}
Uint32 Pixel(const SDL_Surface& s, int x, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch)[x];
}
Uint32 A(Uint32 p) {
    return p >> 24u;
}
Uint32 Channel(Uint32 p, int shift) {
    return (p >> shift) & 255u;
}

// Each output pixel is the alpha-weighted mean of its 2x2 block (the last row
// or column counted twice at an odd edge), alpha rounded; a block with no
// alpha at all keeps the plain mean of its colours.
sdl::SurfacePtr PlainHalve(const SDL_Surface& src) {
    const int w = (src.w + 1) / 2, h = (src.h + 1) / 2;
    sdl::SurfacePtr out = surface::Create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, src.w - 1), x1 = std::min(2 * x + 1, src.w - 1);
            const int y0 = std::min(2 * y, src.h - 1), y1 = std::min(2 * y + 1, src.h - 1);
            const std::array<Uint32, 4> px{Pixel(src, x0, y0), Pixel(src, x1, y0),
                                           Pixel(src, x0, y1), Pixel(src, x1, y1)};
            Uint32 sa = 0;
            for (Uint32 p : px) sa += A(p);
            Uint32 value = 0;
            if (sa == 0) {
                for (int shift : {16, 8, 0}) {
                    Uint32 sum = 0;
                    for (Uint32 p : px) sum += Channel(p, shift);
                    value |= (sum / 4) << shift;
                }
            } else {
                value = ((sa + 2) / 4) << 24u;
                for (int shift : {16, 8, 0}) {
                    Uint32 sum = 0;
                    for (Uint32 p : px) sum += Channel(p, shift) * A(p);
                    value |= ((sum + sa / 2) / sa) << shift;
                }
            }
            Row(*out, y)[x] = value;
        }
    }
    return out;
}

// A pixel of alpha 0 takes the mean colour of its neighbours (of the picture
// as it came) whose alpha is not 0, if it has any; nothing else changes.
sdl::SurfacePtr PlainBleed(const SDL_Surface& src) {
    sdl::SurfacePtr out(SDL_DuplicateSurface(const_cast<SDL_Surface*>(&src)));
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            if (A(Pixel(src, x, y)) != 0) continue;
            Uint32 n = 0;
            std::array<Uint32, 3> sum{};
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, src.h - 1); ++yy) {
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, src.w - 1); ++xx) {
                    const Uint32 p = Pixel(src, xx, yy);
                    if (A(p) == 0) continue;
                    ++n;
                    sum[0] += Channel(p, 16);
                    sum[1] += Channel(p, 8);
                    sum[2] += Channel(p, 0);
                }
            }
            if (n > 0) Row(*out, y)[x] = (sum[0] / n) << 16u | (sum[1] / n) << 8u | sum[2] / n;
        }
    }
    return out;
}

// A tile is clear when every pixel of it has alpha 0, solid when every one
// has 255, else mixed.
std::vector<surface::TileCoverage::Kind> PlainKinds(const SDL_Surface& s, int tile) {
    const int cols = (s.w + tile - 1) / tile, rows = (s.h + tile - 1) / tile;
    std::vector<surface::TileCoverage::Kind> kinds;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            bool clear = true, solid = true;
            for (int y = row * tile; y < std::min((row + 1) * tile, s.h); ++y) {
                for (int x = col * tile; x < std::min((col + 1) * tile, s.w); ++x) {
                    clear = clear && A(Pixel(s, x, y)) == 0;
                    solid = solid && A(Pixel(s, x, y)) == 255;
                }
            }
            kinds.push_back(clear   ? surface::TileCoverage::kClear
                            : solid ? surface::TileCoverage::kSolid
                                    : surface::TileCoverage::kMixed);
        }
    }
    return kinds;
}

// The first pixel where two pictures differ, or "" when they are equal.
std::string FirstDifference(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) {
        return "size " + std::to_string(a.w) + "x" + std::to_string(a.h) + " against " +
               std::to_string(b.w) + "x" + std::to_string(b.h);
    }
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %08x against %08x", x, y,
                              Pixel(a, x, y), Pixel(b, x, y));
                return text;
            }
        }
    }
    return "";
}

struct Case {
    std::string name;
    sdl::SurfacePtr pixels;
};

// Noise in which opaque, clear and partly transparent pixels come in runs,
// as at the edges of drawn shapes, and alone.
sdl::SurfacePtr Noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    sdl::SurfacePtr s = surface::Create(w, h);
    Uint32 alpha = 255;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (random() % 7 == 0) {
                const Uint32 pick = random() % 4;
                alpha = pick == 0 ? 0u : pick == 1 ? 255u : pick == 2 ? 1u + random() % 254 : 254u;
            }
            Row(*s, y)[x] = alpha << 24u | (random() & 0xffffffu);
        }
    }
    return s;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const ResourceCatalog catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
    for (const SpriteRef& sprite : catalog.AllSprites()) {
        std::string error;
        sdl::SurfacePtr pixels = surface::LoadPicture(sprite->file, error);
        EXPECT_NE(pixels, nullptr) << sprite->file << ": " << error;
        if (pixels) cases.push_back({sprite->path, std::move(pixels)});
    }
    unsigned seed = 1;
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {7, 5}, {33, 31}, {64, 65}, {101, 77}}) {
        cases.push_back(
            {"noise " + std::to_string(w) + "x" + std::to_string(h), Noise(w, h, seed++)});
    }
    return cases;
}

TEST(PictureLoops, HalvingBleedingAndCoverageFollowTheirPlainRules) {
    const std::vector<Case> cases = Cases();
    ASSERT_GT(cases.size(), 50u) << "the game's pictures were not found";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SDL_Surface& src = *c.pixels;
        sdl::SurfacePtr halved = surface::Halve(src);
        ASSERT_NE(halved, nullptr);
        EXPECT_EQ(FirstDifference(*halved, *PlainHalve(src)), "") << "halved";

        sdl::SurfacePtr bled(SDL_DuplicateSurface(const_cast<SDL_Surface*>(&src)));
        surface::BleedIntoTransparent(*bled);
        EXPECT_EQ(FirstDifference(*bled, *PlainBleed(src)), "") << "bled";

        for (int tile : {32, 5}) {
            const surface::TileCoverage coverage = surface::MeasureCoverage(src, tile);
            EXPECT_EQ(coverage.kinds, PlainKinds(src, tile)) << "tiles of " << tile;
        }
    }
}

}  // namespace
}  // namespace vornel
