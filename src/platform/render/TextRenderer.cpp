/*
 * Turns marked-up text into textures with SDL_ttf and copies them to the renderer. A text is
 * parsed into styled characters, each is given a face, and LayoutText groups them into lines of
 * single-face pieces, which GetBlock composites into one texture. Open fonts, finished blocks and
 * best-fit sizes are cached under string keys built from their inputs. Drawing and measuring both
 * settle the size with DrawnFontSize first, then lay out at that size in pixels and place the
 * result by its anchor. A block returned by GetBlock may be gone after the next call to it, so
 * callers keep no older pointer.
 */
#include "platform/render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/log/PlatformLog.h"
#include "platform/render/SurfaceTools.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

namespace {

// Noto Color Emoji holds one bitmap strike of 109 pixels per em: opened at that
// size it is used as it is and scaled down to the line.
constexpr int kEmojiStrike = 109;

// The font a character is drawn with. A character that falls back to Emoji loses its italic style,
// as there is only one emoji font.
enum class Face : std::uint8_t { Regular, Italic, Emoji };

struct StyledChar {
    char32_t cp;
    bool italic;
};

// One UTF-8 sequence; invalid bytes come out as U+FFFD, one byte at a time.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // `i` must lie inside the string. Each path below moves it on by at least one byte, which is
    // what ends the loop in ParseMarkup.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes. For E2 82 AC the lead gives extra = 2 and cp = 0x2; the
    // loop below then makes 0x82 and finally 0x20AC.
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xe0u) == 0xc0u) {
        extra = 1;
        cp = b0 & 0x1fu;
    } else if ((b0 & 0xf0u) == 0xe0u) {
        extra = 2;
        cp = b0 & 0x0fu;
    } else if ((b0 & 0xf8u) == 0xf0u) {
        extra = 3;
        cp = b0 & 0x07u;
    } else {
        ++i;
        return 0xfffd;
    }
    if (i + extra >= s.size()) {  // cut short
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0u) != 0x80u) {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded again as a
            // start of its own: C3 followed by 'A' gives U+FFFD and then 'A'.
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6u) | (b & 0x3fu);
    }
    i += extra + 1;
    return cp;
}

// The way back from DecodeUtf8, needed because layout works on code points while SDL_ttf is handed
// whole runs as UTF-8. U+20AC takes the third branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0u | (cp >> 6u));
        out += static_cast<char>(0x80u | (cp & 0x3fu));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0u | (cp >> 12u));
        out += static_cast<char>(0x80u | ((cp >> 6u) & 0x3fu));
        out += static_cast<char>(0x80u | (cp & 0x3fu));
    } else {
        out += static_cast<char>(0xf0u | (cp >> 18u));
        out += static_cast<char>(0x80u | ((cp >> 12u) & 0x3fu));
        out += static_cast<char>(0x80u | ((cp >> 6u) & 0x3fu));
        out += static_cast<char>(0x80u | (cp & 0x3fu));
    }
}

// Font pixels for a design size; kept sane for a node scaled to nothing or to
// a huge size in an animation.
int PixelSize(int size, float unitPixels) {
    // Size 18 at 1.25 pixels per unit is 22.5 and rounds to 23; a scale of 0 gives 1.
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * unitPixels)), 1,
                      1024);
}

// `at` must not be past the end of `s`, or the unsigned subtraction wraps round.
bool StartsWith(std::string_view s, std::size_t at, std::string_view tag) {
    return s.size() - at >= tag.size() && s.compare(at, tag.size(), tag) == 0;
}

// The characters with their style. Only <i> and </i> are markup; any other
// '<' is text. Variation selectors and joiners are dropped: the emoji font is
// asked for each emoji alone.
std::vector<StyledChar> ParseMarkup(std::string_view text) {
    std::vector<StyledChar> out;
    // A depth rather than a flag: nested <i> tags need as many closing ones, and a stray </i>
    // leaves it at 0.
    int italic = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            if (StartsWith(text, i, "<i>")) {
                ++italic;
                i += 3;
                continue;
            }
            if (StartsWith(text, i, "</i>")) {
                italic = std::max(0, italic - 1);
                i += 4;
                continue;
            }
        }
        const char32_t cp = DecodeUtf8(text, i);
        // Dropping '\r' makes "\r\n" end a line just as '\n' does.
        if (cp == 0xfe0f || cp == 0xfe0e || cp == 0x200d || cp == '\r') continue;
        out.push_back({cp, italic > 0});
    }
    return out;
}

}  // namespace

