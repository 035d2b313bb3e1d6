#pragma once

// PNG and JPEG to pixels and back, for pictures that come from outside (a
// download, a cache file). The format is told by the first bytes, never by a
// name, and the header's size is checked before anything is decoded.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Parts.h"

namespace vornel {

// The largest picture taken from outside, a side.
inline constexpr int kMaxPictureSide = 4096;

// None, with the reason in `error`, for anything but a whole PNG or JPEG of
// at most `maxSide` pixels a side.
std::shared_ptr<const PixelImage> DecodePicture(std::string_view bytes, std::string& error,
                                                int maxSide = kMaxPictureSide);

// The encoded file's bytes; empty, with the reason in `error`, on failure.
std::string EncodePng(const PixelImage& image, std::string& error);
// JPEG has no alpha: the colours are kept as they are. 75 is the usual default.
std::string EncodeJpeg(const PixelImage& image, std::string& error, int quality = 75);

// Frees what decoding keeps per thread (the codec's error text); a thread
// that decoded calls it before it ends.
void ReleasePictureCodecThread();

}  // namespace vornel
