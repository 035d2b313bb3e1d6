#include "platform/render/SurfaceTools.h"

#include <libdeflate.h>
#include <png.h>
#if defined(__SSE2__) || defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/Blend.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel::surface {

namespace {

// The game's own pictures may be this large a side (a downloaded one less).
constexpr int kMaxSide = ResourceCatalog::kMaxPictureSide;
// More than a picture of the largest sides takes uncompressed (256 MiB): a
// longer file is read no further, and fails as a picture cut short.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{320} << 20u;

Uint32* Row(SDL_Surface& s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s.pixels) + y * s.pitch);
}
const Uint32* Row(const SDL_Surface& s, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
}
constexpr Uint32 A(Uint32 p) {
    return p >> 24u;
}
constexpr Uint32 R(Uint32 p) {
    return (p >> 16u) & 0xffu;
}
constexpr Uint32 G(Uint32 p) {
    return (p >> 8u) & 0xffu;
}
constexpr Uint32 B(Uint32 p) {
    return p & 0xffu;
}
constexpr Uint32 Pack(Uint32 a, Uint32 r, Uint32 g, Uint32 b) {
    return (a << 24u) | (r << 16u) | (g << 8u) | b;
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24u) | (std::uint32_t{p[1]} << 16u) |
           (std::uint32_t{p[2]} << 8u) | std::uint32_t{p[3]};
}

}  // namespace

sdl::SurfacePtr Create(int width, int height) {
    sdl::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                     SDL_PIXELFORMAT_ARGB8888));
    if (s) SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

sdl::SurfacePtr ToArgb(sdl::SurfacePtr surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_ARGB8888) return surface;
    return sdl::SurfacePtr(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

namespace {

// The size in a JPEG's frame header (SOFn), or none when the markers before it
// are broken or there is none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> JpegSize(const unsigned char* p,
                                                                std::size_t size) {
    std::size_t i = 2;  // after SOI
    while (i + 4 <= size) {
        if (p[i] != 0xff) return std::nullopt;
        const unsigned char marker = p[i + 1];
        if (marker == 0xff) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length
            i += 2;
            continue;
        }
        const std::size_t length = (std::size_t{p[i + 2]} << 8u) | p[i + 3];
        if (length < 2) return std::nullopt;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (i + 9 > size) return std::nullopt;
            const std::uint32_t h = (std::uint32_t{p[i + 5]} << 8u) | p[i + 6];
            const std::uint32_t w = (std::uint32_t{p[i + 7]} << 8u) | p[i + 8];
            return std::make_pair(w, h);
        }
        if (marker == 0xda || marker == 0xd9) return std::nullopt;  // scan before any frame
        i += 2 + length;
    }
    return std::nullopt;
}

// True when the JPEG's markers lead to its end-of-image marker inside the
// bytes. libjpeg takes a file cut short for a warning, which SDL_image lets
// pass, and fills what is missing with grey; with the end marker there, it
// has read every scan. Marker segments are stepped over by their lengths;
// anything else (the entropy-coded data of a scan, stray bytes) is passed
// byte by byte, where 0xFF is followed only by a stuffed 0x00, a restart
// marker or a fill byte until the next real marker.
bool JpegReachesItsEnd(const unsigned char* p, std::size_t size) {
    std::size_t i = 2;  // after SOI
    for (;;) {
        while (i < size && p[i] != 0xff) ++i;
        while (i < size && p[i] == 0xff) ++i;
        if (i >= size) return false;
        const unsigned char marker = p[i++];
        if (marker == 0xd9) return true;  // EOI
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
        if (size - i < 2) return false;
        const std::size_t length = (std::size_t{p[i]} << 8u) | p[i + 1];
        if (length < 2 || length > size - i) return false;
        i += length;
    }
}

// True when every chunk of a PNG lies inside the bytes, up to and with IEND.
// A file cut short is refused before its pixels are allotted or libpng reads
// anything, with a clearer reason than libpng's.
bool PngChunksInside(const unsigned char* p, std::size_t size) {
    static constexpr std::array<unsigned char, 4> kEnd{'I', 'E', 'N', 'D'};
    std::size_t at = 8;        // after the signature
    while (size - at >= 12) {  // length, type and CRC
        const std::size_t length = BigEndian32(&p[at]);
        if (length > size - at - 12) return false;
        const bool end = std::equal(kEnd.begin(), kEnd.end(), &p[at + 4]);
        at += 12 + length;
        if (end) return true;
    }
    return false;
}

