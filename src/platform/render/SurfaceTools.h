#pragma once

// Pixel work done once per picture or per text, never per frame: decoding,
// shrinking, compositing. Every surface here is ARGB8888 with straight alpha.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/engine/Parts.h"
#include "platform/render/SdlHandles.h"

namespace vornel::surface {

// Decodes a PNG or JPEG, recognised by its first bytes rather than its name;
// anything else, or a picture larger than 8192 pixels a side, is refused
// before decoding. None with the reason in `error` on failure.
sdl::SurfacePtr LoadPicture(const std::string& file, std::string& error);
// LoadPicture, then halved `halvings` times (see Halve).
sdl::SurfacePtr LoadHalved(const std::string& file, int halvings, std::string& error);
// The same for bytes in memory, with at most `maxSide` pixels a side (a PNG's
// or JPEG's header is read before anything is decoded, a PNG must hold every
// chunk it declares, up to IEND, and a JPEG must reach its end marker). Every
// PNG colour type and bit depth comes out as the 8-bit ARGB of the picture;
// nothing is printed about a damaged one.
sdl::SurfacePtr DecodePicture(const unsigned char* data, std::size_t size, int maxSide,
                              std::string& error);
// Pixels in memory and back; none when the image's size and pixels disagree.
sdl::SurfacePtr FromPixels(const PixelImage& image);
PixelImage ToPixels(const SDL_Surface& argb);

sdl::SurfacePtr Create(int width, int height);  // transparent
sdl::SurfacePtr ToArgb(sdl::SurfacePtr surface);

// Half the size each way, averaging 2 x 2 blocks weighted by alpha so that
// transparent pixels do not darken the edges.
sdl::SurfacePtr Halve(const SDL_Surface& source);
// Exactly `width` x `height`: halved while at least twice too large, then
// interpolated.
sdl::SurfacePtr Resize(const SDL_Surface& source, int width, int height);
// The same into `area` of `target` (its pixels there replaced): no surface of
// that size in between. False when `area` is empty or not inside `target`.
bool ResizeInto(SDL_Surface& target, const SDL_Rect& area, const SDL_Surface& source);

// All of `source` stretched into all of `target` as SDL_SoftStretchLinear
// does (the same pixels, by our own kernels where both are ARGB8888); false
// when it cannot.
bool StretchLinear(const SDL_Surface& source, SDL_Surface& target);

// A texture of `pixels` for `renderer` whose pixels can be read back: a
// streaming one (a software renderer's is a surface it hands out without a
// copy); else as SDL_CreateTextureFromSurface makes it. Blended by default.
SDL_Texture* ReadableTexture(SDL_Renderer* renderer, const SDL_Surface& pixels);

// A copy of the `area` of `source`.
sdl::SurfacePtr Crop(const SDL_Surface& source, const SDL_Rect& area);
// Puts `source` into `target` at (x, y) as it is, alpha included: no blending.
void Copy(SDL_Surface& target, const SDL_Surface& source, int x, int y);

// Gives fully transparent pixels the colour of their visible neighbours, so a
// scaled picture's edges blend towards its own colour instead of black.
void BleedIntoTransparent(SDL_Surface& surface);
bool IsOpaque(const SDL_Surface& surface);
// How a picture covers what is under it, in square tiles: each tile fully
// transparent, fully opaque, or neither. Drawing skips the first, copies
// the second and blends only the rest; the pixels are the same as blending
// it all, at a fraction of the cost.
struct TileCoverage {
    enum Kind : std::uint8_t { kClear, kMixed, kSolid };
    int tile = 0;  // pixels on a side; the last column and row may be narrower
    int cols = 0, rows = 0;
    std::vector<Kind> kinds;  // row by row, from the top
    // The largest rectangle of solid tiles, in the picture's pixels (empty
    // when none is solid): what the picture hides whatever lies under it.
    IntRect solid;
    Kind At(int col, int row) const { return kinds[static_cast<std::size_t>(row) * cols + col]; }
};
TileCoverage MeasureCoverage(const SDL_Surface& surface, int tile = 32);

// Draws `source` over `target` at (x, y), straight alpha "over".
void BlendOver(SDL_Surface& target, const SDL_Surface& source, int x, int y);
// Every pixel becomes (r, g, b), keeping its alpha: a silhouette.
void Recolour(SDL_Surface& surface, Uint8 r, Uint8 g, Uint8 b);

}  // namespace vornel::surface
