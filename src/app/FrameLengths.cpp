/*
 * Reads FRAME:SECONDS texts into long frames and tells how long a given frame lasts: its own
 * seconds when listed, else 1/fps.
 */
#include "app/FrameLengths.h"

#include <charconv>
#include <cmath>

namespace vornel {

std::optional<LongFrame> LongFrame::Parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view frameText = text.substr(0, colon);
    const std::string_view secondsText = text.substr(colon + 1);
    LongFrame parsed;
    const auto [frameEnd, frameError] =
        std::from_chars(frameText.data(), frameText.data() + frameText.size(), parsed.frame);
    if (frameError != std::errc() || frameEnd != frameText.data() + frameText.size() ||
        parsed.frame < 1) {
        return std::nullopt;
    }
    // The fixed format takes no exponent: of 1e1 only the 1 is read, and the end test then refuses
    // the text.
    const auto [secondsEnd, secondsError] =
        std::from_chars(secondsText.data(), secondsText.data() + secondsText.size(), parsed.seconds,
                        std::chars_format::fixed);
    if (secondsError != std::errc() || secondsEnd != secondsText.data() + secondsText.size() ||
        !std::isfinite(parsed.seconds) || !(parsed.seconds > 0.0) || parsed.seconds > kLongest) {
        return std::nullopt;
    }
    return parsed;
}

// An fps below 1 falls back to the default, which avoids a division by zero.
FrameLengths::FrameLengths(int fps, std::vector<LongFrame> longFrames)
    : normal_(1.0 / (fps >= 1 ? fps : kDefaultFps)), longFrames_(std::move(longFrames)) {}

double FrameLengths::Of(std::int64_t frame) const {
    // The first match wins: given 300:0.5 and 300:2, frame 300 lasts 0.5 s.
    for (const LongFrame& f : longFrames_) {
        if (f.frame == frame) return f.seconds;
    }
    return normal_;
}

}  // namespace vornel