// The common PNG, read without libpng: 8-bit RGB or RGBA, not interlaced,
// one run of IDAT chunks, every CRC and the zlib stream's checksum right, and
// exactly the pixels the header says. libdeflate inflates it in a third of
// zlib's time, which is most of what decoding a picture costs (the game's own
// pictures are stored unfiltered for the rest). Anything else, or anything
// wrong, is left to libpng (false), which gives the same pixels or the reason.
bool DecodeCommonPng(const unsigned char* data, std::size_t size, SDL_Surface& out) {
    const auto type = [&](std::size_t at, const char* name) {
        return std::memcmp(&data[at + 4], name, 4) == 0;
    };
    const auto crcRight = [&](std::size_t at, std::size_t length) {
        return libdeflate_crc32(0, &data[at + 4], length + 4) ==
               BigEndian32(&data[at + 8 + length]);
    };
    // IHDR comes first (PngChunksInside has seen every chunk inside the bytes).
    if (BigEndian32(&data[8]) != 13 || !type(8, "IHDR") || !crcRight(8, 13)) return false;
    const unsigned char depth = data[24], colour = data[25];
    if (depth != 8 || (colour != 2 && colour != 6) || data[26] != 0 || data[27] != 0 ||
        data[28] != 0) {
        return false;
    }
    const std::size_t bpp = colour == 6 ? 4 : 3;
    const std::size_t width = static_cast<std::size_t>(out.w),
                      height = static_cast<std::size_t>(out.h);
    const std::size_t stride = width * bpp;

    // The IDAT run, where its chunks lie.
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // offset and length
    bool ended = false;
    for (std::size_t at = 8; size - at >= 12;) {
        const std::size_t length = BigEndian32(&data[at]);
        if (type(at, "IDAT")) {
            if (ended || !crcRight(at, length)) return false;
            parts.emplace_back(at + 8, length);
        } else if (type(at, "IEND")) {
            break;
        } else {
            ended = !parts.empty();
            // A tRNS chunk gives RGB a transparent colour: libpng's to expand.
            // Any other critical chunk (a second IHDR, a palette) is libpng's
            // to take or refuse; ancillary ones mean nothing to the pixels.
            const bool critical = (data[at + 4] & 0x20) == 0;
            if (type(at, "tRNS") || (critical && at != 8)) return false;
        }
        at += 12 + length;
    }
    if (parts.empty()) return false;
    // The zlib stream where it lies when it is one chunk, else joined.
    const unsigned char* zlib = &data[parts[0].first];
    std::size_t zlibSize = parts[0].second;
    std::vector<unsigned char> joined;
    if (parts.size() > 1) {
        for (const auto& [offset, length] : parts) {
            joined.insert(joined.end(), &data[offset], &data[offset + length]);
        }
        zlib = joined.data();
        zlibSize = joined.size();
    }

    // Every byte is written by the inflating before it is read.
    const std::size_t rawSize = height * (stride + 1);
    const std::unique_ptr<unsigned char[]> rows(new unsigned char[rawSize]);
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
        inflater{libdeflate_alloc_decompressor(), libdeflate_free_decompressor};
    std::size_t produced = 0;
    if (!inflater ||
        libdeflate_zlib_decompress(inflater.get(), zlib, zlibSize, rows.get(), rawSize,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != rawSize) {
        return false;
    }
    // Each row undoes its filter against the row above as decoded (none
    // above the first), then goes into ARGB.
    const unsigned char* prior = nullptr;
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* row = &rows[y * (stride + 1) + 1];
        const unsigned char filter = row[-1];
        switch (filter) {
            case 0:
                break;
            case 1:
                for (std::size_t i = bpp; i < stride; ++i) row[i] += row[i - bpp];
                break;
            case 2:
                if (prior != nullptr) {
                    for (std::size_t i = 0; i < stride; ++i) row[i] += prior[i];
                }
                break;
            case 3:
                for (std::size_t i = 0; i < stride; ++i) {
                    const unsigned left = i >= bpp ? row[i - bpp] : 0;
                    const unsigned up = prior != nullptr ? prior[i] : 0;
                    row[i] += static_cast<unsigned char>((left + up) / 2);
                }
                break;
            case 4:
                for (std::size_t i = 0; i < stride; ++i) {
                    const int a = i >= bpp ? row[i - bpp] : 0;
                    const int b = prior != nullptr ? prior[i] : 0;
                    const int c = i >= bpp && prior != nullptr ? prior[i - bpp] : 0;
                    const int pa = std::abs(b - c), pb = std::abs(a - c),
                              pc = std::abs(a + b - 2 * c);
                    row[i] += static_cast<unsigned char>(pa <= pb && pa <= pc ? a
                                                         : pb <= pc           ? b
                                                                              : c);
                }
                break;
            default:
                return false;
        }
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out.pixels) + y * out.pitch);
        if (bpp == 4) {
            // R, G, B, A in memory, as a little-endian word ABGR: red and blue swap.
            std::size_t x = 0;
#if defined(__SSE2__) && SDL_BYTEORDER == SDL_LIL_ENDIAN
            const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
            const __m128i redBlue = _mm_set1_epi32(0x00ff00ff);
            for (; x + 4 <= width; x += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&row[x * 4]));
                const __m128i rb = _mm_and_si128(v, redBlue);
                const __m128i swapped =
                    _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&dst[x]),
                                 _mm_or_si128(_mm_and_si128(v, greenAlpha), swapped));
            }
