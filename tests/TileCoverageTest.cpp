// A picture's tiles and the largest block of solid ones, which the renderer
// counts on to hide whatever lies under the picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"

namespace vornel {
namespace {

// A picture drawn from rows of characters, one pixel each: '#' opaque, '+'
// half transparent, '.' transparent.
sdl::SurfacePtr Picture(const std::vector<std::string>& rows) {
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    sdl::SurfacePtr s = surface::Create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const Uint32 a = rows[y][x] == '#' ? 255u : rows[y][x] == '+' ? 128u : 0u;
            row[x] = a << 24u | 0x336699u;
        }
    }
    return s;
}

TEST(TileCoverage, TheSolidBlockIsTheLargestRectangleOfOpaqueTiles) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int x, y, w, h;
    };
    // Tiles of 2 pixels; the last column and row of a picture may be narrower.
    const Case cases[] = {
        {"all opaque, an odd size", {"#####", "#####", "#####"}, 0, 0, 5, 3},
        {"rounded corners leave the middle band",
         {".####.", "######", "######", "######", ".####."},
         0, 2, 6, 2},
        {"a half-transparent pixel spoils its tile",
         {"####", "#+##", "####", "####"},
         0, 2, 4, 2},
        {"a tall column beats a short wide row",
         {"##....", "##....", "######", "##....", "##....", "##...."},
         0, 0, 2, 6},
        {"nothing opaque", {"++..", "++.."}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const sdl::SurfacePtr picture = Picture(c.rows);
        const surface::TileCoverage cover = surface::MeasureCoverage(*picture, 2);
        EXPECT_EQ(cover.solid, (IntRect{c.x, c.y, c.w, c.h})) << c.what;
    }
}

}  // namespace
}  // namespace vornel

namespace vornel {
namespace {

// Halving averages each 2 x 2 block weighted by alpha, rounded, dividing by
// the block's alpha without a division: against the plain quotients over
// every alpha sum (1 to 1020) and colour extremes, odd edges included.
TEST(Halving, WeightsByAlphaAndRoundsAsDividingWould) {
    constexpr int kW = 255 * 2 + 1, kH = 9;
    sdl::SurfacePtr s = surface::Create(kW, kH);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kW; ++x) {
            const Uint32 a = static_cast<Uint32>((x + y * 37) % 256);
            const Uint32 c = (x * 97u + y * 13u) & 255u;
            row[x] = a << 24u | c << 16u | (255u - c) << 8u | ((x % 3 == 0) ? 255u : 1u);
        }
    }
    sdl::SurfacePtr half = surface::Halve(*s);
    ASSERT_TRUE(half);
    ASSERT_EQ(half->w, (kW + 1) / 2);
    ASSERT_EQ(half->h, (kH + 1) / 2);
    const auto at = [](const SDL_Surface& p, int x, int y) {
        x = std::min(x, p.w - 1);
        y = std::min(y, p.h - 1);
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(p.pixels) +
                                               y * p.pitch)[x];
    };
    int off = 0;
    for (int y = 0; y < half->h; ++y) {
        for (int x = 0; x < half->w; ++x) {
            Uint32 sa = 0, sum[3] = {0, 0, 0}, plain[3] = {0, 0, 0};
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                const Uint32 p = at(*s, 2 * x + dx, 2 * y + dy), a = p >> 24u;
                sa += a;
                for (int c = 0; c < 3; ++c) {
                    sum[c] += ((p >> (16 - 8 * c)) & 255u) * a;
                    plain[c] += (p >> (16 - 8 * c)) & 255u;
                }
            }
            Uint32 want = sa == 0 ? 0u : ((sa + 2) / 4) << 24u;
            for (int c = 0; c < 3; ++c) {
                want |= (sa == 0 ? plain[c] / 4 : (sum[c] + sa / 2) / sa) << (16 - 8 * c);
            }
            if (at(*half, x, y) != want && ++off <= 3) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << at(*half, x, y)
                              << " for " << want;
            }
        }
    }
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace vornel
