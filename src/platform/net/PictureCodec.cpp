/*
 * Turns PNG or JPEG bytes into pixels and pixels into such bytes, wholly in memory. Decoding goes
 * through a surface that surface::DecodePicture makes and ToPixels turns into a PixelImage. Both
 * encoders share Encode, which hands SDL_image a write stream whose callbacks fill a string.
 * Failure shows as a null or empty result, and Encode touches `error` only then.
 */
#include "platform/net/PictureCodec.h"

#include <SDL_image.h>
#include <SDL_thread.h>

#include <algorithm>
#include <cstring>

#include "platform/render/SdlHandles.h"
#include "platform/render/SurfaceTools.h"

namespace vornel {
namespace {

// An SDL_RWops that appends what is written to a string.
struct GrowingBuffer {
    std::string bytes;
    // May lie past the end after a seek; the next write then fills the gap with zero bytes.
    std::size_t at = 0;
};

Sint64 BufferSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<GrowingBuffer*>(rw->hidden.unknown.data1)->bytes.size());
}
Sint64 BufferSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* b = static_cast<GrowingBuffer*>(rw->hidden.unknown.data1);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(b->at);
    if (whence == RW_SEEK_END) base = static_cast<Sint64>(b->bytes.size());
    const Sint64 to = base + offset;
    // SDL_SetError returns -1, which is what a failed seek reports; the position stays as it was.
    if (to < 0) return SDL_SetError("seek before the start");
    b->at = static_cast<std::size_t>(to);
    return to;
}
size_t BufferRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
size_t BufferWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* b = static_cast<GrowingBuffer*>(rw->hidden.unknown.data1);
    const std::size_t n = size * count;
    // Grows only for the part past the end, so a write after seeking back overwrites: 12 bytes, at
    // 10, writing 4 gives 14.
    if (b->at + n > b->bytes.size()) b->bytes.resize(b->at + n);
    std::memcpy(b->bytes.data() + b->at, data, n);
    b->at += n;
    return count;
}
int BufferClose(SDL_RWops* rw) {
    // Frees the stream alone; the string belongs to Encode, which still needs it after closing.
    SDL_FreeRW(rw);
    return 0;
}

// The stream keeps a pointer to `buffer`, which must therefore outlive it.
SDL_RWops* OpenBuffer(GrowingBuffer& buffer) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->size = BufferSize;
    rw->seek = BufferSeek;
    rw->read = BufferRead;
    rw->write = BufferWrite;
    rw->close = BufferClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &buffer;
    return rw;
}

template <typename Save>
std::string Encode(const PixelImage& image, std::string& error, Save save) {
    const sdl::SurfacePtr surface = surface::FromPixels(image);
    if (!surface) {
        error = "no pixels to encode";
        return {};
    }
    GrowingBuffer buffer;
    SDL_RWops* rw = OpenBuffer(buffer);
    if (rw == nullptr || save(surface.get(), rw) != 0) {
        // Read before the stream is closed, so that closing cannot disturb the message.
        error = IMG_GetError();
        if (error.empty()) error = "the picture does not encode";
        if (rw != nullptr) SDL_RWclose(rw);
        return {};
    }
    SDL_RWclose(rw);
    return std::move(buffer.bytes);
}

}  // namespace

std::shared_ptr<const PixelImage> DecodePicture(std::string_view bytes, std::string& error,
                                                int maxSide) {
    const sdl::SurfacePtr surface = surface::DecodePicture(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maxSide, error);
    if (!surface) return nullptr;
    return std::make_shared<const PixelImage>(surface::ToPixels(*surface));
}

std::string EncodePng(const PixelImage& image, std::string& error) {
    // The 0 tells SDL_image not to close the stream; Encode closes it once on either path.
    return Encode(image, error,
                  [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 0); });
}

std::string EncodeJpeg(const PixelImage& image, std::string& error, int quality) {
    return Encode(image, error, [quality](SDL_Surface* s, SDL_RWops* rw) {
        return IMG_SaveJPG_RW(s, rw, 0, std::clamp(quality, 1, 100));
    });
}

void ReleasePictureCodecThread() {
    SDL_TLSCleanup();
}

}  // namespace vornel