#endif
            for (; x < width; ++x) {
                Uint32 v = 0;
                std::memcpy(&v, &row[x * 4], 4);
                v = SDL_SwapLE32(v);
                dst[x] = (v & 0xff00ff00u) | ((v & 0xffu) << 16u) | ((v >> 16u) & 0xffu);
            }
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned char* p = &row[x * 3];
                dst[x] = Pack(255, p[0], p[1], p[2]);
            }
        }
        prior = row;
    }
    return true;
}

// libpng's input and its voice: the bytes in memory, never read past their
// end, and the reason of a failure kept for the caller instead of printed.
// Warnings (a damaged ancillary chunk, which libpng then skips) are dropped.
struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    char message[160];
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "read past the end");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

void PngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Reads the image into `rows` (of a surface made for the IHDR's size) as
// 8-bit straight-alpha pixels in ARGB8888's byte order. libpng leaves by
// longjmp on an error: nothing here owns anything, everything is made
// before and freed after.
bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(height)) {
        png_error(png, "IHDR changed its size");
    }
    // Palette to RGB, grey below 8 bits to 8 bits, tRNS to an alpha channel;
    // 16 bits to 8 (rounded); grey to RGB; opaque alpha where there is none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        png_error(png, "unexpected pixel layout");
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Any PNG (every colour type and bit depth, with tRNS, interlaced) as ARGB,
// through libpng itself: SDL_image hands some forms over in surfaces that do
// not say what they hold (grey with tRNS as 16-bit "RGB"), and lets libpng
// print its warnings and errors on standard error.
sdl::SurfacePtr DecodePng(const unsigned char* data, std::size_t size, std::string& error) {
    const int width = static_cast<int>(BigEndian32(&data[16]));
    const int height = static_cast<int>(BigEndian32(&data[20]));
    if (width <= 0 || height <= 0) {
        error = "a PNG of no pixels";
        return nullptr;
    }
    sdl::SurfacePtr out = Create(width, height);
    if (!out) {
        error = SDL_GetError();
        return nullptr;
    }
    if (DecodeCommonPng(data, size, *out)) return out;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = static_cast<png_bytep>(out->pixels) + y * out->pitch;

    PngSource source{data, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory for a PNG";
        return nullptr;
    }
    png_set_read_fn(png, &source, PngRead);
    const bool read = ReadPngRows(png, info, rows.data(), width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        error = std::string("a damaged PNG: ") + source.message;
        return nullptr;
    }
    return out;
}

}  // namespace

