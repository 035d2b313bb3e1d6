#pragma once

// PNG files of every colour type and bit depth, written with libpng, each with
// the 8-bit straight-alpha ARGB pixels it stands for: what any decoder of ours
// must hand back for it.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace vornel::testing {

struct PngForm {
    const char* name;
    int colourType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    bool transparency = false;  // a tRNS chunk
    bool interlaced = false;    // Adam7
    int filters = 0;            // PNG_FILTER_* of the rows; 0: libpng's choice
    bool smallChunks = false;   // the image in IDAT chunks of 64 bytes at most
};

struct PngSample {
    std::string bytes;                // the file; empty when libpng refused the form
    std::vector<std::uint32_t> argb;  // row by row, from the top
};

namespace png_writer {

inline void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
inline void Flush(png_structp) {}

// Pixel k's value out of `levels`, spread so that neighbours differ.
inline int Sample(int k, int channel, int levels) {
    return (k * (3 + 2 * channel) + channel * 5 + k / 7) % levels;
}
// A value of `levels` as 8 bits: v × 255 ÷ (levels − 1), exact for 1, 2, 4 and 8 bits.
inline std::uint32_t To8(int value, int levels) {
    return static_cast<std::uint32_t>(value * 255 / (levels - 1));
}
inline std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24u) | (r << 16u) | (g << 8u) | b;
}

struct Header {
    int width, height, depth, colourType;
    bool interlaced;
    const png_color* palette;  // none unless a palette picture
    int entries;
    const png_byte* alphas;  // tRNS of a palette, or none
    int alphaEntries;
    const png_color_16* key;  // tRNS of the others, or none
    int filters;
    bool smallChunks;
};

// libpng leaves by longjmp on an error, so this function keeps nothing of
// its own across it.
inline bool Write(const Header& h, png_bytepp rows, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, Flush);
    if (h.filters != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, h.filters);
    if (h.smallChunks) png_set_compression_buffer_size(png, 64);
    png_set_IHDR(png, info, h.width, h.height, h.depth, h.colourType,
                 h.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (h.palette != nullptr) png_set_PLTE(png, info, h.palette, h.entries);
    if (h.alphas != nullptr) png_set_tRNS(png, info, h.alphas, h.alphaEntries, nullptr);
    if (h.key != nullptr) png_set_tRNS(png, info, nullptr, 0, h.key);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace png_writer

// A `width` x `height` picture in `form`. 16-bit samples are 8-bit ones times
// 257, so that both ways of going down to 8 bits (rounding, dropping the low
// byte) give the same pixels. The tRNS colour is that of pixel 1, and palette
// entry 1 is fully transparent, so some pixel always is.
inline PngSample MakePng(const PngForm& form, int width, int height) {
    using namespace png_writer;
    const int depth = form.bitDepth;
    const bool palette = form.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool colour = (form.colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (form.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const int channels = palette ? 1 : (colour ? 3 : 1) + (alpha ? 1 : 0);
    // Levels of one sample before scaling: 16-bit files hold 8-bit values.
    const int levels = palette ? (1 << depth) : 1 << (depth > 8 ? 8 : depth);
    const int entries = palette ? (levels > 40 ? 40 : levels) : 0;

    std::vector<png_color> colours(static_cast<std::size_t>(entries));
    std::vector<png_byte> alphas(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        colours[i] = {static_cast<png_byte>(i * 70 % 256), static_cast<png_byte>(i * 150 % 256),
                      static_cast<png_byte>(255 - i * 20 % 256)};
        alphas[i] = static_cast<png_byte>(i == 1 ? 0 : (i * 90 + 30) % 256);
    }
    // From 4 entries on, the last is left out of tRNS: it is then opaque.
    const int alphaEntries = entries >= 4 ? entries - 1 : entries;
    if (alphaEntries < entries) alphas[entries - 1] = 255;

    PngSample out;
    const int pixels = width * height;
    std::vector<std::vector<int>> samples(static_cast<std::size_t>(pixels));
    for (int k = 0; k < pixels; ++k) {
        for (int c = 0; c < channels; ++c) {
            samples[k].push_back(Sample(k, c, palette ? entries : levels));
        }
    }
    const std::vector<int> transparent = pixels > 1 ? samples[1] : samples[0];
    for (int k = 0; k < pixels; ++k) {
        const std::vector<int>& s = samples[k];
        std::uint32_t a = 255, r = 0, g = 0, b = 0;
        if (palette) {
            const png_color& p = colours[s[0]];
            r = p.red, g = p.green, b = p.blue;
            if (form.transparency) a = alphas[s[0]];
        } else {
            r = To8(s[0], levels);
            g = colour ? To8(s[1], levels) : r;
            b = colour ? To8(s[2], levels) : r;
            if (alpha) a = To8(s[channels - 1], levels);
            if (form.transparency && s == transparent) a = 0;
        }
        out.argb.push_back(Pack(a, r, g, b));
    }

    // Rows packed as the file holds them: several samples a byte below 8 bits,
    // two bytes (big-endian) a sample at 16.
    const int bitsPerPixel = depth * channels;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height),
                                            std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int v = samples[y * width + x][c];
                const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * depth;
                if (depth == 16) {
                    rows[y][bit / 8] = static_cast<png_byte>(v);  // v * 257: both bytes v
                    rows[y][bit / 8 + 1] = static_cast<png_byte>(v);
                } else {
                    rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());

    // What the header and the transparency chunk say, made before libpng runs.
    png_color_16 key{};
    if (form.transparency && !palette) {
        const int scale = depth == 16 ? 257 : 1;
        key.gray = static_cast<png_uint_16>(transparent[0] * scale);
        key.red = key.gray;
        if (colour) {
            key.green = static_cast<png_uint_16>(transparent[1] * scale);
            key.blue = static_cast<png_uint_16>(transparent[2] * scale);
        }
    }
    const png_writer::Header header{
        width,           height,
        depth,           form.colourType,
        form.interlaced, palette ? colours.data() : nullptr,
        entries,         palette && form.transparency ? alphas.data() : nullptr,
        alphaEntries,    form.transparency && !palette ? &key : nullptr,
        form.filters,    form.smallChunks};
    if (!png_writer::Write(header, pointers.data(), out.bytes)) return {};
    return out;
}

}  // namespace vornel::testing