// One family opened at one pixel size. The regular and italic fonts are owned here; `emoji` is
// borrowed from the renderer's emoji_, which serves every size through emojiScale. Line height,
// ascent and line skip come from the regular face alone, whatever faces a line mixes.
struct TextRenderer::Fonts {
    sdl::FontPtr regular;
    TTF_Font* emoji = nullptr;
    float emojiScale = 0.0f;  // emoji strike pixels to line pixels
    int height = 0;
    int ascent = 0;
    int lineSkip = 0;

    // Null for Emoji when no emoji font is open; LayoutText gives out that face only after
    // checking for one.
    TTF_Font* Of(Face f) const {
        switch (f) {
            case Face::Regular:
                return regular.get();
            case Face::Italic:
                return Italic();
            case Face::Emoji:
                return emoji;
        }
        return regular.get();
    }

    // Opened when a text first asks for it: most never do, and opening a
    // font at each size a best fit tries is what a new text costs.
    TTF_Font* Italic() const {
        // Marked before opening, so a failure is not tried again for each character; the regular
        // face stands in from then on.
        if (!italicTried) {
            italicTried = true;
            if (!italicFile.empty()) italic.reset(TTF_OpenFont(italicFile.c_str(), pixels));
            if (!italic) {
                // The same face slanted; a separate font object, as a style
                // change throws away the glyphs cached so far.
                italic.reset(TTF_OpenFont(regularFile.c_str(), pixels));
                if (italic) TTF_SetFontStyle(italic.get(), TTF_STYLE_ITALIC);
            }
            if (!italic) return regular.get();
        }
        return italic ? italic.get() : regular.get();
    }
    std::filesystem::path regularFile, italicFile;
    int pixels = 0;
    mutable sdl::FontPtr italic;  // the italic file, or the regular one slanted
    mutable bool italicTried = false;
};

