#pragma once

// The machine's math, run without a screen: the same draw and evaluation code
// the game uses, on a concrete fast generator.

#include <array>
#include <cstdint>
#include <map>

#include "core/MachineMath.h"

namespace vornel::sim {

// The line counts and the exact return, as the pay table screen shows them.
using vornel::CountLineTypes;
using vornel::ExactReturn;

struct SpinStats {
    std::uint64_t spins = 0;
    double paid = 0.0;       // credits paid out in all
    double paidSquares = 0;  // sum of (payout / bet)^2, for the standard error
    std::uint64_t hits = 0;  // spins that paid anything
    std::map<int, std::uint64_t> types;

    double ReturnPerCredit(int bet) const { return spins ? paid / bet / spins : 0.0; }
    double HitRate() const { return spins ? static_cast<double>(hits) / spins : 0.0; }
    double StandardError(int bet) const;
};

// `spins` outcomes at a fixed lucky percentage, spread over `threads`
// independent streams of `seed` (one thread each). The same seed and thread
// count give the same totals; one thread is the seed's own stream.
SpinStats DrawOutcomes(std::uint64_t spins, int bet, int p, std::uint64_t seed,
                       unsigned threads = 1);

struct PlayStats {
    std::int64_t finalCredit = 0;
    std::uint64_t streakSpins = 0;  // spins played at the lucky percentage
    std::uint64_t ranOut = 0;       // times the balance could not pay the bet
    std::int64_t totalWon = 0;
};

// `spins` spins the way the game plays them: the streak rules, the bet, the
// balance and the completed-spin count. When the balance cannot pay the bet,
// that counts as running out and the balance starts again from `credits`.
PlayStats Play(std::uint64_t spins, std::int64_t credits, int bet, std::uint64_t seed);

}  // namespace vornel::sim