sdl::SurfacePtr DecodePicture(const unsigned char* data, std::size_t size, int maxSide,
                              std::string& error) {
    static constexpr std::array<unsigned char, 8> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bool png = size >= 24 && std::equal(kPng.begin(), kPng.end(), data);
    const bool jpeg = size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
    if (!png && !jpeg) {
        error = "not a PNG or JPEG picture";
        return nullptr;
    }
    const auto limit = static_cast<std::uint32_t>(std::min(maxSide, kMaxSide));
    if (png) {
        // The IHDR chunk comes first: its width and height are at 16 and 20.
        if (BigEndian32(&data[16]) > limit || BigEndian32(&data[20]) > limit) {
            error = "picture too large";
            return nullptr;
        }
        if (!PngChunksInside(data, size)) {
            error = "a PNG cut short (a chunk runs past the end, or no IEND)";
            return nullptr;
        }
        return DecodePng(data, size, error);
    }
    const auto frame = JpegSize(data, size);
    if (!frame) {
        error = "a JPEG without a readable frame header";
        return nullptr;
    }
    if (frame->first > limit || frame->second > limit) {
        error = "picture too large";
        return nullptr;
    }
    if (!JpegReachesItsEnd(data, size)) {
        error = "a JPEG cut short (no end-of-image marker)";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    // SDL_image's JPEG loader keeps libjpeg's messages to itself.
    sdl::SurfacePtr loaded(IMG_LoadJPG_RW(rw));
    SDL_RWclose(rw);
    if (!loaded) {
        error = IMG_GetError();
        if (error.empty()) error = "the picture does not decode";
        return nullptr;
    }
    if (loaded->w > static_cast<int>(limit) || loaded->h > static_cast<int>(limit)) {
        error = "picture too large";
        return nullptr;
    }
    sdl::SurfacePtr argb = ToArgb(std::move(loaded));
    if (!argb) error = SDL_GetError();
    return argb;
}

sdl::SurfacePtr LoadPicture(const std::string& file, std::string& error) {
    // A directory opens as a stream too, and its "size" may be anything.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        error = "cannot open";
        return nullptr;
    }
    // In one read: byte by byte, the background's file took a millisecond.
    std::vector<unsigned char> bytes(
        static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxFileBytes)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return DecodePicture(bytes.data(), bytes.size(), kMaxSide, error);
}

sdl::SurfacePtr FromPixels(const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
        return nullptr;
    }
    sdl::SurfacePtr out = Create(image.width, image.height);
    if (!out) return nullptr;
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.argb.data() + static_cast<std::size_t>(y) * image.width, image.width,
                    Row(*out, y));
    }
    return out;
}

PixelImage ToPixels(const SDL_Surface& argb) {
    PixelImage image;
    image.width = argb.w;
    image.height = argb.h;
    image.argb.resize(static_cast<std::size_t>(argb.w) * argb.h);
    for (int y = 0; y < argb.h; ++y) {
        std::copy_n(Row(argb, y), argb.w, image.argb.data() + static_cast<std::size_t>(y) * argb.w);
    }
    return image;
}