// The result of LayoutText, in pixels. A piece's x counts from the left end of its own line, and
// alignment is added only when GetBlock draws. A piece fills either `utf8` or `emoji`, depending
// on its face.
struct TextRenderer::Layout {
    struct Piece {
        Face face;
        std::string utf8;
        std::vector<char32_t> emoji;  // the characters of an emoji piece
        int x = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;
    int height = 0;
    // Kept as a float and rounded per line, so errors do not add up: an advance of 22.4 puts the
    // lines at 0, 22, 45 and 67.
    float lineAdvance = 0.0f;
};

// `renderer` may be null as long as only DrawnFontSize, Lines and LinesSize are used, since they
// lay text out and make no texture.
TextRenderer::TextRenderer(SDL_Renderer* renderer, const ResourceCatalog& catalog)
    : renderer_(renderer),
      catalog_(catalog),
      fontSets_(16),
      blocks_(256, kTextCacheBytes),
      fittedSizes_(256) {}

TextRenderer::~TextRenderer() = default;

// Finds or opens the fonts for one pixel size. The result belongs to fontSets_, so callers use it
// at once and do not store it. Null when the regular face does not open; a missing italic or emoji
// font is not a failure.
TextRenderer::Fonts* TextRenderer::OpenFonts(const FontFiles& files, int pixels) {
    const std::string key =
        files.regular.string() + '|' + files.italic.string() + '|' + std::to_string(pixels);
    if (auto* found = fontSets_.Find(key)) return found->get();

    auto fonts = std::make_unique<Fonts>();
    fonts->regular.reset(TTF_OpenFont(files.regular.c_str(), pixels));
    if (!fonts->regular) {
        const std::string file = files.regular.string();
        // Each file is reported once, although opening it is tried again on the next call, because
        // failures are not cached.
        if (std::find(failedFonts_.begin(), failedFonts_.end(), file) == failedFonts_.end()) {
            failedFonts_.push_back(file);
            platform_log::Error("cannot open the font " + file + ": " + TTF_GetError());
        }
        return nullptr;
    }
    fonts->regularFile = files.regular;
    fonts->italicFile = files.italic;
    fonts->pixels = pixels;
    fonts->height = TTF_FontHeight(fonts->regular.get());
    fonts->ascent = TTF_FontAscent(fonts->regular.get());
    fonts->lineSkip = TTF_FontLineSkip(fonts->regular.get());

    // Opened once, along with the first font set that succeeds, and then shared by all sizes.
    if (!emojiTried_) {
        emojiTried_ = true;
        if (const auto file = catalog_.EmojiFont()) {
            emoji_.reset(TTF_OpenFont(file->c_str(), kEmojiStrike));
            if (emoji_) {
                emojiHeight_ = static_cast<float>(TTF_FontHeight(emoji_.get()));
            } else {
                platform_log::Error("cannot open the emoji font " + file->string() + ": " +
                                    TTF_GetError());
            }
        }
    }
    if (emoji_ && emojiHeight_ > 0.0f) {
        fonts->emoji = emoji_.get();
        // A line height of 32 over an emoji height of 128 gives 0.25, so an emoji advance of 136
        // becomes 34 pixels.
        fonts->emojiScale = static_cast<float>(fonts->height) / emojiHeight_;
    }
    return fontSets_.Insert(key, std::move(fonts))->get();
}

// Picks a face for each character, splits the text at line breaks, then wraps each paragraph
// greedily by words. A wrapWidth of 0 or less means no wrapping. Nothing is drawn, so measuring,
// best fit and drawing can all go through it and agree.
TextRenderer::Layout TextRenderer::LayoutText(const std::string& markup, Fonts& fonts,
                                              int wrapWidth, float lineSpacing) {
    const std::vector<StyledChar> chars = ParseMarkup(markup);
    std::vector<Face> faces(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Face own = chars[i].italic ? Face::Italic : Face::Regular;
        const char32_t cp = chars[i].cp;
        // ASCII, including spaces and '\n', stays with the text's own face without a lookup. For
        // the rest that face is asked first, so a symbol found in both fonts is drawn as text.
        if (cp < 0x80 || TTF_GlyphIsProvided32(fonts.Of(own), cp)) {
            faces[i] = own;
        } else if (fonts.emoji != nullptr && TTF_GlyphIsProvided32(fonts.emoji, cp)) {
            faces[i] = Face::Emoji;
        } else {
            faces[i] = own;  // drawn as the font's missing-glyph box
        }
    }

    // Must round as the `step` in GetBlock does, or the drawn emoji would drift from the measured
    // width. A glyph without metrics takes no room in either place.
    auto emojiAdvance = [&](char32_t cp) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(fonts.emoji, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
            return 0;
        }
        return static_cast<int>(std::lround(static_cast<float>(advance) * fonts.emojiScale));
    };
    // Pieces of one face each, placed one after the other.
    auto build = [&](std::size_t a, std::size_t b) {
        // Covers the characters from `a` up to but not including `b`. Each run of one face is
        // measured as a whole, so kerning inside it counts. "ab", an emoji and "c" make three
        // pieces, each starting where the widths before it end.
        Layout::Line line;
        for (std::size_t i = a; i < b;) {
            Layout::Piece piece{faces[i], {}, {}, line.width};
            std::size_t j = i;
            for (; j < b && faces[j] == faces[i]; ++j) {
                if (faces[i] == Face::Emoji) {
                    piece.emoji.push_back(chars[j].cp);
                } else {
                    AppendUtf8(piece.utf8, chars[j].cp);
                }
            }
            int w = 0;
            if (piece.face == Face::Emoji) {
                for (char32_t cp : piece.emoji) w += emojiAdvance(cp);
            } else {
                TTF_SizeUTF8(fonts.Of(piece.face), piece.utf8.c_str(), &w, nullptr);
            }
            line.width += w;
            line.pieces.push_back(std::move(piece));
            i = j;
        }
        return line;
    };
    // Lays the range out afresh for each question, since widths of separate words need not add up
    // to the width of the joined run.
    auto width = [&](std::size_t a, std::size_t b) { return build(a, b).width; };

