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

// The three-row window of a strip around `index` (row 1 is the stop itself).
inline std::array<int, 3> Window(const Strip& strip, int index) {
    const int len = static_cast<int>(strip.size());
    return {strip[(index + len - 1) % len], strip[index], strip[(index + 1) % len]};
}

// The chance that one reel stops at `index` at lucky percentage `p`, exactly as
// DrawStop draws (for the exact return computation).
double StopProbability(int p, int len, int index);

}  // namespace vornel::outcome
