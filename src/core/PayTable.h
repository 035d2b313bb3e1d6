#pragma once

// The pay table of the single payline: symbol ids, win type codes and the
// evaluation of one line. Pure functions; Game::GetWin and the simulator share them.

#include <array>

namespace vornel {

namespace symbol {
inline constexpr int kBlank = 0;
inline constexpr int kMultiplier = 1;  // x50, right reel only
inline constexpr int kWild = 2;
inline constexpr int kRedSeven = 3;
inline constexpr int kPurpleSeven = 4;
inline constexpr int kTripleBar = 5;
inline constexpr int kDoubleBar = 6;
inline constexpr int kSingleBar = 7;
inline constexpr int kEight = 8;
inline constexpr int kCount = 9;
}  // namespace symbol

namespace wintype {
inline constexpr int kSuper = 1;  // wild, wild, x50
inline constexpr int kTripleWild = 2;
inline constexpr int kTripleRedSeven = 3;
inline constexpr int kTriplePurpleSeven = 4;
inline constexpr int kAnySevens = 5;
inline constexpr int kTripleTripleBar = 6;
inline constexpr int kTripleDoubleBar = 7;
inline constexpr int kTripleSingleBar = 8;
inline constexpr int kTripleEight = 9;
inline constexpr int kAnyBars = 10;
inline constexpr int kTwoSpecials = 11;  // exactly two reels show wild or 8
inline constexpr int kOneSpecial = 12;   // exactly one reel shows wild or 8
inline constexpr int kNoBlank = 13;
inline constexpr int kNone = 100;
// Every code, in the order the tools print them.
inline constexpr std::array<int, 14> kAll{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100};
}  // namespace wintype

inline constexpr int MULTIPLE = 50;

struct LineWin {
    int type = wintype::kNone;
    int payout = 0;
    std::array<int, 3> lit{0, 0, 0};  // 1 for each reel whose cell takes part

    friend bool operator==(const LineWin&, const LineWin&) = default;
};

// The win of a line showing a (left), b (middle), c (right) at bet `bet`.
LineWin EvaluateLine(int a, int b, int c, int bet);

}  // namespace vornel
