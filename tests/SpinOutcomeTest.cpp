/*
 * Checks how a spin is decided, from the choice of the lucky percentage through the three stop
 * draws to the state a game holds once its reels start turning. The rule tests feed a
 * ScriptedRandom the exact numbers to return, then compare both the result and the log of ranges
 * asked for, so a changed order of draws fails even when the outcome is right. The PCG tests run
 * two implementations of the stop draw side by side from equal generator states. The StartSpin
 * tests go through a launched Game, where the script must list the streak, the reels, the reel
 * sound and the first stop delay in that order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PayTable.h"
#include "core/SpinOutcome.h"
#include "support/GameFixture.h"
#include "support/ScriptedRandom.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using testing::GameFixture;
using testing::ScriptedRandom;

// One row of the decision table: the state before the spin, the numbers the generator hands out,
// and the percentage, timer and draw log expected afterwards. An empty script means that the rule
// must decide without drawing.
struct StreakCase {
    const char* name;
    int timerBefore;
    std::int32_t spinCount;
    std::int64_t credit;  // after the bet was taken
    int bet;
    std::vector<int> script;
    int percent;
    int timerAfter;
    std::vector<std::string> draws;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StreakCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const StreakCase& c, std::ostream* out) {
    *out << c.name;
}

class StreakDecision : public ::testing::TestWithParam<StreakCase> {};

TEST_P(StreakDecision, FollowsTheRulesInOrder) {
    const StreakCase& c = GetParam();
    ScriptedRandom rng;
    for (int v : c.script) rng.Script({v});
    // DecideLuckyPercent changes the timer it is given, so it works on a copy and the case itself
    // stays constant.
    int timer = c.timerBefore;
    EXPECT_EQ(outcome::DecideLuckyPercent(timer, c.spinCount, c.credit, c.bet, rng), c.percent);
    EXPECT_EQ(timer, c.timerAfter);
    EXPECT_EQ(rng.Log(), c.draws);
    // A number left in the script means that a draw the rule should have made was skipped.
    EXPECT_EQ(rng.left(), 0u);
}

// The rows sit on both sides of each limit. A new streak stores the drawn length less the current
// spin, so R(7,12)=7 leaves 6. The 20 % draw needs fewer than 50 spins and a credit below 1000; at
// spin 49 with 999 credits a 99 misses it and the 1000-draw follows, while at spin 50 only the
// latter is made. Its chance falls from 5 to 4 in 1000 at 1000 credits and to 3 at 5000.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, StreakDecision,
    ::testing::Values(
        StreakCase{"running streak", 3, 5, 500, 2, {}, 70, 2, {}},
        StreakCase{"first spin", 0, 0, 298, 2, {7}, 70, 6, {"R(7,12)=7"}},
        StreakCase{"longest streak", 0, 0, 298, 2, {11}, 70, 10, {"R(7,12)=11"}},
        StreakCase{"19 < 10 x bet 2", 0, 5, 19, 2, {9}, 70, 8, {"R(7,12)=9"}},
        StreakCase{
            "20 is not below 20", 0, 5, 20, 2, {20, 5}, 35, 0, {"R(0,100)=20", "R(0,1000)=5"}},
        StreakCase{"20 % rule hits", 0, 5, 20, 2, {19, 8}, 70, 7, {"R(0,100)=19", "R(7,12)=8"}},
        StreakCase{"spin 49, 999: both draws",
                   0,
                   49,
                   999,
                   1,
                   {99, 4, 7},
                   70,
                   6,
                   {"R(0,100)=99", "R(0,1000)=4", "R(7,12)=7"}},
        StreakCase{"spin 50, 999: 5 in 1000 only",
                   0,
                   50,
                   999,
                   1,
                   {4, 7},
                   70,
                   6,
                   {"R(0,1000)=4", "R(7,12)=7"}},
        StreakCase{"1000: 4 in 1000, miss", 0, 10, 1000, 1, {4}, 35, 0, {"R(0,1000)=4"}},
        StreakCase{
            "1000: 4 in 1000, hit", 0, 10, 1000, 1, {3, 7}, 70, 6, {"R(0,1000)=3", "R(7,12)=7"}},
        StreakCase{"4999: 4 in 1000", 0, 10, 4999, 2, {4}, 35, 0, {"R(0,1000)=4"}},
        StreakCase{
            "5000: 3 in 1000, hit", 0, 10, 5000, 2, {2, 7}, 70, 6, {"R(0,1000)=2", "R(7,12)=7"}},
        StreakCase{"5000: 3 in 1000, miss", 0, 10, 5000, 2, {3}, 35, 0, {"R(0,1000)=3"}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so everything else is
        // replaced. Two case names that differ only in punctuation would collide here and be
        // rejected by GoogleTest.
        std::string name = info.param.name;
        // The cast matters because std::isalnum is undefined for a negative char.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The first number is compared with the percentage and picks the kind of draw. A plain draw then
// reads one number from 37 and moves 8 and above up by one. A favourable draw reads one from 38
// and a further chance out of 100, and that chance lowers an odd position by one when it is below
// 25.
TEST(StopDraw, PlainDrawSkipsIndex8AndFavourableDrawCanLowerOntoIt) {
    struct Case {
        int percent;
        std::vector<int> script;
        int index;
    };
    // The favourable rows carry a third number even where it changes nothing: with {0, 8, 0} the 8
    // is even and stays, yet the chance must still be consumed or left() would not be 0.
    const Case cases[] = {
        {35, {35, 36}, 37},     // plain: 36 + 1, the last position
        {35, {99, 8}, 9},       // plain: 8 is skipped
        {35, {50, 7}, 7},       //
        {70, {69, 9, 24}, 8},   // favourable: odd 9 lowered onto symbol 8
        {70, {69, 9, 25}, 9},   // ... only with 25 chances in 100
        {70, {0, 8, 0}, 8},     // favourable: 8 drawn directly
        {70, {70, 0}, 0},       // 70 is not below 70: plain draw
        {70, {10, 37, 0}, 36},  // lowered from the last blank
    };
    for (const Case& c : cases) {
        ScriptedRandom rng;
        for (int v : c.script) rng.Script({v});
        EXPECT_EQ(outcome::DrawStop(c.percent, kStripLength, rng), c.index)
            << "P " << c.percent << ", draws " << ::testing::PrintToString(c.script);
        EXPECT_EQ(rng.left(), 0u);
    }
}

// The percentages 100 and 0 force one kind of draw each. In a favourable draw an even index gets
// its own 1/38 plus a quarter of the odd index above it, so the 19 even positions give 19 x 1.25 /
// 38 = 0.625. A plain draw spreads over 37 positions, 18 of them even because 8 is left out.
TEST(StopDraw, ProbabilitiesMatchTheDrawRules) {
    // 0.625 on a symbol and 1.25 / 38 on index 8 for a favourable draw; 18 / 37
    // on a symbol and never 8 for a plain one.
    double symbolFav = 0, symbolPlain = 0, totalFav = 0, totalPlain = 0;
    for (int i = 0; i < kStripLength; ++i) {
        const double fav = outcome::StopProbability(100, kStripLength, i);
        const double plain = outcome::StopProbability(0, kStripLength, i);
        totalFav += fav;
        totalPlain += plain;
        if (i % 2 == 0) {
            symbolFav += fav;
            symbolPlain += plain;
        }
    }
    EXPECT_NEAR(totalFav, 1.0, 1e-12);
    EXPECT_NEAR(totalPlain, 1.0, 1e-12);
    EXPECT_NEAR(symbolFav, 0.625, 1e-12);
    EXPECT_NEAR(symbolPlain, 18.0 / 37.0, 1e-12);
    EXPECT_NEAR(outcome::StopProbability(100, kStripLength, 8), 1.25 / 38, 1e-12);
    // Compared exactly, since a plain draw has no path to index 8 and rounding plays no part.
    EXPECT_EQ(outcome::StopProbability(0, kStripLength, 8), 0.0);
}

// The simulator's PCG draws its stops without branches: the same stops and the
// same generator after as the draw every other generator goes through.
class PcgStopDraw : public ::testing::Test {
  protected:
    // `fast` is taken by value, so both generators start from the same state. The explicit
    // template argument forces the generic draw, whereas the call without it leaves overload
    // resolution free to take the PCG version. Comparing states after each outcome also catches a
    // version that returns the right stops but consumes a different count of numbers.
    static void ExpectSame(int p, Pcg32 fast, int outcomes, const std::string& what) {
        Pcg32 general = fast;
        for (int n = 0; n < outcomes; ++n) {
            const auto expected = outcome::DrawStops<Pcg32>(p, general);
            ASSERT_EQ(outcome::DrawStops(p, fast), expected)
                << what << ", P " << p << ", outcome " << n;
            ASSERT_EQ(fast.state(), general.state()) << what << ", P " << p << ", outcome " << n;
        }
    }

    // The state a step before `state` on the stream.
    static std::uint64_t StepBack(std::uint64_t state) {
        std::uint64_t inverse = Pcg32::kMultiplier;  // Newton's iteration mod 2^64
        // An odd multiplier is its own inverse modulo 8, so the start value has 3 correct bits and
        // each round doubles them: 6, 12, 24, 48, 96. Five rounds already cover 64 bits.
        for (int i = 0; i < 6; ++i) inverse *= 2 - Pcg32::kMultiplier * inverse;
        // A forward step multiplies and then adds the increment, so undoing it subtracts first.
        return (state - kIncrement) * inverse;
    }

    // A state whose number is `number`: its top five bits rotate bits 27 to 58
    // of state ^ state >> 18, which are solved for from the top down.
    static std::uint64_t StateWithNumber(std::uint32_t number, unsigned rotation,
                                         std::uint64_t lowBits) {
        // The output is a right rotation, so rotating left recovers the bits before it. Rotation 0
        // is handled apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t x =
            rotation == 0 ? number : (number << rotation) | (number >> (32 - rotation));
        // The low 27 bits never reach the output, which leaves the caller free to choose them.
        std::uint64_t state = (std::uint64_t{rotation} << 59) | (lowBits & ((1ull << 27) - 1));
        // Going downwards matters: bit 40, for example, is mixed with bit 58, which has to be
        // known by then. Above bit 45 the shifted copy contributes zeros.
        for (int bit = 58; bit >= 27; --bit) {
            const std::uint64_t above = bit + 18 <= 63 ? (state >> (bit + 18)) & 1u : 0u;
            state |= ((std::uint64_t{(x >> (bit - 27)) & 1u} ^ above) << bit);
        }
        EXPECT_EQ(Pcg32::Output(state), number);
        return state;
    }

    // StepBack and Pcg32::At must share this increment, otherwise a state stepped back would not
    // lead forward to the chosen number again.
    static inline const std::uint64_t kIncrement = Pcg32(1).increment();
};

TEST_F(PcgStopDraw, MatchesTheGeneralDrawOverLongStreams) {
    for (const int p : {0, 35, 70, 100}) {
        for (const std::uint64_t seed : {1ull, 67ull, 123456789ull}) {
            ExpectSame(p, Pcg32(seed), 20000, "seed " + std::to_string(seed));
        }
    }
}

// Each number a spin may read (first, second or third of a reel: P 0 makes
// every reel plain, P 100 every reel favourable, 35 and 70 mix them) set to
// one of the numbers where the draw turns: Below drawing again, a number only
// flagged for it, the edges of the lucky, lowering and guarded-index draws.
TEST_F(PcgStopDraw, MatchesTheGeneralDrawOnTheNumbersWhereADrawTurns) {
    constexpr std::uint64_t kTwo32 = 1ull << 32;
    // Gives the smallest number whose product with `bound` reaches m * 2^32. For m = 35 and bound
    // 100 that is 1503238554; one less leaves the high half of the product at 34. Rounding up also
    // leaves a tiny low half: 42949673 x 100 is 2^32 + 4, the region where numbers are drawn
    // again.
    const auto above = [&](std::uint64_t m, std::uint64_t bound) {  // m * 2^32 / bound, up
        return static_cast<std::uint32_t>((m * kTwo32 + bound - 1) / bound);
    };
    std::vector<std::pair<std::uint32_t, std::string>> numbers{
        {0u, "0: drawn again for every bound"},
        {above(1, 100), "drawn again for 100"},
        {above(99, 100), "drawn again for 100, near the top"},
        {above(1, 38), "drawn again for 38"},
        {above(37, 38), "drawn again for 38, near the top"},
        {above(1, 37), "drawn again for 37"},
        {above(36, 37), "drawn again for 37, near the top"},
        {above(1, outcome::detail::kBoundsMultiple), "flagged, drawn once"},
        {above(35, 100) - 1, "R(0,100) 34"},
        {above(35, 100), "R(0,100) 35"},
        {above(70, 100) - 1, "R(0,100) 69"},
        {above(70, 100), "R(0,100) 70"},
        {above(25, 100) - 1, "R(0,100) 24"},
        {above(25, 100), "R(0,100) 25"},
        {above(8, 37) - 1, "R(0,37) 7"},
        {above(8, 37), "R(0,37) 8"},
        {above(9, 38) - 1, "R(0,38) 8"},
        {above(9, 38), "R(0,38) 9"},
        {~0u, "the largest number"},
    };
    for (const auto& [number, what] : numbers) {
        // Three different states yield the same number, including the unrotated one.
        for (const unsigned rotation : {0u, 13u, 31u}) {
            std::uint64_t state = StateWithNumber(number, rotation, 0x2545f49u * rotation);
            // Three reels with up to three numbers each give nine places, 0 to 8. Each step back
            // moves the chosen number one place later in the spin.
            for (int at = 0; at <= 8; ++at) {
                for (const int p : {0, 35, 70, 100}) {
                    // The second outcome shows that the generator is still usable after a redraw
                    // in the first.
                    ExpectSame(p, Pcg32::At(state, kIncrement), 2,
                               what + " as number " + std::to_string(at) + " of the spin");
                }
                state = StepBack(state);
            }
        }
    }
}

// The window lists the position before the stop, the stop itself and the position after it, so
// both ends of the strip have to wrap.
TEST(StopDraw, WindowWrapsAroundTheStrip) {
    const Strip& s = kReelStrips[2];
    EXPECT_EQ(outcome::Window(s, 0), (std::array<int, 3>{s[37], s[0], s[1]}));
    EXPECT_EQ(outcome::Window(s, 37), (std::array<int, 3>{s[36], s[37], s[0]}));
}

class StartSpinTest : public GameFixture {};

TEST_F(StartSpinTest, FirstSpinDrawsInOrderAndEvaluatesTheWindow) {
    Game& g = Launch();
    ASSERT_EQ(g._credit, 300);
    ASSERT_EQ(g._bet, 2);
    random.ClearLog();
    // Favourable reels consume three numbers and plain ones two, which makes 1 + 3 + 2 + 3 + 2 =
    // 11 in all. A change in any reel's kind shifts the meaning of the numbers behind it.
    random.Script({9,          // streak length
                   69, 9, 24,  // reel 0: favourable, 9 lowered to 8
                   70, 36,     // reel 1: plain, 36 -> 37
                   0, 37, 25,  // reel 2: favourable, stays 37
                   0, 27});    // the reel loop, reel 0's stop delay
    audio.played.clear();

    g.StartSpin();

    EXPECT_THAT(random.Log(), ElementsAre("R(7,12)=9", "R(0,100)=69", "R(0,38)=9", "R(0,100)=24",
                                          "R(0,100)=70", "R(0,37)=36", "R(0,100)=0", "R(0,38)=37",
                                          "R(0,100)=25", "R(0,1)=0", "R(20,30)=27"));
    EXPECT_THAT(audio.played, ElementsAre("button 1.000000", "reel_0 after 0.000000"));
    EXPECT_EQ(g._credit, 298);
    EXPECT_TRUE(g.isSpinning);
    // The streak of 9 already counts this spin.
    EXPECT_EQ(g._luckyTimer, 8);
    EXPECT_EQ(g._reelIndex, (std::array<int, 3>{8, 37, 37}));
    // Each triple runs from the row above the payline to the row below, so the middle entry is the
    // one that pays.
    EXPECT_EQ(g._reelItem[0], (std::array<int, 3>{0, 8, 0}));
    EXPECT_EQ(g._reelItem[1], (std::array<int, 3>{6, 0, 2}));
    EXPECT_EQ(g._reelItem[2], (std::array<int, 3>{5, 0, 2}));
    // 8, blank, blank: one special at bet 2.
    EXPECT_THAT(g._winType, ElementsAre(wintype::kOneSpecial));
    EXPECT_EQ(g._paylineWin.at(0), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(g._win, 4);
    EXPECT_EQ(g._reelStatus, (std::array<int, 3>{1, 1, 1}));
}

TEST_F(StartSpinTest, WithoutEnoughCreditsOpensTheFreeCreditsInstead) {
    struct Case {
        std::int64_t credit;
        int bet;
        bool freeViewOpen;
    };
    for (const Case c : {Case{1, 2, false}, Case{0, 1, false}, Case{1, 2, true}}) {
        Game& g = Launch();
        g._credit = c.credit;
        g._bet = c.bet;
        g.isFreeView = c.freeViewOpen;
        g.serviceLog.clear();
        random.ClearLog();
        audio.played.clear();

        g.StartSpin();

        SCOPED_TRACE(::testing::Message() << "credit " << c.credit << " bet " << c.bet);
        EXPECT_EQ(g._credit, c.credit);
        EXPECT_FALSE(g.isSpinning);
        EXPECT_TRUE(random.Log().empty());
        EXPECT_THAT(audio.played, ElementsAre("button 1.000000"));
        // The log was cleared before the press, so a last entry of ShowFreeCredits can only come
        // from it. A view that is already open must not be opened again.
        const bool opened = !g.serviceLog.empty() && g.serviceLog.back() == "ShowFreeCredits";
        EXPECT_EQ(opened, !c.freeViewOpen);
    }
}

TEST_F(StartSpinTest, APressWhileSpinningIsIgnoredWithoutASound) {
    Game& g = Launch();
    g.isSpinning = true;
    audio.played.clear();
    random.ClearLog();
    // The spinning check comes before the button sound, unlike the credit check, which lets the
    // sound play first.
    g.StartSpin();
    EXPECT_EQ(g._credit, 300);
    EXPECT_TRUE(audio.played.empty());
    EXPECT_TRUE(random.Log().empty());
}

TEST_F(StartSpinTest, ARestartEndsTheStreak) {
    random.Script({9, 50, 0, 50, 50, 0, 50, 50, 0, 50, 0, 20});
    Game& first = Launch();
    first.StartSpin();
    ASSERT_EQ(first._luckyTimer, 8);
    // With a stored count of 0 the second game would start a new streak under the first-spin rule
    // and hide whether the old timer had survived.
    SecurityPrefs::SetInt("SpinCount", 10);

    Game& second = Launch();
    random.ClearLog();
    random.Script({50, 500,  // no streak: the 20 % draw, then the 5-in-1000 draw
                   50, 0, 50, 0, 50, 0, 0, 20});
    second.StartSpin();
    EXPECT_THAT(random.Log(), ElementsAre("R(0,100)=50", "R(0,1000)=500", "R(0,100)=50",
                                          "R(0,37)=0", "R(0,100)=50", "R(0,37)=0", "R(0,100)=50",
                                          "R(0,37)=0", "R(0,1)=0", "R(20,30)=20"));
    EXPECT_EQ(second._luckyTimer, 0);
}

TEST_F(StartSpinTest, EachSpinReadsTheCountOfSpinsSettledSoFar) {
    // Sixty spins settled since this start: the streak's first chance is then
    // the 5-in-1000 draw, not the 20 % one of a player's first 50 spins.
    Game& g = Launch();
    // Set after Launch on purpose: the count has to be read when the spin starts, not kept from
    // the start of the game.
    SecurityPrefs::SetInt("SpinCount", 60);
    random.ClearLog();
    random.Script({500, 50, 0, 50, 0, 50, 0, 0, 20});
    g.StartSpin();
    EXPECT_EQ(g._spinCount, 60);
    ASSERT_FALSE(random.Log().empty());
    EXPECT_EQ(random.Log().front(), "R(0,1000)=500");
}

}  // namespace
}  // namespace vornel