namespace {

// n / d for the sums Halve divides (n <= 255 * 1020 + 510, 1 <= d <= 1020)
// as a multiplication: (n * ceil(2^28 / d)) >> 28 is exactly the quotient
// there (the error, under n / 2^28, never reaches the next integer), so a
// picture is halved without three divisions a pixel, four pixels at a time.
struct Reciprocals {
    std::array<std::uint32_t, 4 * 255 + 1> of{};
    Reciprocals() {
        for (std::uint32_t d = 1; d < of.size(); ++d) of[d] = ((1u << 28u) + d - 1) / d;
    }
};
const Reciprocals kReciprocals;

inline Uint32 Quotient(Uint32 n, Uint32 d) {
    return static_cast<Uint32>((std::uint64_t{n} * kReciprocals.of[d]) >> 28u);
}

// One pixel of the halving from its 2 x 2 block.
inline Uint32 HalvePixel(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3) {
    const Uint32 a0 = A(p0), a1 = A(p1), a2 = A(p2), a3 = A(p3);
    const Uint32 sa = a0 + a1 + a2 + a3;
    if (sa == 0) {
        // Keep the colour: a later bleed or filter may still look at it.
        const auto plain = [&](unsigned shift) {
            return (((p0 >> shift) & 255u) + ((p1 >> shift) & 255u) + ((p2 >> shift) & 255u) +
                    ((p3 >> shift) & 255u)) /
                   4;
        };
        return Pack(0, plain(16), plain(8), plain(0));
    }
    const auto mean = [&](unsigned shift) {
        return Quotient(((p0 >> shift) & 255u) * a0 + ((p1 >> shift) & 255u) * a1 +
                            ((p2 >> shift) & 255u) * a2 + ((p3 >> shift) & 255u) * a3 + sa / 2,
                        sa);
    };
    return Pack((sa + 2) / 4, mean(16), mean(8), mean(0));
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels of the halving from eight of each row (SSE2).
inline __m128i HalveFour(const Uint32* r0, const Uint32* r1) {
    const auto evens = [](__m128i lo, __m128i hi) {
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const auto odds = [](__m128i lo, __m128i hi) {
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(3, 1, 3, 1)));
    };
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4));
    const __m128i p[4] = {evens(t0, t1), odds(t0, t1), evens(b0, b1), odds(b0, b1)};
    const __m128i byte = _mm_set1_epi32(255);
    __m128i a[4], sa = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        a[i] = _mm_srli_epi32(p[i], 24);
        sa = _mm_add_epi32(sa, a[i]);
    }
    alignas(16) Uint32 sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), sa);
    const __m128i recip = _mm_set_epi32(
        static_cast<int>(kReciprocals.of[sums[3]]), static_cast<int>(kReciprocals.of[sums[2]]),
        static_cast<int>(kReciprocals.of[sums[1]]), static_cast<int>(kReciprocals.of[sums[0]]));
    const __m128i half = _mm_srli_epi32(sa, 1);
    __m128i out = _mm_slli_epi32(_mm_srli_epi32(_mm_add_epi32(sa, _mm_set1_epi32(2)), 2), 24);
    __m128i plain = _mm_setzero_si128();
    for (const int shift : {16, 8, 0}) {
        __m128i weighted = half, sum = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
            const __m128i c = _mm_and_si128(_mm_srli_epi32(p[i], shift), byte);
            // Both under 256 in the low half of each lane: the product is exact.
            weighted = _mm_add_epi32(weighted, _mm_mullo_epi16(c, a[i]));
            sum = _mm_add_epi32(sum, c);
        }
        // 32 x 32 -> 64 bits for lanes 0 and 2, then 1 and 3; >> 28.
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(weighted, recip), 28);
        const __m128i odd = _mm_srli_epi64(
            _mm_mul_epu32(_mm_srli_epi64(weighted, 32), _mm_srli_epi64(recip, 32)), 28);
        const __m128i mean =
            _mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), _mm_slli_epi64(odd, 32));
        out = _mm_or_si128(out, _mm_slli_epi32(mean, shift));
        plain = _mm_or_si128(plain, _mm_slli_epi32(_mm_srli_epi32(sum, 2), shift));
    }
    // Where the block is wholly transparent: its plain average, alpha 0.
    const __m128i clear = _mm_cmpeq_epi32(sa, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(clear, plain), _mm_andnot_si128(clear, out));
}
#endif

}  // namespace

sdl::SurfacePtr LoadHalved(const std::string& file, int halvings, std::string& error) {
    sdl::SurfacePtr pixels = LoadPicture(file, error);
    for (int i = 0; pixels && i < halvings; ++i) pixels = Halve(*pixels);
    return pixels;
}

sdl::SurfacePtr Halve(const SDL_Surface& src) {
    const int w = (src.w + 1) / 2, h = (src.h + 1) / 2;
    sdl::SurfacePtr out = Create(w, h);
    if (!out) return nullptr;
    // Whole blocks a vector at a time; the last column of an odd width
    // repeats the source's last pixel.
    const int whole = src.w / 2;
    for (int y = 0; y < h; ++y) {
        const Uint32* r0 = Row(src, std::min(2 * y, src.h - 1));
        const Uint32* r1 = Row(src, std::min(2 * y + 1, src.h - 1));
        Uint32* dst = Row(*out, y);
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        for (; x + 4 <= whole; x += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                             HalveFour(r0 + 2 * x, r1 + 2 * x));
        }
#endif
        for (; x < w; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, src.w - 1);
            dst[x] = HalvePixel(r0[x0], r0[x1], r1[x0], r1[x1]);
        }
    }
    return out;
}

