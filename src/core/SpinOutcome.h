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

// DrawStops on the simulator's PCG: the same draws in the same order, and so
// the same stops and the same generator after, without branching on what was
// drawn. Each reel's first draw decides between two and three draws; which
// one is unpredictable, and a mispredicted branch cost more than the draws.
// Both paths are drawn from the states ahead (each a jump from the reel's
// first) and picked by a mask. A draw that Below might have to draw again for
// (a low word under 100 or 38: about one reel in 15 million) goes the template's
// way from the reel's start.
inline std::array<int, kReelCount> DrawStops(int p, Pcg32& rng) {
    constexpr std::uint64_t a = Pcg32::kMultiplier;
    const std::uint64_t c = rng.increment();
    // Two and three steps at once: a^2 s + (a c + c), a^3 s + (a^2 c + a c + c).
    const std::uint64_t c2 = a * c + c, c3 = a * c2 + c;
    constexpr std::uint32_t len = kStripLength;
    std::array<int, kReelCount> stops{};
    std::uint64_t s0 = rng.state();
    for (int k = 0; k < kReelCount; ++k) {
        const std::uint64_t s1 = s0 * a + c;
        const std::uint64_t s2 = s0 * (a * a) + c2;
        const std::uint64_t s3 = s0 * (a * a * a) + c3;
        const std::uint64_t m0 = std::uint64_t{Pcg32::Output(s0)} * 100u;
        const std::uint64_t o1 = Pcg32::Output(s1);
        const std::uint64_t m1 = o1 * len;
        const std::uint64_t n1 = o1 * (len - 1);
        const std::uint64_t m2 = std::uint64_t{Pcg32::Output(s2)} * 100u;
        const auto lucky = static_cast<std::uint32_t>(static_cast<int>(m0 >> 32u) < p);
        const std::uint32_t mask = 0u - lucky;
        // Favourable: onto the symbol at or before the stop one time in four.
        const auto onto = static_cast<std::uint32_t>((m2 >> 32u) <= 24u);
        const auto favourable = static_cast<std::uint32_t>(m1 >> 32u) & ~onto;
        const auto plainDrawn = static_cast<std::uint32_t>(n1 >> 32u);
        const std::uint32_t plain =
            plainDrawn + static_cast<std::uint32_t>(plainDrawn >= kGuardedIndex);
        // Looked at on both paths: a needless fallback costs nothing but time.
        const bool redraw = (static_cast<std::uint32_t>(m0) < 100u) |
                            (static_cast<std::uint32_t>(m1) < len) |
                            (static_cast<std::uint32_t>(n1) < len) |
                            (static_cast<std::uint32_t>(m2) < 100u);
        if (redraw) [[unlikely]] {
            rng.Seek(s0);
            stops[k] = DrawStop(p, kStripLength, rng);
            s0 = rng.state();
            continue;
        }
        stops[k] = static_cast<int>((favourable & mask) | (plain & ~mask));
        const std::uint64_t wide = 0u - std::uint64_t{lucky};
        s0 = (s3 & wide) | (s2 & ~wide);
    }
    rng.Seek(s0);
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