    Layout layout;
    std::size_t p0 = 0;
    // The `<=` gives a last, empty line to a text that ends in '\n', and one line to an empty
    // text: "a\n" has size 2, and the pass with p0 = 2 adds the second line.
    while (p0 <= chars.size()) {
        std::size_t p1 = p0;
        while (p1 < chars.size() && chars[p1].cp != '\n') ++p1;
        if (wrapWidth <= 0) {
            layout.lines.push_back(build(p0, p1));
        } else {
            std::size_t start = p0;
            // Runs at least once, so an empty paragraph still yields its blank line.
            do {
                std::size_t fit = start;
                for (std::size_t pos = start; pos < p1;) {
                    // Each step takes the spaces together with the word after them. When "ab" fits
                    // and "ab cd" does not, `fit` stays at 2, the line is "ab", and the next one
                    // starts at 3, past the space.
                    std::size_t q = pos;
                    while (q < p1 && chars[q].cp == ' ') ++q;
                    while (q < p1 && chars[q].cp != ' ') ++q;
                    if (width(start, q) <= wrapWidth) {
                        fit = pos = q;
                        continue;
                    }
                    if (fit == start) {
                        // A word wider than the line breaks where it must,
                        // keeping at least one character per line.
                        std::size_t k = start + 1;
                        while (k < q && width(start, k + 1) <= wrapWidth) ++k;
                        fit = k;
                    }
                    break;
                }
                layout.lines.push_back(build(start, fit));
                start = fit;
                while (start < p1 && chars[start].cp == ' ') ++start;  // the break eats spaces
            } while (start < p1);
        }
        p0 = p1 + 1;
    }

    // A negative spacing counts as 0, which puts all lines on top of each other instead of running
    // upwards.
    layout.lineAdvance = static_cast<float>(fonts.lineSkip) * std::max(0.0f, lineSpacing);
    for (const auto& line : layout.lines) layout.width = std::max(layout.width, line.width);
    const auto n = static_cast<float>(layout.lines.size());
    // The last line counts with its full font height, not the advance: three lines at 22.4 with a
    // height of 24 give 45 + 24 = 69.
    layout.height = static_cast<int>(std::lround((n - 1.0f) * layout.lineAdvance)) + fonts.height;
    return layout;
}

