#pragma once

// The machine's reel strips and its payline. Even strip positions hold symbols,
// odd positions the blank (0).

#include <array>

namespace vornel {

inline constexpr int kReelCount = 3;
inline constexpr int kStripLength = 38;
using Strip = std::array<int, kStripLength>;

inline constexpr std::array<Strip, kReelCount> kReelStrips{{
    {2, 0, 6, 0, 7, 0, 5, 0, 8, 0, 7, 0, 3, 0, 5, 0, 4, 0, 6,
     0, 7, 0, 5, 0, 3, 0, 6, 0, 4, 0, 7, 0, 5, 0, 6, 0, 7, 0},
    {2, 0, 7, 0, 5, 0, 6, 0, 8, 0, 6, 0, 4, 0, 7, 0, 3, 0, 5,
     0, 6, 0, 7, 0, 3, 0, 5, 0, 4, 0, 6, 0, 7, 0, 5, 0, 6, 0},
    {2, 0, 6, 0, 5, 0, 7, 0, 1, 0, 5, 0, 3, 0, 6, 0, 4, 0, 7,
     0, 8, 0, 6, 0, 4, 0, 7, 0, 3, 0, 5, 0, 6, 0, 7, 0, 5, 0},
}};

// One line: the row of each reel's three-row window that it reads.
using PaylineRows = std::array<int, kReelCount>;
inline constexpr std::array<PaylineRows, 1> kPaylines{{{1, 1, 1}}};

// The strip index that no plain draw lands on: symbol 8 on the left and middle
// strips, the x50 symbol on the right one.
inline constexpr int kGuardedIndex = 8;

}  // namespace vornel
