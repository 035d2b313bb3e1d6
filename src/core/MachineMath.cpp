/*
 * Runs EvaluateLine over whole sets of lines, so the figures follow the pay table without a second
 * copy of its rules. CountLineTypes counts each symbol triple once, while ExactReturn weights each
 * stop combination by its probability.
 */
#include "core/MachineMath.h"

#include <array>

#include "core/PayTable.h"
#include "core/ReelStrips.h"
#include "core/SpinOutcome.h"

namespace vornel {

std::map<int, int> CountLineTypes() {
    std::map<int, int> counts;
    for (int type : wintype::kAll) counts[type] = 0;
    // Symbol 1 is left out because only the right reel carries it: 8 x 8 x 9 = 576 lines.
    constexpr std::array<int, 8> sides{0, 2, 3, 4, 5, 6, 7, 8};
    for (int a : sides) {
        for (int b : sides) {
            for (int c = 0; c <= 8; ++c) ++counts[EvaluateLine(a, b, c, 1).type];
        }
    }
    return counts;
}

double ExactReturn(int p, int bet) {
    std::array<std::array<double, kStripLength>, kReelCount> prob{};
    for (int k = 0; k < kReelCount; ++k) {
        for (int i = 0; i < kStripLength; ++i) {
            prob[k][i] = outcome::StopProbability(p, kStripLength, i);
        }
    }
    double expected = 0.0;
    for (int i = 0; i < kStripLength; ++i) {
        for (int j = 0; j < kStripLength; ++j) {
            const double pij = prob[0][i] * prob[1][j];
            for (int k = 0; k < kStripLength; ++k) {
                // Only the payline row is read: the stop itself.
                const LineWin win = EvaluateLine(kReelStrips[0][i], kReelStrips[1][j],
                                                 kReelStrips[2][k], bet);
                expected += pij * prob[2][k] * win.payout;
            }
        }
    }
    // Not the same for every bet: the top win pays 4000 per credit at bet 1 but 6250 at bet 2.
    return expected / bet;
}

}  // namespace vornel