// Finds or renders the whole text as one texture. The alpha of `color` is neither in the key nor
// in the pixels, so a fading text keeps reusing the same block and its alpha is applied on
// drawing. Null when the fonts do not open or the canvas cannot be made; a block may also come
// back without a texture, so callers check both.
const TextRenderer::Block* TextRenderer::GetBlock(const FontFiles& files, const TextPart& text,
                                                  int pixels, int wrapWidth, Color color,
                                                  bool silhouette) {
    const auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    const Uint8 r = byte(color.r), g = byte(color.g), b = byte(color.b);
    const int align = static_cast<int>(text.anchor) % 3;  // left, centre, right
    std::string key = files.regular.string();
    key += '|';
    key += files.italic.string();
    for (long v : {long{pixels}, long{wrapWidth}, long{align}, std::lround(text.lineSpacing * 1000),
                   long{r}, long{g}, long{b}, long{silhouette}}) {
        key += '|';
        key += std::to_string(v);
    }
    key += '|';
    // Last in the key, because the text may itself contain '|'.
    key += text.text;
    if (const Block* found = blocks_.Find(key)) return found;

    Block block;
    Fonts* fonts = OpenFonts(files, pixels);
    if (fonts == nullptr) return nullptr;
    const Layout layout = LayoutText(text.text, *fonts, wrapWidth, text.lineSpacing);
    ++renders_;
    // A text of line breaks alone has no width. Its block keeps size 0 and no texture.
    if (layout.width > 0) {
        sdl::SurfacePtr canvas = surface::Create(layout.width, layout.height);
        if (!canvas) return nullptr;
        const SDL_Color ink{r, g, b, 255};
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const auto& line = layout.lines[i];
            const int top =
                static_cast<int>(std::lround(static_cast<float>(i) * layout.lineAdvance));
            // In a layout 100 wide, a line of 60 starts at 0, 20 or 40 for left, centre and right.
            const int left = align == 0   ? 0
                             : align == 1 ? (layout.width - line.width) / 2
                                          : layout.width - line.width;
            for (const auto& piece : line.pieces) {
                if (piece.face != Face::Emoji) {
                    TTF_Font* font = fonts->Of(piece.face);
                    sdl::SurfacePtr glyphs = surface::ToArgb(
                        sdl::SurfacePtr(TTF_RenderUTF8_Blended(font, piece.utf8.c_str(), ink)));
                    // Only this piece stays blank; the others keep their places, which come from
                    // the layout.
                    if (!glyphs) continue;
                    // Faces from different files share the regular face's baseline.
                    const int baseline = fonts->ascent - TTF_FontAscent(font);
                    // A face with an ascent of 28 beside a regular one of 30 is moved down 2
                    // pixels.
                    surface::BlendOver(*canvas, *glyphs, left + piece.x, top + baseline);
                    continue;
                }
                int x = left + piece.x;
                for (char32_t cp : piece.emoji) {
                    sdl::SurfacePtr strike =
                        surface::ToArgb(sdl::SurfacePtr(TTF_RenderGlyph32_Blended(
                            fonts->emoji, cp, SDL_Color{255, 255, 255, 255})));
                    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
                    TTF_GlyphMetrics32(fonts->emoji, cp, &minx, &maxx, &miny, &maxy, &advance);
                    const int step = static_cast<int>(
                        std::lround(static_cast<float>(advance) * fonts->emojiScale));
                    if (strike) {
                        const int w = static_cast<int>(
                            std::lround(static_cast<float>(strike->w) * fonts->emojiScale));
                        const int h = static_cast<int>(
                            std::lround(static_cast<float>(strike->h) * fonts->emojiScale));
                        sdl::SurfacePtr small = surface::Resize(*strike, w, h);
                        if (small) {
                            // Colour bitmaps keep their own colours whatever ink is asked for, so
                            // a shadow's emoji are painted over here. Other glyphs were already
                            // rendered in `ink`.
                            if (silhouette) surface::Recolour(*small, r, g, b);
                            // Emoji are centred in the line's height instead of sitting on the
                            // baseline: 28 pixels in a line of 32 start 2 down.
                            surface::BlendOver(*canvas, *small, x, top + (fonts->height - h) / 2);
                        }
                    }
                    // Moves on even when the glyph could not be drawn, as the layout has counted
                    // its advance.
                    x += step;
                }
            }
        }
        block.texture.reset(surface::ReadableTexture(renderer_, *canvas));
        if (block.texture) {
            SDL_SetTextureBlendMode(block.texture.get(), SDL_BLENDMODE_BLEND);
            block.width = canvas->w;
            block.height = canvas->h;
        }
    }
    // Cost in bytes of the texture, so a few very large texts cannot fill memory.
    const auto bytes =
        static_cast<std::size_t>(block.width) * static_cast<std::size_t>(block.height) * 4;
    // A block too big for the cache goes into the single uncached_ slot. It lasts until the next
    // such block replaces it, and is rendered again each time it is asked for.
    if (!blocks_.Fits(bytes)) {
        uncached_ = std::move(block);
        return &uncached_;
    }
    return blocks_.Insert(key, std::move(block), bytes);
}

