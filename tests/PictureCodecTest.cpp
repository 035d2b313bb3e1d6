// The picture codec on its own: every form a PNG can take decodes to the
// pixels it stands for; a cut or damaged picture is refused, and neither
// libpng nor libjpeg says a word on standard error about any of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/net/PictureCodec.h"
#include "support/PngWriter.h"

namespace vornel {
namespace {

using testing::MakePng;
using testing::PngForm;

// Eight hex digits with alpha first, so 0xff102030 reads "ff102030"; with the terminator that
// takes 9 of the 16 characters.
std::string Describe(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", argb);
    return text;
}

// The first pixel that differs, or "" when none does.
std::string FirstDifference(const std::vector<std::uint32_t>& got,
                            const std::vector<std::uint32_t>& want, int width) {
    // Comparing the sizes first keeps want[i] below within range.
    if (got.size() != want.size()) return "a different number of pixels";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            // Pixels are stored row by row: at width 11, index 25 is pixel (3, 2).
            return "pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
                   ") is " + Describe(got[i]) + ", not " + Describe(want[i]);
        }
    }
    return "";
}

// Each form goes through two decodes: the file as written, then the 8-bit RGBA file encoded from
// the result. Both must give the sample's own pixels, so neither reading nor saving may lose
// anything.
TEST(PictureCodec, EveryPngFormDecodesToTheSamePixelsAsEightBitRgba) {
    const PngForm forms[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
        {"grey 1 tRNS", PNG_COLOR_TYPE_GRAY, 1, true},
        {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, true},
        {"grey 4 tRNS", PNG_COLOR_TYPE_GRAY, 4, true},
        {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
        {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
        {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, true},
        {"palette 4 tRNS", PNG_COLOR_TYPE_PALETTE, 4, true},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
        {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, true},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"grey 2 tRNS interlaced", PNG_COLOR_TYPE_GRAY, 2, true, true},
        {"grey 16 tRNS interlaced", PNG_COLOR_TYPE_GRAY, 16, true, true},
        {"grey+alpha 8 interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, true},
        {"palette 4 tRNS interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"RGBA 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
    };
    // Odd sizes, so that Adam7's passes are uneven and some are empty.
    const int w = 11, h = 7;
    for (const PngForm& form : forms) {
        SCOPED_TRACE(form.name);
        const testing::PngSample sample = MakePng(form, w, h);
        // A sample without bytes means that writing it failed, which should not be mistaken for a
        // decoder fault.
        ASSERT_FALSE(sample.bytes.empty());
        std::string error;
        const auto picture = DecodePicture(sample.bytes, error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->width, w);
        ASSERT_EQ(picture->height, h);
        EXPECT_EQ(FirstDifference(picture->argb, sample.argb, w), "");

        // The same picture saved as 8-bit RGBA, as the cache keeps it.
        const std::string saved = EncodePng(*picture, error);
        ASSERT_FALSE(saved.empty()) << error;
        // In a PNG the signature (8), the IHDR length and type (4 + 4) and the width and height (4
        // + 4) fill bytes 0 to 23, so the bit depth is byte 24 and the colour type byte 25.
        EXPECT_EQ(static_cast<unsigned char>(saved[25]), PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(static_cast<unsigned char>(saved[24]), 8);
        const auto again = DecodePicture(saved, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(FirstDifference(again->argb, sample.argb, w), "");
    }
}

// An 8-bit RGB or RGBA picture of samples 0 to 3 only, drawn at random.
testing::PngSample FewLevelsPng(const PngForm& form, int w, int h) {
    const int channels = form.colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    // Seeding from the size alone (37 x 23 gives 37023) makes the picture repeatable and the same
    // for each filter and chunk size, so a failure under one filter points at that filter.
    std::mt19937 random(static_cast<unsigned>(w * 1000 + h));
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(w * channels));
    testing::PngSample sample;
    for (auto& row : rows) {
        for (png_byte& v : row) v = static_cast<png_byte>(random() % 4);
        for (int x = 0; x < w; ++x) {
            const png_byte* p = &row[x * channels];
            // RGB has no alpha sample and counts as opaque. For RGBA the colour is expected back
            // as written even where alpha is 0, so a decoder that cleared or premultiplied such
            // pixels would fail.
            sample.argb.push_back(
                testing::png_writer::Pack(channels == 4 ? p[3] : 255u, p[0], p[1], p[2]));
        }
    }
    std::vector<png_bytep> pointers;
    // These point into the rows, which must not be resized or destroyed before the write is over.
    for (auto& row : rows) pointers.push_back(row.data());
    const testing::png_writer::Header header{
        w, h,       8, form.colourType, false,        nullptr,
        0, nullptr, 0, nullptr,         form.filters, form.smallChunks};
    // Half-written bytes are dropped, so the caller's check for an empty sample catches a failed
    // write.
    if (!testing::png_writer::Write(header, pointers.data(), sample.bytes)) sample.bytes.clear();
    return sample;
}

// RGB and RGBA of 8 bits, not interlaced, are read without libpng: every row
// filter, one IDAT chunk or many, a picture of one pixel.
TEST(PictureCodec, TheCommonPngFormsDecodeTheSameWithEveryFilterInOneChunkOrMany) {
    // The single filters force one predictor on the encoder; "any" allows all five, so rows of one
    // picture may differ in filter.
    const std::pair<const char*, int> filters[] = {
        {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}, {"any", PNG_ALL_FILTERS}};
    for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        for (const auto& [filterName, filter] : filters) {
            for (const bool smallChunks : {false, true}) {
                // In 37 x 23 most pixels have neighbours to the left and above; the single pixel
                // of 1 x 1 has neither, so its predictors work from zeros alone.
                for (const auto& [w, h] : {std::pair{37, 23}, {1, 1}}) {
                    // The name stays empty because the trace below spells out the whole
                    // combination.
                    PngForm form{"", colourType, 8};
                    form.filters = filter;
                    form.smallChunks = smallChunks;
                    SCOPED_TRACE(std::string(colourType == PNG_COLOR_TYPE_RGB ? "RGB" : "RGBA") +
                                 ", " + filterName + (smallChunks ? ", many chunks" : "") + ", " +
                                 std::to_string(w) + "x" + std::to_string(h));
                    for (const bool fewLevels : {false, true}) {
                        // Few levels make the predictors' ties, which Paeth breaks by order.
                        const testing::PngSample sample =
                            fewLevels ? FewLevelsPng(form, w, h) : MakePng(form, w, h);
                        ASSERT_FALSE(sample.bytes.empty());
                        std::string error;
                        const auto picture = DecodePicture(sample.bytes, error);
                        ASSERT_TRUE(picture) << error;
                        EXPECT_EQ(FirstDifference(picture->argb, sample.argb, w), "")
                            << (fewLevels ? "few levels" : "");
                    }
                }
            }
        }
    }
}

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty string, not an error, so callers have to check what they get.
std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PictureCodec, AGreyJpegStaysGrey) {
    const std::string grey =
        ReadFile(std::string(VORNEL_SOURCE_DIR) + "/tests/fuzz/Picture/grey-3x2.jpg");
    std::string error;
    const auto picture = DecodePicture(grey, error);
    ASSERT_TRUE(picture) << error;
    // The picture is 3 x 2, hence six pixels.
    ASSERT_EQ(picture->argb.size(), 6u);
    // Grey means opaque with red, green and blue equal; green and red are each compared with blue,
    // so any colour cast from the conversion shows.
    for (const std::uint32_t p : picture->argb) {
        EXPECT_EQ(p >> 24u, 0xffu) << Describe(p);
        EXPECT_EQ((p >> 16u) & 0xffu, p & 0xffu) << Describe(p);
        EXPECT_EQ((p >> 8u) & 0xffu, p & 0xffu) << Describe(p);
    }
}

// The CRC-32 that PNG uses, one bit at a time: it starts from all ones and is inverted at the end.
// The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied without a branch.
std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    // The bytes must be unsigned: a negative char would be sign-extended and flip the upper 24
    // bits of the CRC too.
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1u) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 13 becomes 00 00 00 0d.
std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24u), static_cast<char>(v >> 16u), static_cast<char>(v >> 8u),
            static_cast<char>(v)};
}

