// A downloaded or cached promotion picture: told apart by its first bytes,
// its size read from the header before anything is decoded, then decoded by
// libpng (PNG, every colour type and depth) or SDL_image's libjpeg-turbo
// loader (a JPEG that reaches its end marker). A picture that decodes is
// re-encoded for the cache as the game does, and the cached file must decode
// again to the same size (and, for PNG, the same pixels).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "platform/net/PictureCodec.h"

namespace {

using namespace vornel;

// The cache copy is made for every picture, but the fuzzer only pays for it
// on small ones: the decoding is what takes outside bytes.
constexpr std::size_t kMaxPixelsToReencode = 64 * 64;

void CheckReencoded(const PixelImage& image) {
    std::string error;
    const std::string png = EncodePng(image, error);
    FUZZ_CHECK(!png.empty());
    const auto fromPng = DecodePicture(png, error);
    FUZZ_CHECK(fromPng != nullptr);
    FUZZ_CHECK(fromPng->width == image.width && fromPng->height == image.height);
    FUZZ_CHECK(fromPng->argb == image.argb);

    const std::string jpeg = EncodeJpeg(image, error);
    FUZZ_CHECK(!jpeg.empty());
    const auto fromJpeg = DecodePicture(jpeg, error);
    FUZZ_CHECK(fromJpeg != nullptr);
    FUZZ_CHECK(fromJpeg->width == image.width && fromJpeg->height == image.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto picture = DecodePicture(fuzz::AsText(data, size), error);
    if (!picture) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(picture->width > 0 && picture->width <= kMaxPictureSide);
    FUZZ_CHECK(picture->height > 0 && picture->height <= kMaxPictureSide);
    const std::size_t pixels = static_cast<std::size_t>(picture->width) * picture->height;
    FUZZ_CHECK(picture->argb.size() == pixels);
    if (pixels <= kMaxPixelsToReencode) CheckReencoded(*picture);
    return 0;
}
