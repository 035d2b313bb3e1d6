#pragma once

// What the strips and the pay table add up to, computed from the evaluator
// itself: vornel-sim prints it and the pay table screen shows it.

#include <map>

namespace vornel {

// Win type -> how many of the lines the strips can produce pay it.
std::map<int, int> CountLineTypes();

// Expected payout per credit bet at lucky percentage `p`, over every stop
// combination weighted by its draw probability.
double ExactReturn(int p, int bet);

}  // namespace vornel
