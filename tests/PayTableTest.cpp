/*
 * Checks the line evaluator against a table of hand-picked lines, then sweeps whole ranges of
 * lines for rules that single cases cannot show. The table cases run through one parameterised
 * test that compares type, payout and lit flags; the sweeps count how many lines fall into each
 * type and compare bet 1 with bet 2. A last test pins the layout of the reel strips, on which the
 * first sweep relies when it leaves symbol 1 out of the two left reels.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/PayTable.h"
#include "core/ReelStrips.h"

namespace vornel {
namespace {

struct LineCase {
    int a, b, c, bet;
    int type, payout;
    // One flag per reel, 1 where that position belongs to the win: 8, 8, 1 pays as {1, 1, 0}.
    std::array<int, 3> lit;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it, so it must
// stay in the namespace of LineCase.
std::ostream& operator<<(std::ostream& out, const LineCase& t) {
    return out << "line " << t.a << "," << t.b << "," << t.c << " bet " << t.bet;
}

class PayTableLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PayTableLine, PaysTheTable) {
    const LineCase& t = GetParam();
    const LineWin win = EvaluateLine(t.a, t.b, t.c, t.bet);
    EXPECT_EQ(win.type, t.type);
    EXPECT_EQ(win.payout, t.payout);
    EXPECT_EQ(win.lit, t.lit);
}

constexpr std::array<int, 3> kAll{1, 1, 1};
constexpr std::array<int, 3> kNone{0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PayTableLine,
    ::testing::Values(
        // The top prize is not 2 x 4000 at bet 2.
        LineCase{2, 2, 1, 1, 1, 4000, kAll}, LineCase{2, 2, 1, 2, 1, 12500, kAll},
        // Three wilds never take the multiplier.
        LineCase{2, 2, 2, 1, 2, 80, kAll}, LineCase{2, 2, 2, 2, 2, 160, kAll},
        // Wilds stand in for every symbol on the side reels.
        LineCase{2, 2, 3, 1, 3, 60, kAll}, LineCase{2, 2, 5, 2, 6, 60, kAll},
        LineCase{2, 2, 8, 1, 9, 10, kAll},
        // Mixed sevens with the x50 symbol.
        LineCase{3, 4, 1, 1, 5, 2000, kAll}, LineCase{3, 3, 1, 1, 3, 3000, kAll},
        LineCase{4, 4, 4, 2, 4, 100, kAll},
        // The x50 symbol does not stand in for symbol 8.
        LineCase{8, 8, 1, 1, 11, 250, {1, 1, 0}}, LineCase{8, 8, 8, 2, 9, 20, kAll},
        // One or two specials.
        LineCase{2, 0, 1, 1, 12, 100, {1, 0, 0}}, LineCase{0, 2, 2, 1, 11, 5, {0, 1, 1}},
        LineCase{0, 0, 8, 2, 12, 4, {0, 0, 1}}, LineCase{0, 2, 1, 2, 12, 200, {0, 1, 0}},
        // Bars.
        LineCase{5, 6, 7, 1, 10, 5, kAll}, LineCase{7, 7, 1, 1, 8, 500, kAll},
        LineCase{5, 6, 1, 2, 10, 500, kAll},
        // Nothing but no blank: the stake back (times 50 with the x50 symbol).
        LineCase{5, 3, 1, 1, 13, 50, kAll}, LineCase{3, 5, 6, 1, 13, 1, kAll},
        LineCase{3, 5, 6, 2, 13, 2, kAll},
        // Blanks.
        LineCase{3, 0, 1, 1, 100, 0, kNone}, LineCase{0, 0, 0, 2, 100, 0, kNone},
        LineCase{7, 7, 0, 1, 100, 0, kNone}));

TEST(PayTable, EveryProducibleLineFallsIntoTheKnownTypes) {
    std::map<int, int> counts;
    // Symbol 1 is left out because the strips carry it on the third reel alone, so the sweep
    // covers 8 x 8 x 9 = 576 lines.
    constexpr std::array<int, 8> sides{0, 2, 3, 4, 5, 6, 7, 8};
    for (int a : sides) {
        for (int b : sides) {
            for (int c = 0; c <= 8; ++c) ++counts[EvaluateLine(a, b, c, 1).type];
        }
    }
    // The counts add up to 576. Comparing whole maps also fails on a type that is not listed here.
    const std::map<int, int> expected{{1, 1},   {2, 1},    {3, 10},   {4, 10},   {5, 14},
                                      {6, 10},  {7, 10},   {8, 10},   {9, 7},    {10, 48},
                                      {11, 60}, {12, 191}, {13, 102}, {100, 102}};
    EXPECT_EQ(counts, expected);
}

TEST(PayTable, PayoutsScaleWithTheBetExceptTheTopPrize) {
    for (int a = 0; a <= 8; ++a) {
        for (int b = 0; b <= 8; ++b) {
            for (int c = 0; c <= 8; ++c) {
                const LineWin one = EvaluateLine(a, b, c, 1);
                const LineWin two = EvaluateLine(a, b, c, 2);
                ASSERT_EQ(one.type, two.type) << a << b << c;
                // The top prize goes from 4000 to 12500 rather than to 8000, so it is exempt from
                // doubling but still held to the ceiling below.
                if (one.type != wintype::kSuper) {
                    ASSERT_EQ(two.payout, 2 * one.payout) << a << b << c;
                }
                ASSERT_LE(two.payout, 12500);
            }
        }
    }
}

TEST(ReelStrips, AlternateSymbolAndBlankWithTheX50OnlyOnTheRight) {
    for (int k = 0; k < kReelCount; ++k) {
        for (int i = 0; i < kStripLength; ++i) {
            const int s = kReelStrips[k][i];
            EXPECT_EQ(s == 0, i % 2 == 1) << "reel " << k << " index " << i;
            // An equality of two conditions checks both ways: symbol 1 must be at the guarded
            // index of the third reel and nowhere else.
            EXPECT_EQ(s == 1, k == 2 && i == kGuardedIndex) << "reel " << k << " index " << i;
        }
        EXPECT_EQ(kReelStrips[k][0], 2);
    }
    EXPECT_EQ(kReelStrips[0][8], 8);
    EXPECT_EQ(kReelStrips[1][8], 8);
}

}  // namespace
}  // namespace vornel
