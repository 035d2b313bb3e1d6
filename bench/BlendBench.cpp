// The renderer's own blending against SDL's, per pixel: a picture the size of
// a reel's glass at 1080 x 1920 (320 x 456), translucent everywhere, over an
// opaque canvas, by each kernel this processor runs and by SDL's software
// blitter (what a frame spent its time in before). Arguments: the kernel
// (0 scalar, 1 portable vectors, 2 SSE2, 3 AVX2, 4 SDL), and 1 to modulate
// (a fading picture: SDL blends from its tinted copy, made apart).

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/render/Blend.h"

namespace {

using namespace vornel;

constexpr int kW = 320, kH = 456;

void BM_BlendOver(benchmark::State& state) {
    const auto kernel = static_cast<int>(state.range(0));
    const bool faded = state.range(1) != 0;
    std::vector<std::uint32_t> picture(kW * kH), canvas(kW * kH);
    std::uint32_t n = 1;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        n = n * 1664525u + 1013904223u;
        picture[i] = (1u + (n >> 24u) % 254u) << 24u | (n & 0xffffffu);
        canvas[i] = 0xff000000u | (n >> 8u);
    }
    const blend::Modulation m = faded ? blend::Modulation{255, 255, 255, 160} : blend::Modulation{};
    const blend::Kernel before = blend::ActiveKernel();
    if (kernel < 4 && !blend::UseKernel(static_cast<blend::Kernel>(kernel))) {
        state.SkipWithError("this processor does not run that kernel");
        return;
    }
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), kW, kH, 32, kW * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(canvas.data(), kW, kH, 32, kW * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    if (faded) SDL_SetSurfaceAlphaMod(src, m.a);
    for (auto _ : state) {
        if (kernel == 4) {
            SDL_BlitSurface(src, nullptr, dst, nullptr);
        } else {
            blend::Over({picture.data(), kW * 4}, {canvas.data(), kW * 4}, kW, kH, m);
        }
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    blend::UseKernel(before);
    state.counters["ns_per_px"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kW * kH,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(kernel == 4 ? "SDL" : blend::Name(static_cast<blend::Kernel>(kernel)));
}
BENCHMARK(BM_BlendOver)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The title picture popping in: 1040 x 400 stretched to 878 x 338, per pixel
// of the result, by SDL_SoftStretchLinear (0) and by ours (1).
void BM_StretchLinear(benchmark::State& state) {
    constexpr int kSw = 1040, kSh = 400, kDw = 878, kDh = 338;
    std::vector<std::uint32_t> picture(kSw * kSh), out(kDw * kDh);
    std::uint32_t n = 7;
    for (auto& p : picture) {
        n = n * 1664525u + 1013904223u;
        p = n;
    }
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), kSw, kSh, 32, kSw * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(out.data(), kDw, kDh, 32, kDw * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            SDL_SoftStretchLinear(src, nullptr, dst, nullptr);
        } else {
            blend::StretchLinear({picture.data(), kSw * 4}, kSw, kSh, {out.data(), kDw * 4}, kDw,
                                 kDh);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    state.counters["ns_per_px"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kDw * kDh,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 0 ? "SDL" : "ours");
}
BENCHMARK(BM_StretchLinear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "platform/render/SurfaceTools.h"

namespace {

// A picture halved (the title drawn at a fifth of its size starts from its
// quarter): 1040 x 400 to 520 x 200, per pixel of the result.
void BM_Halve(benchmark::State& state) {
    vornel::sdl::SurfacePtr picture = vornel::surface::Create(1040, 400);
    std::uint32_t n = 11;
    for (int y = 0; y < picture->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture->pixels) +
                                                     y * picture->pitch);
        for (int x = 0; x < picture->w; ++x) {
            n = n * 1664525u + 1013904223u;
            row[x] = n;
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(vornel::surface::Halve(*picture));
    state.counters["ns_per_px"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 520 * 200,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Halve)->Unit(benchmark::kMicrosecond);

}  // namespace