// Returns a size in design units, not pixels. With best fit on, it is the largest size found whose
// layout fits `rect`, and the answer is cached because each try costs a font and a layout.
int TextRenderer::DrawnFontSize(const TextPart& text, const IntRect& rect, bool wraps,
                                float unitPixels) {
    if (!text.bestFit) return text.fontSize;
    // The limits are forced into order: a fontSize of 40 with a best fit from 50 to 30 gives hi =
    // 30 and lo = 30.
    const int hi = std::max(1, std::min(text.fontSize, text.bestFitMaxSize));
    const int lo = std::clamp(text.bestFitMinSize, 1, hi);
    const auto files = catalog_.FindFont(text.font);
    if (!files || (rect.w <= 0 && rect.h <= 0)) return hi;

    std::string key = files->regular.string();
    for (long v : {long{hi}, long{lo}, long{rect.w}, long{rect.h}, long{wraps},
                   std::lround(unitPixels * 1000), std::lround(text.lineSpacing * 1000)}) {
        key += '|';
        key += std::to_string(v);
    }
    key += '|';
    key += text.text;
    if (const int* found = fittedSizes_.Find(key)) return *found;

    int width = 0, height = 0;  // of the last size tried
    auto fits = [&](int size) {
        const int pixels = PixelSize(size, unitPixels);
        Fonts* fonts = OpenFonts(*files, pixels);
        // Nothing can be measured without a font, and calling that a fit ends the search at the
        // first try.
        if (fonts == nullptr) return true;
        const Layout layout = LayoutText(text.text, *fonts, wraps ? rect.w : 0, text.lineSpacing);
        width = layout.width;
        height = layout.height;
        // A side of no size sets no limit.
        return (rect.w <= 0 || layout.width <= rect.w) && (rect.h <= 0 || layout.height <= rect.h);
    };
    // Remains the answer when no size fits, so the text overflows instead of disappearing.
    int best = lo;
    if (fits(hi)) {
        best = hi;
    } else {
        // Larger sizes need more room, so the largest fitting size is found by
        // halving the range. A text grows about as its size does, so the
        // first size tried is the largest scaled by how far it overflowed,
        // and the next one beside it: two or three sizes opened, not seven.
        double scale = 1.0;
        // `width` and `height` still hold the layout at `hi` here, so this has to come before the
        // next call of `fits`.
        if (rect.w > 0 && width > rect.w) scale = std::min(scale, double(rect.w) / width);
        if (rect.h > 0 && height > rect.h) scale = std::min(scale, double(rect.h) / height);
        // With hi = 40 and lo = 10, a text 160 wide in a rectangle of 100 gives a scale of 0.625
        // and a guess of 25. If 25 fits, 26 is tried; if that does not, `b` drops to 25 below `a`
        // = 26 and the search ends with 25.
        int guess = static_cast<int>(std::floor(hi * scale));
        int a = lo, b = hi - 1;
        for (int tried = 0; a <= b; ++tried) {
            // After two guesses it turns to plain halving, so a poor guess cannot make the search
            // walk size by size.
            const int mid = tried < 2 ? std::clamp(guess, a, b) : (a + b) / 2;
            if (fits(mid)) {
                best = mid;
                a = mid + 1;
                guess = mid + 1;
            } else {
                b = mid - 1;
                guess = mid - 1;
            }
        }
    }
    fittedSizes_.Insert(key, best);
    return best;
}

namespace {

// Where a block of `w` x `h` pixels goes in `rect` for `anchor`.
IntRect Placed(int w, int h, const IntRect& rect, TextAnchor anchor) {
    // Anchors run row by row, three to a row: 5 is column 2, row 1. A block of 40 x 20 in a
    // rectangle at (10, 10) of 100 x 50 then goes to (70, 25). A centred block larger than the
    // rectangle sticks out on both sides.
    const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    return {column == 0   ? rect.x
            : column == 1 ? rect.x + (rect.w - w) / 2
                          : rect.x + rect.w - w,
            row == 0   ? rect.y
            : row == 1 ? rect.y + (rect.h - h) / 2
                       : rect.y + rect.h - h,
            w, h};
}

}  // namespace

// Where Draw would put the text, worked out from the layout alone without rendering a block.
IntRect TextRenderer::Lines(const TextPart& text, const IntRect& rect, bool wraps,
                            float unitPixels) {
    if (text.text.empty() || text.color.a <= 0.0f) return {};
    const int size = DrawnFontSize(text, rect, wraps, unitPixels);
    // A wrapping text in a rectangle of no width wraps at 1 pixel, because 0 would turn wrapping
    // off.
    const Size lines =
        LinesSize(text, PixelSize(size, unitPixels), wraps ? std::max(rect.w, 1) : 0);
    if (lines.width <= 0) return {};
    return Placed(lines.width, lines.height, rect, text.anchor);
}

// An empty text measures 0 wide but one line high; both are 0 when the font is not found or does
// not open.
TextRenderer::Size TextRenderer::LinesSize(const TextPart& text, int pixels, int wrapWidth) {
    const auto files = catalog_.FindFont(text.font);
    if (!files) return {};
    Fonts* fonts = OpenFonts(*files, pixels);
    if (fonts == nullptr) return {};
    const Layout layout = LayoutText(text.text, *fonts, wrapWidth, text.lineSpacing);
    return {layout.width, layout.height};
}