// A PNG chunk, its CRC right unless told otherwise.
std::string Chunk(const std::string& type, const std::string& data, bool goodCrc = true) {
    // The CRC covers the type and the data but not the length, while the length written below
    // counts the data alone.
    const std::uint32_t crc = Crc(type + data);
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian(goodCrc ? crc : crc ^ 1u);
}

// The PNG with `chunks` put in after IHDR (8 + 25 bytes), before the image.
std::string WithChunks(const std::string& png, const std::string& chunks) {
    // The 25 bytes of IHDR are its length (4), type (4), data (13) and CRC (4).
    return png.substr(0, 33) + chunks + png.substr(33);
}

// Where the first IDAT's data starts.
std::size_t IdatData(const std::string& png) {
    // The PNG must contain an IDAT chunk, as the result of the search is used unchecked.
    return png.find("IDAT") + 4;
}

// Builds one list of whole, cut and altered files from a single 64 x 48 picture, each with the
// verdict expected, and then runs them all through the same checks at the end.
TEST(PictureCodec, ACutOrDamagedPictureIsRefusedAndTheLibrariesPrintNothing) {
    std::vector<std::uint32_t> gradient(64 * 48);
    for (std::size_t i = 0; i < gradient.size(); ++i) {
        // The large multiplier gives neighbouring pixels unlike colours, and the remainder stays
        // below 0xffffff, so it cannot reach the alpha byte.
        gradient[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u % 0xffffffu);
    }
    const PixelImage image{64, 48, gradient};
    std::string error;
    const std::string jpeg = EncodeJpeg(image, error);
    const std::string png = EncodePng(image, error);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(png.empty());
    const std::string progressive =
        ReadFile(std::string(VORNEL_SOURCE_DIR) + "/tests/fuzz/Picture/progressive-4x3.jpg");
    // If the file were missing, the search for its frame header would fail and the loop over its
    // cuts would run zero times, so the progressive cases would vanish without a failure.
    ASSERT_GT(progressive.size(), 100u);

    struct Case {
        std::string name;
        std::string bytes;
        bool decodes;
    };
    std::vector<Case> cases = {
        {"whole JPEG", jpeg, true},
        {"JPEG with bytes after its end", jpeg + std::string(40, '\x55'), true},
        {"whole PNG", png, true},
    };
    // Every cut after the frame header: libjpeg would fill the rest with grey.
    for (std::size_t at = jpeg.find("\xFF\xC0") + 10; at < jpeg.size(); at += 7) {
        cases.push_back({"JPEG cut at " + std::to_string(at), jpeg.substr(0, at), false});
    }
    // A JPEG ends with the two-byte marker FF D9, so this cut leaves half a marker: the smallest
    // loss there is.
    cases.push_back({"JPEG without its last byte", jpeg.substr(0, jpeg.size() - 1), false});
    // FF C2 marks a progressive frame header. Such a file holds several scans, so a cut may fall
    // between two of them, where the picture so far looks complete but coarse.
    for (std::size_t at = progressive.find("\xFF\xC2") + 10; at < progressive.size(); at += 3) {
        cases.push_back(
            {"progressive JPEG cut at " + std::to_string(at), progressive.substr(0, at), false});
    }
    // The first cut, at 24, keeps the width and height but loses the rest of IHDR; the later ones
    // fall further into the file.
    for (std::size_t at = 24; at < png.size(); at += 97) {
        cases.push_back({"PNG cut at " + std::to_string(at), png.substr(0, at), false});
    }
    std::string badCrc = png;
    // One bit of the image data is flipped and the stored CRC is left alone, so the two no longer
    // agree.
    badCrc[IdatData(png) + 5] ^= 0x10;
    cases.push_back({"PNG with an image chunk of a wrong CRC", badCrc, false});
    // The image data damaged, with the CRC made to fit: the inflating fails.
    std::string badData = png;
    const std::size_t data = IdatData(png);
    // The chunk's length stands 8 bytes before its data, ahead of the 4-byte type. The casts to
    // unsigned char matter: a byte of 0x80 or more in a signed char would spread ones over the
    // higher bytes.
    const std::size_t length = (std::size_t{static_cast<unsigned char>(png[data - 8])} << 24u) |
                               (std::size_t{static_cast<unsigned char>(png[data - 7])} << 16u) |
                               (std::size_t{static_cast<unsigned char>(png[data - 6])} << 8u) |
                               static_cast<unsigned char>(png[data - 5]);
    // Starting at 2 leaves the two-byte zlib header whole, so the damage is met in the compressed
    // data and not in the header.
    for (std::size_t i = 2; i < length; i += 3) badData[data + i] = '\xff';
    // The CRC is taken from the type onwards, hence 4 bytes earlier and longer than the data, and
    // overwrites the old one just behind the data.
    badData.replace(data + length, 4, BigEndian(Crc(badData.substr(data - 4, length + 4))));
    cases.push_back({"PNG with damaged image data", badData, false});
    // Ancillary chunks that libpng warns about, once each: the picture is fine.
    std::string empty;
    // An empty chunk is 12 bytes: a zero length, the type and a correct CRC. Only the missing
    // content is wrong with it.
    for (const char* type : {"gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "bKGD", "hIST", "pHYs", "tIME",
                             "tEXt", "zTXt", "iTXt", "sPLT", "oFFs", "pCAL", "sCAL"}) {
        empty += Chunk(type, "");
    }
    cases.push_back({"PNG with empty ancillary chunks", WithChunks(png, empty), true});
    // A tEXt chunk is a keyword, a zero byte and the text. The length 7 is given explicitly
    // because the string would otherwise end at the zero byte.
    cases.push_back({"PNG with an ancillary chunk of a wrong CRC",
                     WithChunks(png, Chunk("tEXt", std::string("Title\0x", 7), false)), true});
    // Bytes 8 to 32 are the picture's own IHDR, so the second copy is valid in itself, CRC
    // included; only its presence breaks the format.
    cases.push_back({"PNG with two IHDR chunks", WithChunks(png, png.substr(8, 25)), false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // Declared afresh for each case, so a message left by an earlier refusal cannot pass for
        // this one's.
        std::string why;
        const auto picture = DecodePicture(c.bytes, why);
        // The capture has to end before anything can leave the loop body: GoogleTest allows one
        // capture of standard error at a time.
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "");
        EXPECT_EQ(picture != nullptr, c.decodes) << why;
        if (picture) {
            // Each case expected to decode comes from the 64 x 48 picture; the progressive file
            // appears only in cut form.
            EXPECT_EQ(picture->width, 64);
        } else {
            // A refusal must also say why.
            EXPECT_NE(why, "");
        }
    }
}

}  // namespace
}  // namespace vornel
