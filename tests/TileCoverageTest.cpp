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
