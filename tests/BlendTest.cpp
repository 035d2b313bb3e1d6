// The renderer's own blending, every kernel this machine runs, against SDL's
// software renderer drawing the same picture: bit for bit, over a table of
// pictures, colours, widths around the vector widths, placements off the
// canvas and clips, onto the window's format and the canvas's; and every
// alpha against every colour.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Blend.h"

namespace vornel {
namespace {

using blend::Kernel;
using blend::Modulation;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A small, fixed stream of numbers: the same pictures every run.
struct Numbers {
    std::uint32_t state = 12345;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8u;
    }
};

// Every alpha a picture has: runs of transparent and opaque pixels longer
// than a vector (the kernels' shortcuts), alternating ones shorter, 1 and
// 254, and everything between; a transparent row and an opaque one.
std::vector<std::uint32_t> Picture(int w, int h, std::uint32_t seed) {
    Numbers n{seed};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 0;
            const int band = (x / 9 + y) % 6;
            if (y == 1) {
                a = 0;
            } else if (y == 2) {
                a = 255;
            } else if (band == 0) {
                a = 0;
            } else if (band == 1) {
                a = 255;
            } else if (band == 2) {
                a = x % 2 == 0 ? 0 : 255;
            } else if (band == 3) {
                a = x % 3 == 0 ? 1 : 254;
            } else {
                a = n.Next() & 255u;
            }
            px[static_cast<std::size_t>(y) * w + x] = a << 24u | (n.Next() & 0xffffffu);
        }
    }
    return px;
}

SurfacePtr SurfaceOf(std::vector<std::uint32_t>& px, int w, int h) {
    return SurfacePtr(
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888));
}

struct Case {
    const char* what;
    int w, h;       // the picture
    int x, y;       // where it goes on the 64 x 40 canvas
    Modulation m;   // its colour and alpha
    SDL_Rect clip;  // {0, 0, 0, 0}: none
    bool blend;     // over, or copied (SDL_BLENDMODE_NONE)
};

constexpr int kCanvasW = 64, kCanvasH = 40;

// A modulated picture as SDL's modulated copy makes it (the renderer's tinted copy).
void ModulatedBySdl(std::vector<std::uint32_t>& picture, int w, int h, Modulation m) {
    std::vector<std::uint32_t> original = picture;
    SurfacePtr from = SurfaceOf(original, w, h), into = SurfaceOf(picture, w, h);
    SDL_SetSurfaceBlendMode(from.get(), SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(from.get(), m.r, m.g, m.b);
    SDL_SetSurfaceAlphaMod(from.get(), m.a);
    EXPECT_EQ(SDL_BlitSurface(from.get(), nullptr, into.get(), nullptr), 0) << SDL_GetError();
}

// What SDL's software renderer draws for the case onto `canvas` (of `format`):
// copied with its modulation, or blended from its modulated copy.
std::vector<std::uint32_t> DrawnBySdl(const Case& c, std::vector<std::uint32_t> picture,
                                      std::vector<std::uint32_t> canvas, Uint32 format) {
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormatFrom(canvas.data(), kCanvasW, kCanvasH, 32,
                                                         kCanvasW * 4, format));
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
    if (c.blend) ModulatedBySdl(picture, c.w, c.h, c.m);
    SurfacePtr source = SurfaceOf(picture, c.w, c.h);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, source.get());
    EXPECT_NE(texture, nullptr) << SDL_GetError();
    SDL_SetTextureBlendMode(texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (!c.blend) {
        SDL_SetTextureColorMod(texture, c.m.r, c.m.g, c.m.b);
        SDL_SetTextureAlphaMod(texture, c.m.a);
    }
    if (c.clip.w > 0) SDL_RenderSetClipRect(renderer, &c.clip);
    const SDL_Rect dst{c.x, c.y, c.w, c.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderFlush(renderer);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    return canvas;
}

// The same through our kernels: the picture's part inside the clip and the canvas.
std::vector<std::uint32_t> DrawnByUs(const Case& c, const std::vector<std::uint32_t>& picture,
                                     std::vector<std::uint32_t> canvas) {
    SDL_Rect area{0, 0, kCanvasW, kCanvasH};
    const SDL_Rect placed{c.x, c.y, c.w, c.h};
    if (c.clip.w > 0) SDL_IntersectRect(&area, &c.clip, &area);
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&area, &placed, &shown)) return canvas;
    const blend::ConstPixels from{
        picture.data() + static_cast<std::size_t>(shown.y - c.y) * c.w + (shown.x - c.x), c.w * 4};
    const blend::Pixels into{canvas.data() + static_cast<std::size_t>(shown.y) * kCanvasW + shown.x,
                             kCanvasW * 4};
    if (c.blend) {
        blend::Over(from, into, shown.w, shown.h, c.m);
    } else {
        blend::Copy(from, into, shown.w, shown.h, c.m);
    }
    return canvas;
}

class BlendTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        kernels = blend::AvailableKernels();
        before = blend::ActiveKernel();
    }
    void TearDown() override {
        blend::UseKernel(before);
        SDL_Quit();
    }
    std::vector<Kernel> kernels;
    Kernel before = Kernel::kScalar;
};

TEST_F(BlendTest, EveryKernelDrawsWhatSdlDrawsPixelForPixel) {
    const Modulation none{}, faded{255, 255, 255, 128}, tinted{128, 255, 64, 255},
        both{200, 30, 255, 77}, gone{255, 255, 255, 0}, black{0, 0, 0, 255};
    const std::vector<Case> cases{
        {"one pixel", 1, 1, 5, 5, none, {}, true},
        {"three: less than a vector", 3, 6, 2, 3, none, {}, true},
        {"a vector of four", 4, 6, 0, 0, none, {}, true},
        {"five", 5, 6, 7, 1, none, {}, true},
        {"seven", 7, 6, 9, 2, none, {}, true},
        {"an AVX2 vector of eight", 8, 6, 3, 4, none, {}, true},
        {"nine", 9, 6, 1, 9, none, {}, true},
        {"fifteen", 15, 7, 20, 3, none, {}, true},
        {"sixteen", 16, 7, 20, 3, none, {}, true},
        {"seventeen", 17, 7, 20, 3, none, {}, true},
        {"a wide picture", 61, 33, 1, 2, none, {}, true},
        {"off the left and top", 40, 30, -13, -7, none, {}, true},
        {"off the right and bottom", 40, 30, 37, 21, none, {}, true},
        {"clipped inside", 50, 30, 5, 4, none, {11, 9, 23, 13}, true},
        {"clipped to one column", 50, 30, 5, 4, none, {20, 5, 1, 20}, true},
        {"faded", 37, 21, 4, 6, faded, {}, true},
        {"tinted", 37, 21, 4, 6, tinted, {}, true},
        {"tinted, faded and clipped", 37, 21, 4, 6, both, {9, 8, 19, 11}, true},
        {"faded to nothing", 37, 21, 4, 6, gone, {}, true},
        {"tinted black", 37, 21, 4, 6, black, {}, true},
        {"copied", 37, 21, 4, 6, none, {}, false},
        {"copied, tinted and faded", 37, 21, 4, 6, both, {}, false},
        {"copied, eleven wide and clipped", 11, 21, 30, 6, faded, {31, 0, 9, 40}, false},
    };
    const std::vector<std::uint32_t> background = Picture(kCanvasW, kCanvasH, 99);
    int roundedOtherwise = 0;
    for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        // The window's format has no alpha: nothing reads its top byte.
        const std::uint32_t compared = format == SDL_PIXELFORMAT_RGB888 ? 0xffffffu : ~0u;
        for (const Case& c : cases) {
            const std::vector<std::uint32_t> picture = Picture(c.w, c.h, 7u + c.w * 31u + c.h);
            const std::vector<std::uint32_t> want = DrawnBySdl(c, picture, background, format);
            for (const Kernel k : kernels) {
                ASSERT_TRUE(blend::UseKernel(k));
                const std::vector<std::uint32_t> got = DrawnByUs(c, picture, background);
                int off = 0;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    if (((got[i] ^ want[i]) & compared) != 0 && ++off <= 3) {
                        ADD_FAILURE() << c.what << ", " << blend::Name(k) << ", "
                                      << SDL_GetPixelFormatName(format) << ": pixel ("
                                      << i % kCanvasW << ", " << i / kCanvasW << ") is " << std::hex
                                      << got[i] << " where SDL draws " << want[i];
                    }
                }
            }
            // The table reaches pixels where SDL's shifts for /255 give other
            // values than rounding would: a kernel that rounded would fail.
            if (c.blend && c.m.none()) {
                for (std::size_t i = 0; i < want.size(); ++i) {
                    const int x = static_cast<int>(i % kCanvasW) - c.x;
                    const int y = static_cast<int>(i / kCanvasW) - c.y;
                    if (x < 0 || y < 0 || x >= c.w || y >= c.h || c.clip.w > 0) continue;
                    const std::uint32_t s = picture[static_cast<std::size_t>(y) * c.w + x];
                    const std::uint32_t a = s >> 24u, sg = (s >> 8u) & 255u;
                    const std::uint32_t dg = (background[i] >> 8u) & 255u;
                    const std::uint32_t exact = (sg * a + dg * (255u - a) + 127u) / 255u;
                    if (a > 0 && a < 255 && ((want[i] >> 8u) & 255u) != exact) ++roundedOtherwise;
                }
            }
        }
    }
    EXPECT_GT(roundedOtherwise, 100);
}