sdl::SurfacePtr Resize(const SDL_Surface& source, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    sdl::SurfacePtr out = Create(width, height);
    if (!out || !ResizeInto(*out, {0, 0, width, height}, source)) return nullptr;
    return out;
}

bool ResizeInto(SDL_Surface& target, const SDL_Rect& area, const SDL_Surface& source) {
    if (area.w <= 0 || area.h <= 0 || area.x < 0 || area.y < 0 || area.x + area.w > target.w ||
        area.y + area.h > target.h) {
        return false;
    }
    sdl::SurfacePtr halved;
    const SDL_Surface* current = &source;
    while (current->w >= 2 * area.w && current->h >= 2 * area.h) {
        halved = Halve(*current);
        if (!halved) return false;
        current = halved.get();
    }
    if (current->w == area.w && current->h == area.h) {
        Copy(target, *current, area.x, area.y);
        return true;
    }
    // The scale depends on the rectangles' sizes only: the same pixels as
    // interpolating into a surface of the area's size and copying that (by
    // our own kernels, into a view of the area).
    if (target.format->BytesPerPixel == 4) {
        sdl::SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<Uint8*>(target.pixels) + area.y * target.pitch + area.x * 4, area.w, area.h,
            32, target.pitch, target.format->format));
        if (view && StretchLinear(*current, *view)) return true;
    }
    return SDL_SoftStretchLinear(const_cast<SDL_Surface*>(current), nullptr, &target, &area) == 0;
}

SDL_Texture* ReadableTexture(SDL_Renderer* renderer, const SDL_Surface& pixels) {
    if (pixels.format->format == SDL_PIXELFORMAT_ARGB8888) {
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STREAMING, pixels.w, pixels.h);
        if (texture != nullptr &&
            SDL_UpdateTexture(texture, nullptr, pixels.pixels, pixels.pitch) == 0) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            return texture;
        }
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
    return SDL_CreateTextureFromSurface(renderer, const_cast<SDL_Surface*>(&pixels));
}

bool StretchLinear(const SDL_Surface& source, SDL_Surface& target) {
    if (source.format->format == SDL_PIXELFORMAT_ARGB8888 &&
        target.format->format == SDL_PIXELFORMAT_ARGB8888 &&
        blend::StretchLinear(
            {static_cast<const std::uint32_t*>(source.pixels), source.pitch}, source.w, source.h,
            {static_cast<std::uint32_t*>(target.pixels), target.pitch}, target.w, target.h)) {
        return true;
    }
    return SDL_SoftStretchLinear(const_cast<SDL_Surface*>(&source), nullptr, &target, nullptr) == 0;
}

sdl::SurfacePtr Crop(const SDL_Surface& source, const SDL_Rect& area) {
    sdl::SurfacePtr out = Create(area.w, area.h);
    if (!out) return nullptr;
    for (int y = 0; y < area.h; ++y) {
        const Uint32* src = Row(source, area.y + y) + area.x;
        std::copy(src, src + area.w, Row(*out, y));
    }
    return out;
}

void Copy(SDL_Surface& target, const SDL_Surface& source, int ox, int oy) {
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(target.w, ox + source.w), y1 = std::min(target.h, oy + source.h);
    for (int y = y0; y < y1; ++y) {
        const Uint32* src = Row(source, y - oy) + (x0 - ox);
        std::copy(src, src + (x1 - x0), Row(target, y) + x0);
    }
}

void BleedIntoTransparent(SDL_Surface& s) {
    // In place: only pixels of alpha 0 change, they stay at alpha 0, and only
    // pixels of another alpha are read, so what is read is as it was.
    for (int y = 0; y < s.h; ++y) {
        Uint32* dst = Row(s, y);
        for (int x = 0; x < s.w; ++x) {
            if (A(dst[x]) != 0) continue;
            Uint32 n = 0, sr = 0, sg = 0, sb = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= s.h) continue;
                const Uint32* row = Row(s, yy);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= s.w || A(row[xx]) == 0) continue;
                    ++n;
                    sr += R(row[xx]);
                    sg += G(row[xx]);
                    sb += B(row[xx]);
                }
            }
            if (n > 0) dst[x] = Pack(0, sr / n, sg / n, sb / n);
        }
    }
}