// The area Draw covers, shadow included. It gets the real blocks through GetBlock with the same
// arguments, so it needs a renderer, and a Draw that follows can find them cached.
IntRect TextRenderer::Extent(const TextPart& text, const OutlinePart* outline,
                             const IntRect& rect, bool wraps, float unitPixels,
                             Vec2 outlineOffset) {
    if (text.text.empty() || text.color.a <= 0.0f) return {};
    const auto files = catalog_.FindFont(text.font);
    if (!files) return {};
    const int size = DrawnFontSize(text, rect, wraps, unitPixels);
    const int pixels = PixelSize(size, unitPixels);
    const int wrapWidth = wraps ? std::max(rect.w, 1) : 0;
    const Block* block = GetBlock(*files, text, pixels, wrapWidth, text.color, false);
    if (block == nullptr || !block->texture) return {};
    // Taken by value before the shadow is looked up, which may replace what `block` points to.
    const IntRect dst = Placed(block->width, block->height, rect, text.anchor);
    if (outline == nullptr || outline->color.a <= 0.0f) return dst;
    const Block* shadow = GetBlock(*files, text, pixels, wrapWidth, outline->color, true);
    if (shadow == nullptr || !shadow->texture) return dst;
    return dst.Union({dst.x + static_cast<int>(std::lround(outlineOffset.x)),
                      dst.y + static_cast<int>(std::lround(outlineOffset.y)), shadow->width,
                      shadow->height});
}

// Copies the shadow first and the text over it. `put` is offered each texture with its place and
// alpha; where it returns true, the copy to the renderer is left out.
void TextRenderer::Draw(const TextPart& text, const OutlinePart* outline, const IntRect& rect,
                        bool wraps, float unitPixels, Vec2 outlineOffset, const Put* put) {
    if (text.text.empty() || text.color.a <= 0.0f) return;
    const auto files = catalog_.FindFont(text.font);
    if (!files) return;
    const int size = DrawnFontSize(text, rect, wraps, unitPixels);
    const int pixels = PixelSize(size, unitPixels);
    const int wrapWidth = wraps ? std::max(rect.w, 1) : 0;

    const Block* block = GetBlock(*files, text, pixels, wrapWidth, text.color, false);
    if (block == nullptr || !block->texture) return;
    const IntRect placed = Placed(block->width, block->height, rect, text.anchor);
    SDL_Rect dst{placed.x, placed.y, placed.w, placed.h};

    const auto alpha = [](float a) {
        return static_cast<Uint8>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    };
    if (outline != nullptr && outline->color.a > 0.0f) {
        // Looked up after the text's own block, which it may push out of a
        // full cache: only `shadow` is used from here on.
        const Block* shadow = GetBlock(*files, text, pixels, wrapWidth, outline->color, true);
        block = nullptr;
        if (shadow != nullptr && shadow->texture) {
            SDL_Rect at = dst;
            at.x += static_cast<int>(std::lround(outlineOffset.x));
            at.y += static_cast<int>(std::lround(outlineOffset.y));
            // The shadow fades with the text: 0.5 for the outline and 0.5 for the text make 0.25,
            // or 64 of 255.
            const Uint8 a = alpha(outline->color.a * text.color.a);
            if (put == nullptr || !(*put)(shadow->texture.get(), at, a)) {
                SDL_SetTextureAlphaMod(shadow->texture.get(), a);
                SDL_RenderCopy(renderer_, shadow->texture.get(), nullptr, &at);
            }
        }
        // Looked up again because fetching the shadow may have dropped the text's block from the
        // cache or overwritten it in uncached_.
        block = GetBlock(*files, text, pixels, wrapWidth, text.color, false);
        if (block == nullptr || !block->texture) return;
    }
    const Uint8 a = alpha(text.color.a);
    if (put == nullptr || !(*put)(block->texture.get(), dst, a)) {
        // Set before each copy, since one cached texture serves every text with the same key,
        // whatever its alpha.
        SDL_SetTextureAlphaMod(block->texture.get(), a);
        SDL_RenderCopy(renderer_, block->texture.get(), nullptr, &dst);
    }
}

}  // namespace vornel