// Every alpha over every value of each channel, onto four targets, plain and
// modulated, against SDL's blit (a modulated picture blended from SDL's
// modulated copy of it, as the renderer draws a tinted or fading one).
TEST_F(BlendTest, EveryAlphaOverEveryColourAndEveryModulationMatchSdl) {
    // x: the source's value, y: its alpha; four targets below each. Rows
    // of 259 pixels end in a part of a vector.
    constexpr int kW = 259, kH = 256 * 4;
    std::vector<std::uint32_t> src(kW * kH), dst(kW * kH);
    const std::uint32_t targets[] = {0x00000000u, 0xffffffffu, 0x80406020u, 0x13fe01c8u};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x) & 255u,
                                a = static_cast<std::uint32_t>(y / 4);
            src[y * kW + x] = a << 24u | v << 16u | (255u - v) << 8u | (v * 7u & 255u);
            dst[y * kW + x] = targets[y % 4];
        }
    }
    // Over blends the modulated copy SDL makes; SDL's own modulated blend
    // (a texture it draws modulated) and its modulated copy take the
    // modulation themselves.
    enum class Way { kOver, kCopy, kAsSdlModulates };
    struct Mode {
        const char* what;
        Modulation m;
        Way way;
    };
    std::vector<Mode> modes{{"over", {}, Way::kOver}};
    for (int m = 0; m < 256; m += 17) {
        const auto v = static_cast<std::uint8_t>(m), w = static_cast<std::uint8_t>(255 - m);
        modes.push_back({"over, modulated", {v, w, v, v}, Way::kOver});
        modes.push_back({"copied, modulated", {w, v, v, v}, Way::kCopy});
        modes.push_back({"as SDL blends it modulated", {v, w, 255, w}, Way::kAsSdlModulates});
        modes.push_back({"as SDL blends it faded", {255, 255, 255, v}, Way::kAsSdlModulates});
    }
    for (const Mode& mode : modes) {
        std::vector<std::uint32_t> s = src, want = dst;
        if (mode.way == Way::kOver) ModulatedBySdl(s, kW, kH, mode.m);
        SurfacePtr from = SurfaceOf(s, kW, kH), into = SurfaceOf(want, kW, kH);
        SDL_SetSurfaceBlendMode(from.get(),
                                mode.way == Way::kCopy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (mode.way != Way::kOver) {
            SDL_SetSurfaceColorMod(from.get(), mode.m.r, mode.m.g, mode.m.b);
            SDL_SetSurfaceAlphaMod(from.get(), mode.m.a);
        }
        ASSERT_EQ(SDL_BlitSurface(from.get(), nullptr, into.get(), nullptr), 0) << SDL_GetError();
        for (const Kernel k : kernels) {
            ASSERT_TRUE(blend::UseKernel(k));
            std::vector<std::uint32_t> got = dst;
            const blend::ConstPixels from{src.data(), kW * 4};
            const blend::Pixels to{got.data(), kW * 4};
            if (mode.way == Way::kOver) {
                blend::Over(from, to, kW, kH, mode.m);
            } else if (mode.way == Way::kCopy) {
                blend::Copy(from, to, kW, kH, mode.m);
            } else {
                blend::OverAsSdlModulates(from, to, kW, kH, mode.m);
            }
            const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
            if (differs.first != got.end()) {
                const auto i = differs.first - got.begin();
                ADD_FAILURE() << mode.what << " (" << int{mode.m.r} << ", " << int{mode.m.g} << ", "
                              << int{mode.m.b} << ", " << int{mode.m.a} << "), " << blend::Name(k)
                              << ": source " << std::hex << src[i] << " over " << dst[i]
                              << " gives " << *differs.first << ", SDL " << *differs.second;
            }
        }
    }
}