bool IsOpaque(const SDL_Surface& s) {
    for (int y = 0; y < s.h; ++y) {
        const Uint32* row = Row(s, y);
        for (int x = 0; x < s.w; ++x) {
            if (A(row[x]) != 255) return false;
        }
    }
    return true;
}

TileCoverage MeasureCoverage(const SDL_Surface& s, int tile) {
    TileCoverage c;
    if (tile <= 0 || s.w <= 0 || s.h <= 0) return c;
    c.tile = tile;
    c.cols = (s.w + tile - 1) / tile;
    c.rows = (s.h + tile - 1) / tile;
    // Every tile starts as both and loses what one of its pixels is not.
    std::vector<std::uint8_t> clear(static_cast<std::size_t>(c.cols) * c.rows, 1);
    std::vector<std::uint8_t> solid(clear.size(), 1);
    for (int y = 0; y < s.h; ++y) {
        const Uint32* row = Row(s, y);
        const std::size_t base = static_cast<std::size_t>(y / tile) * c.cols;
        // Each tile's span of the row at once: any alpha set, every alpha full.
        for (int col = 0; col < c.cols; ++col) {
            const int x0 = col * tile, x1 = std::min(x0 + tile, s.w);
            Uint32 any = 0, all = 0xffffffffu;
            for (int x = x0; x < x1; ++x) {
                any |= row[x];
                all &= row[x];
            }
            if (A(any) != 0) clear[base + col] = 0;
            if (A(all) != 255) solid[base + col] = 0;
        }
    }
    c.kinds.resize(clear.size());
    for (std::size_t i = 0; i < clear.size(); ++i) {
        c.kinds[i] = clear[i] != 0   ? TileCoverage::kClear
                     : solid[i] != 0 ? TileCoverage::kSolid
                                     : TileCoverage::kMixed;
    }
    // The largest solid rectangle, by tiles: for each row as the bottom, the
    // solid run above each column, and the widest span of each height.
    std::vector<int> above(static_cast<std::size_t>(c.cols), 0);
    long best = 0;
    for (int row = 0; row < c.rows; ++row) {
        for (int col = 0; col < c.cols; ++col) {
            above[col] = c.At(col, row) == TileCoverage::kSolid ? above[col] + 1 : 0;
        }
        for (int col = 0; col < c.cols; ++col) {
            for (int end = col, height = above[col]; end < c.cols && height > 0; ++end) {
                height = std::min(height, above[end]);
                if (height == 0) break;
                const int x = col * tile, y = (row - height + 1) * tile;
                const int w = std::min((end + 1) * tile, s.w) - x;
                const int h = std::min((row + 1) * tile, s.h) - y;
                if (long{w} * h > best) {
                    best = long{w} * h;
                    c.solid = {x, y, w, h};
                }
            }
        }
    }
    return c;
}

void BlendOver(SDL_Surface& target, const SDL_Surface& source, int ox, int oy) {
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(target.w, ox + source.w), y1 = std::min(target.h, oy + source.h);
    for (int y = y0; y < y1; ++y) {
        Uint32* dst = Row(target, y);
        const Uint32* src = Row(source, y - oy);
        for (int x = x0; x < x1; ++x) {
            const Uint32 s = src[x - ox], d = dst[x];
            const Uint32 sa = A(s);
            if (sa == 0) continue;
            if (sa == 255 || A(d) == 0) {
                dst[x] = s;
                continue;
            }
            // In 255ths: out = s + d * (1 - sa).
            const Uint32 da = A(d) * (255 - sa) / 255;
            const Uint32 oa = sa + da;
            dst[x] = Pack(oa, (R(s) * sa + R(d) * da) / oa, (G(s) * sa + G(d) * da) / oa,
                          (B(s) * sa + B(d) * da) / oa);
        }
    }
}

void Recolour(SDL_Surface& s, Uint8 r, Uint8 g, Uint8 b) {
    for (int y = 0; y < s.h; ++y) {
        Uint32* row = Row(s, y);
        for (int x = 0; x < s.w; ++x) row[x] = Pack(A(row[x]), r, g, b);
    }
}

}  // namespace vornel::surface
