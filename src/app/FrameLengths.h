#pragma once

// How long each frame of a headless run lasts: 1/fps (--fps, 60 by default),
// except the frames made longer to try a stall (--long-frame FRAME:SECONDS).
// The engine counts at most Engine::kMaxFrameDuration of any one frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vornel {

struct LongFrame {
    std::int64_t frame = 0;
    double seconds = 0.0;

    static constexpr double kLongest = 60.0;
    // "FRAME:SECONDS": a whole FRAME of 1 or more, SECONDS more than 0 and at
    // most kLongest ("300:0.5").
    static std::optional<LongFrame> Parse(std::string_view text);
};

class FrameLengths {
  public:
    static constexpr int kDefaultFps = 60;
    static constexpr int kHighestFps = 1000;

    explicit FrameLengths(int fps = kDefaultFps, std::vector<LongFrame> longFrames = {});

    // The length of frame `frame` (1 for the first) in seconds.
    double Of(std::int64_t frame) const;

  private:
    double normal_;
    std::vector<LongFrame> longFrames_;
};

}  // namespace vornel
