#pragma once

// The renderer's own "over" and copy of 32-bit pixels (0xAARRGGBB in a native
// word: ARGB8888, or XRGB8888 whose top byte nothing reads), for pictures it
// draws straight into a software canvas. Each gives exactly the pixels SDL
// 2.26's software blitter gives for the same picture, colour and alpha
// (SDL_BLENDMODE_BLEND and _NONE, with or without modulation), so a frame may
// mix our drawing with SDL's (the still layer, texts) and stay pixel for
// pixel the frame SDL alone would draw:
//
//   modulated       c' = c * m / 255 for each of A, R, G, B (truncated): SDL's
//                   modulated copy, which makes the renderer's tinted copy
//                   of a picture; a modulated "over" blends that copy, as
//                   the renderer does (not SDL's own modulated blend, which
//                   divides by 255 where this shifts)
//   over (a = c'A)  a = 0: the target stays; a = 255: c' replaces it; else
//                   R, G, B: (c' * a >> 8) + (d * (255 - a) >> 8)
//                   A:       (a * 255 >> 8) + (dA * (255 - a) >> 8)
//
// The shifts for /255 are SDL's (its MMX blitter, which 2.26 takes for a
// picture with alpha on every x86-64): they darken by up to 2 levels, white
// over white at a = 128 stays 253, and we keep that, as the price of
// drawing part of a frame ourselves and the rest through SDL. A test checks
// every kernel against SDL's own blit over a table of pictures, colours,
// widths and clips.
//
// Kernels: scalar (the reference, and the last pixels of a row); the
// compiler's portable vector types (GCC and Clang vector extensions: SSE2
// code here, wasm SIMD in a browser build compiled with -msimd128); SSE2
// (x86-64's baseline); AVX2, taken at run time when the processor has it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornel::blend {

// What a picture's pixels are multiplied by (255: unchanged).
struct Modulation {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool none() const { return (r & g & b & a) == 255; }
    friend bool operator==(const Modulation&, const Modulation&) = default;
};

// A rectangle's pixels: its first one, and the bytes from a row to the next.
struct Pixels {
    std::uint32_t* first = nullptr;
    std::ptrdiff_t pitch = 0;
};
struct ConstPixels {
    const std::uint32_t* first = nullptr;
    std::ptrdiff_t pitch = 0;
};

// `w` x `h` pixels of `src` over those of `dst` (which must not overlap).
void Over(ConstPixels src, Pixels dst, int w, int h, Modulation m = {});
// The same pixels put in place of `dst`'s, modulated, alpha included; `src`
// may be `dst` itself (a picture tinted in place).
void Copy(ConstPixels src, Pixels dst, int w, int h, Modulation m = {});
// As SDL blends a texture it draws with colour or alpha modulation itself (a
// text fading, a shadow at half alpha), exactly: its own modulated blend,
// which divides by 255 where Over shifts, c' = c * m / 255 for each channel,
// then each colour (c' * a' / 255) + d * (255 - a') / 255 and alpha
// a' + dA * (255 - a') / 255. Without modulation SDL takes Over instead.
void OverAsSdlModulates(ConstPixels src, Pixels dst, int w, int h, Modulation m);

// A whole picture stretched to another size by SDL 2.26's bilinear filter
// (SDL_SoftStretchLinear, as it runs on x86-64), bit for bit, one row of the
// result at a time and only the columns asked for: a picture at a size of
// the moment goes from here straight into the canvas, only where it shows.
//   each axis   step = (source << 16) / size; the first centre at
//               (step + 1) / 2 - 0.5 in 16.16; 7-bit weights; outside the
//               source's first and last centres, its edge pixel
//   each pixel  vertical k = top * (128 - fy) + bottom * fy, exact; then
//               (k_left * (128 - fx) + k_right * fx) >> 14
// Sources narrower or lower than 2 pixels are not taken (valid() is false).
class LinearStretch {
  public:
    LinearStretch(ConstPixels src, int srcW, int srcH, int dstW, int dstH);
    bool valid() const { return valid_; }
    // Columns [x, x + n) of row `y` of the result, into `out`.
    void Row(int y, int x, int n, std::uint32_t* out);

  private:
    ConstPixels src_;
    int srcW_ = 0, srcH_ = 0;
    bool valid_ = false;
    // Per pixel of the result, along each axis: the first source pixel and
    // the second one's weight (0 to 128; a column's with the first's as one
    // word); the second is the next one, or the same at the edges, where
    // the weight is 0 or 128.
    std::vector<std::int32_t> colIndex_, rowIndex_, rowNext_;
    std::vector<std::uint32_t> colWeights_;
    std::vector<std::uint8_t> rowFrac_;
    // The vertical blend of the source rows of the row last asked for,
    // 4 lanes a pixel, for the source columns [kFrom_, kTo_).
    std::vector<std::uint16_t> k_;
    int kRow_ = -1, kFrom_ = 0, kTo_ = 0;
};
// The whole of `src` (srcW x srcH) stretched into `dst` (dstW x dstH); false
// (nothing drawn) where LinearStretch does not take the source.
bool StretchLinear(ConstPixels src, int srcW, int srcH, Pixels dst, int dstW, int dstH);

enum class Kernel { kScalar, kVector, kSse2, kAvx2 };
const char* Name(Kernel kernel);
// Those this build and this processor can run, the fastest last.
std::vector<Kernel> AvailableKernels();
Kernel ActiveKernel();
// For tests and benchmarks; false (and no change) when it is not available.
bool UseKernel(Kernel kernel);

}  // namespace vornel::blend
