#pragma once

// The pay table as a player reads it: one line per win type, an example of
// the symbols that pay it, and its payout at each bet, taken from
// EvaluateLine itself (no second copy of the numbers to drift).

#include <array>
#include <string>
#include <vector>

namespace vornel {

struct PayTableLine {
    int type = 0;                  // a wintype code
    std::string name;              // "Three red 7s"
    std::array<int, 3> symbols{};  // an example line that pays it: left, middle, right
    std::array<int, 2> payout{};   // at bet 1 and bet 2
};

// Every win type the strips can produce, best first. Throws std::logic_error
// if an example no longer pays the type it stands for.
std::vector<PayTableLine> PayTableLines();

// The two rules the pictures cannot show, one sentence each.
inline constexpr const char* kWildRule =
    "WILD stands for any 7 or bar, and counts as a cherry.";
inline constexpr const char* kMultiplierRule =
    "x50 on the right reel stands for any 7 or bar and pays 50 times the win.";

// The machine's return per credit bet outside a lucky streak, as vornel-sim
// computes it exactly.
double PayTableReturn(int bet);

}  // namespace vornel
