/*
 * Estimates a text's width and height from character counts and the font size, without font data.
 * The text is cut at line breaks, each paragraph is filled word by word, and the widest line and
 * the line count give the result. An empty text still counts as one line.
 */
#include "platform/engine/TextMetrics.h"

#include <algorithm>
#include <cstddef>

namespace vornel {

namespace {

// UTF-8 lead bytes: one per character.
std::size_t Characters(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

Vec2 EstimatedTextMetrics::Measure(const TextPart& text, float wrapWidth) {
    const float advance = 0.55f * static_cast<float>(text.fontSize);
    const float lineHeight = 1.25f * static_cast<float>(text.fontSize);
    float widest = 0.0f;
    int lines = 0;
    std::string_view rest = text.text;
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view paragraph = rest.substr(0, end);
        // Greedy: as many words as fit on each line.
        float line = 0.0f;
        ++lines;
        while (!paragraph.empty()) {
            const std::size_t space = paragraph.find(' ');
            const std::string_view word = paragraph.substr(0, space);
            const float w = advance * static_cast<float>(Characters(word));
            const float with = line > 0.0f ? line + advance + w : w;
            // At size 20 a character is 11 wide, so "aaaa bbbb" needs 44 + 11 + 44 = 99; a wrap
            // width of 90 gives two lines, 44 wide and 50 high. A word wider than the limit stays
            // whole on its own line.
            if (text.wrap && wrapWidth > 0.0f && line > 0.0f && with > wrapWidth) {
                widest = std::max(widest, line);
                ++lines;
                line = w;
            } else {
                line = with;
            }
            if (space == std::string_view::npos) break;
            paragraph.remove_prefix(space + 1);
        }
        widest = std::max(widest, line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {widest, lineHeight * static_cast<float>(lines)};
}

}  // namespace vornel