// Stretched as SDL_SoftStretchLinear stretches, bit for bit: larger and
// smaller, by odd factors, from the smallest source it takes, one way only,
// the sizes the game draws at; and any run of columns of a row is that part
// of the whole row.
TEST_F(BlendTest, StretchingGivesSdlsBilinearPixels) {
    struct Size {
        int srcW, srcH, dstW, dstH;
    };
    const std::vector<Size> sizes{
        {2, 2, 2, 2},         {2, 2, 7, 5},     {3, 5, 2, 2},         {17, 9, 40, 23},
        {40, 23, 17, 9},      {64, 64, 63, 65}, {10, 10, 10, 31},     {31, 10, 10, 10},
        {100, 3, 37, 50},     {7, 7, 8, 8},     {380, 540, 320, 456}, {1040, 400, 877, 337},
        {340, 160, 297, 140},
    };
    for (const Size& z : sizes) {
        const std::string what = std::to_string(z.srcW) + " x " + std::to_string(z.srcH) + " to " +
                                 std::to_string(z.dstW) + " x " + std::to_string(z.dstH);
        std::vector<std::uint32_t> src = Picture(z.srcW, z.srcH, 3u + z.srcW);
        std::vector<std::uint32_t> want(static_cast<std::size_t>(z.dstW) * z.dstH);
        SurfacePtr from = SurfaceOf(src, z.srcW, z.srcH), into = SurfaceOf(want, z.dstW, z.dstH);
        ASSERT_EQ(SDL_SoftStretchLinear(from.get(), nullptr, into.get(), nullptr), 0)
            << SDL_GetError();
        for (const Kernel k : kernels) {
            ASSERT_TRUE(blend::UseKernel(k));
            std::vector<std::uint32_t> got(want.size());
            ASSERT_TRUE(blend::StretchLinear({src.data(), z.srcW * 4}, z.srcW, z.srcH,
                                             {got.data(), z.dstW * 4}, z.dstW, z.dstH))
                << what;
            const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
            if (differs.first != got.end()) {
                const auto i = differs.first - got.begin();
                ADD_FAILURE() << what << ", " << blend::Name(k) << ": pixel (" << i % z.dstW << ", "
                              << i / z.dstW << ") is " << std::hex << *differs.first << ", SDL's "
                              << *differs.second;
            }
            // A part of each row, as a picture clipped by the canvas is drawn.
            blend::LinearStretch rows({src.data(), z.srcW * 4}, z.srcW, z.srcH, z.dstW, z.dstH);
            const int x = z.dstW / 3, n = std::max(1, z.dstW / 2);
            std::vector<std::uint32_t> part(n);
            for (int y = z.dstH - 1; y >= 0; y -= 3) {
                rows.Row(y, x, n, part.data());
                ASSERT_TRUE(std::equal(part.begin(), part.end(), want.begin() + y * z.dstW + x))
                    << what << ", " << blend::Name(k) << ", row " << y;
            }
        }
    }
    std::vector<std::uint32_t> one(3), out(4);
    EXPECT_FALSE(blend::StretchLinear({one.data(), 4}, 1, 3, {out.data(), 8}, 2, 2))
        << "a source one pixel wide is not taken";
}

TEST_F(BlendTest, TheFastestKernelIsChosenAndAnUnavailableOneRefused) {
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), Kernel::kScalar);
    EXPECT_EQ(before, kernels.back()) << "the fastest one this processor runs";
#if defined(__x86_64__)
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), Kernel::kSse2), kernels.end())
        << "SSE2 is x86-64's baseline";
    EXPECT_EQ(std::find(kernels.begin(), kernels.end(), Kernel::kAvx2) != kernels.end(),
              __builtin_cpu_supports("avx2") != 0);
#endif
    if (std::find(kernels.begin(), kernels.end(), Kernel::kAvx2) == kernels.end()) {
        EXPECT_FALSE(blend::UseKernel(Kernel::kAvx2));
        EXPECT_EQ(blend::ActiveKernel(), before);
    }
}

}  // namespace
}  // namespace vornel
