#include "Simulation.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "core/PayTable.h"
#include "core/ReelStrips.h"
#include "core/SpinOutcome.h"
#include "platform/engine/Random.h"

namespace vornel::sim {

namespace {

// Only the payline row (row 1 of each window) is read: the stop itself.
LineWin Evaluate(const std::array<int, kReelCount>& stops, int bet) {
    return EvaluateLine(kReelStrips[0][stops[0]], kReelStrips[1][stops[1]],
                        kReelStrips[2][stops[2]], bet);
}

}  // namespace

double SpinStats::StandardError(int bet) const {
    if (spins < 2) return 0.0;
    const double n = static_cast<double>(spins);
    const double mean = paid / bet / n;
    const double variance = (paidSquares / n - mean * mean) * n / (n - 1);
    return std::sqrt(std::max(variance, 0.0) / n);
}

namespace {

// Every stop combination's win, looked up instead of evaluated: the draw loop
// then costs the draws and one increment. Wins are grouped into classes of
// equal type and payout, which is all the statistics need; the line is
// evaluated once for each combination of symbols, not of stops.
struct WinTable {
    std::vector<std::uint8_t> classOf;  // by (stop0 * len + stop1) * len + stop2
    std::vector<LineWin> classes;

    explicit WinTable(int bet) {
        constexpr int n = symbol::kCount;
        std::array<int, n * n * n> classOfSymbols;
        classOfSymbols.fill(-1);
        classOf.resize(static_cast<std::size_t>(kStripLength) * kStripLength * kStripLength);
        std::size_t at = 0;
        for (int i = 0; i < kStripLength; ++i) {
            for (int j = 0; j < kStripLength; ++j) {
                for (int k = 0; k < kStripLength; ++k) {
                    int& c = classOfSymbols[(kReelStrips[0][i] * n + kReelStrips[1][j]) * n +
                                            kReelStrips[2][k]];
                    if (c < 0) c = ClassOf(Evaluate({i, j, k}, bet));
                    classOf[at++] = static_cast<std::uint8_t>(c);
                }
            }
        }
    }

  private:
    int ClassOf(const LineWin& win) {
        std::size_t c = 0;
        while (c < classes.size() &&
               (classes[c].type != win.type || classes[c].payout != win.payout)) {
            ++c;
        }
        if (c == classes.size()) classes.push_back(win);
        return static_cast<int>(c);
    }
};

// How many outcomes of each class one stream drew.
std::vector<std::uint64_t> DrawClasses(const WinTable& table, std::uint64_t spins, int p,
                                       Pcg32 rng) {
    std::vector<std::uint64_t> counts(table.classes.size());
    for (std::uint64_t n = 0; n < spins; ++n) {
        const std::array<int, kReelCount> s = outcome::DrawStops(p, rng);
        ++counts[table.classOf[(static_cast<std::size_t>(s[0]) * kStripLength + s[1]) *
                                   kStripLength +
                               s[2]]];
    }
    return counts;
}

// Stream k of a seed: the first is the generator's default one.
Pcg32 StreamOf(std::uint64_t seed, unsigned k) {
    return k == 0 ? Pcg32(seed) : Pcg32(seed, 0x5851f42d4c957f2dULL + k);
}

}  // namespace

SpinStats DrawOutcomes(std::uint64_t spins, int bet, int p, std::uint64_t seed, unsigned threads) {
    threads = std::max(1u, threads);
    const WinTable table(bet);
    std::vector<std::vector<std::uint64_t>> counts(threads);
    std::vector<std::thread> workers;
    // An equal share each, the remainder to the first streams; the first
    // stream is drawn here, the others on threads of their own.
    const auto share = [&](unsigned k) { return spins / threads + (k < spins % threads ? 1 : 0); };
    for (unsigned k = 1; k < threads; ++k) {
        workers.emplace_back(
            [&, k] { counts[k] = DrawClasses(table, share(k), p, StreamOf(seed, k)); });
    }
    counts[0] = DrawClasses(table, share(0), p, StreamOf(seed, 0));
    for (std::thread& w : workers) w.join();

    SpinStats stats;
    std::array<std::uint64_t, 101> types{};
    std::uint64_t paid = 0;
    for (const auto& stream : counts) {
        for (std::size_t c = 0; c < stream.size(); ++c) {
            const LineWin& win = table.classes[c];
            const std::uint64_t n = stream[c];
            types[win.type] += n;
            paid += n * static_cast<std::uint64_t>(win.payout);
            const double perCredit = static_cast<double>(win.payout) / bet;
            stats.paidSquares += static_cast<double>(n) * perCredit * perCredit;
            if (win.payout > 0) stats.hits += n;
        }
    }
    stats.spins = spins;
    stats.paid = static_cast<double>(paid);
    for (int type : wintype::kAll) stats.types[type] = types[type];
    return stats;
}

PlayStats Play(std::uint64_t spins, std::int64_t credits, int bet, std::uint64_t seed) {
    Pcg32 rng(seed);
    PlayStats stats;
    std::int64_t credit = credits;
    std::int32_t spinCount = 0;
    int luckyTimer = 0;
    for (std::uint64_t n = 0; n < spins; ++n) {
        if (credit < 1 || credit < bet) {
            ++stats.ranOut;
            credit = credits;
        }
        credit -= bet;
        const int p = outcome::DecideLuckyPercent(luckyTimer, spinCount, credit, bet, rng);
        if (p == outcome::kLuckyPercent) ++stats.streakSpins;
        const LineWin win = Evaluate(outcome::DrawStops(p, rng), bet);
        credit += win.payout;
        stats.totalWon += win.payout;
        ++spinCount;
    }
    stats.finalCredit = credit;
    return stats;
}

}  // namespace vornel::sim
