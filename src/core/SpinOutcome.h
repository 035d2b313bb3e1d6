#pragma once

// How a spin's outcome is drawn: the hidden lucky streak and the stop draws.
// Templates over the generator so the simulator can draw from a concrete PCG
// without a virtual call; the game passes the platform's shared Random.
//
// Draws happen only when the rule that needs them is reached, in this order:
//   streak decision (0 to 2 draws), then per reel k = 0, 1, 2:
//   R(0,100); favourable: R(0,len), R(0,100)   plain: R(0,len-1)

#include <array>
#include <cstdint>

#include "core/ReelStrips.h"
#include "platform/engine/Random.h"

namespace vornel::outcome {

inline constexpr int kLuckyPercent = 70;
inline constexpr int kPlainPercent = 35;

// The lucky percentage of the spin about to run, updating `luckyTimer` (spins
// left in the streak). `credit` is the balance after the bet was taken;
// `spinCount` the spins completed before this one.
template <class Rng>
int DecideLuckyPercent(int& luckyTimer, std::int32_t spinCount, std::int64_t credit, int bet,
                       Rng& rng) {
    if (luckyTimer > 0) {
        --luckyTimer;
        return kLuckyPercent;
    }
    bool start = false;
    if (spinCount == 0) {
        start = true;
    } else if (credit < 10 * static_cast<std::int64_t>(bet)) {
        start = true;
    } else {
        // A failed 20 % draw falls through to the 5-in-1000 draw.
        if (spinCount <= 49 && credit <= 999) start = rng.Range(0, 100) < 20;
        if (!start) {
            if (credit <= 999) {
                start = rng.Range(0, 1000) < 5;
            } else if (credit <= 4999) {
                start = rng.Range(0, 1000) < 4;
            } else {
                start = rng.Range(0, 1000) <= 2;
            }
        }
    }
    if (!start) return kPlainPercent;
    luckyTimer = rng.Range(7, 12) - 1;  // the starting spin is one of them
    return kLuckyPercent;
}

// The stop index of one reel of strip length `len` at lucky percentage `p`.
template <class Rng>
int DrawStop(int p, int len, Rng& rng) {
    if (rng.Range(0, 100) < p) {
        int index = rng.Range(0, len);
        if (rng.Range(0, 100) <= 24) index -= index % 2;  // onto the symbol at or before it
        return index;
    }
    int index = rng.Range(0, len - 1);
    if (index >= kGuardedIndex) ++index;
    return index;
}

template <class Rng>
std::array<int, kReelCount> DrawStops(int p, Rng& rng) {
    std::array<int, kReelCount> stops{};
    for (int k = 0; k < kReelCount; ++k) stops[k] = DrawStop(p, kStripLength, rng);
    return stops;
}

namespace detail {

// A code for each way a reel's draws can end, looked up for its stop: a plain
// draw d (0 to 36) is code d and stops at d, or d + 1 from the guarded index on;
// a favourable draw f whose third number has q in its top two bits is code
// 37 + 4 f + q and stops at f, lowered onto the even f - f % 2 when q is 0 (the
// third draw, R(0, 100), is then 24 or less: its number is below 2^30).
inline constexpr int kPlainCodes = kStripLength - 1;
inline constexpr auto kStopOfCode = [] {
    std::array<std::uint8_t, kPlainCodes + 4 * kStripLength> stops{};
    for (int d = 0; d < kPlainCodes; ++d) {
        stops[d] = static_cast<std::uint8_t>(d >= kGuardedIndex ? d + 1 : d);
    }
    for (int f = 0; f < kStripLength; ++f) {
        for (int q = 0; q < 4; ++q) {
            stops[kPlainCodes + 4 * f + q] = static_cast<std::uint8_t>(q == 0 ? f - f % 2 : f);
        }
    }
    return stops;
}();

// Below(bound) draws again only when the low word of number * bound is under
// the bound; for a bound that divides this, the low word of number * this is
// then under this (it is that low word times this / bound).
inline constexpr std::uint32_t kBoundsMultiple = 70300;
static_assert(kBoundsMultiple % 100 == 0 && kBoundsMultiple % kStripLength == 0 &&
              kBoundsMultiple % (kStripLength - 1) == 0);

struct DrawnStops {
    std::array<int, kReelCount> stops;
    std::uint64_t state;  // the generator's after them
};
// DrawStops<Pcg32> from a generator state, out of line: the fast draw's way out.
DrawnStops DrawStopsFrom(int p, std::uint64_t state, std::uint64_t increment);

}  // namespace detail

// DrawStops on the simulator's PCG: the same draws in the same order, and so
// the same stops and the same generator after, without branching on what was
// drawn. Each reel's first number decides between two and three draws; which
// one is unpredictable, and a mispredicted branch cost more than the draws.
// Both ways are drawn from the states one, two and three steps ahead of the
// reel's first (jumps, not a chain of steps) and picked by a mask. The first draw, R(0, 100) < p,
// is the number compared with p * 2^32 / 100 rounded up; the second, R(0, 38)
// or R(0, 37), the high word of the number times 38 or 37; the stop comes from
// the draw's code (detail::kStopOfCode). Every number that Below might have to
// draw again for (detail::kBoundsMultiple flags about one in 61,000) sends the
// spin the template's way from its start. Always inlined: in a loop of spins
// the generator then stays in registers.
[[gnu::always_inline]] inline std::array<int, kReelCount> DrawStops(int p, Pcg32& rng) {
    constexpr std::uint64_t a = Pcg32::kMultiplier;
    constexpr std::uint32_t bounds = detail::kBoundsMultiple;
    const std::uint64_t c = rng.increment();
    const std::uint64_t c2 = a * c + c;  // two steps at once: a^2 s + (a c + c)
    // R(0, 100) < p exactly when number * 100 < p * 2^32.
    const std::uint64_t percent = p > 0 ? static_cast<std::uint64_t>(p) : 0u;
    const std::uint64_t luckyBelow = ((percent << 32u) + 99u) / 100u;
    std::array<int, kReelCount> stops{};
    std::uint64_t s = rng.state();
    // The low word of number * bounds, less bounds: negative for a flagged one.
    std::uint64_t flagged = 0;
#pragma GCC unroll 3
    for (int k = 0; k < kReelCount; ++k) {
        const std::uint64_t s1 = s * a + c;
        const std::uint64_t s2 = s * (a * a) + c2;
        const std::uint64_t s3 = s2 * a + c;
        const std::uint32_t first = Pcg32::Output(s);
        const std::uint32_t second = Pcg32::Output(s1);
        const std::uint32_t third = Pcg32::Output(s2);
        flagged |= std::uint64_t{first * bounds} - bounds;
        flagged |= std::uint64_t{second * bounds} - bounds;
        flagged |= std::uint64_t{third * bounds} - bounds;
        const std::uint64_t wide = std::uint64_t{second} * kStripLength;
        const std::uint64_t favourable = detail::kPlainCodes + 4u * (wide >> 32u) + (third >> 30u);
        const std::uint64_t plain = (wide - second) >> 32u;
        const std::uint64_t mask = 0 - static_cast<std::uint64_t>(first < luckyBelow);
        stops[k] = detail::kStopOfCode[plain ^ ((plain ^ favourable) & mask)];
        s = s2 ^ ((s2 ^ s3) & mask);
    }
    if (static_cast<std::int64_t>(flagged) < 0) [[unlikely]] {
        const detail::DrawnStops drawn = detail::DrawStopsFrom(p, rng.state(), c);
        rng.Seek(drawn.state);
        return drawn.stops;
    }
    rng.Seek(s);
    return stops;
}

// The three-row window of a strip around `index` (row 1 is the stop itself).
inline std::array<int, 3> Window(const Strip& strip, int index) {
    const int len = static_cast<int>(strip.size());
    return {strip[(index + len - 1) % len], strip[index], strip[(index + 1) % len]};
}

// The chance that one reel stops at `index` at lucky percentage `p`, exactly as
// DrawStop draws (for the exact return computation).
double StopProbability(int p, int len, int index);

}  // namespace vornel::outcome
