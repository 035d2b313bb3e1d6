#include "core/SpinOutcome.h"

namespace vornel::outcome {

namespace detail {

DrawnStops DrawStopsFrom(int p, std::uint64_t state, std::uint64_t increment) {
    Pcg32 rng = Pcg32::At(state, increment);
    const std::array<int, kReelCount> stops = DrawStops<Pcg32>(p, rng);
    return {stops, rng.state()};
}

}  // namespace detail

double StopProbability(int p, int len, int index) {
    const double favourable = p / 100.0;
    // Favourable: uniform over the strip; a quarter of the odd draws move down
    // onto the even position below them.
    double fav = 0.0;
    if (index % 2 == 0) {
        fav = 1.0 / len;
        if (index + 1 < len) fav += 0.25 / len;
    } else {
        fav = 0.75 / len;
    }
    const double plain = index == kGuardedIndex ? 0.0 : 1.0 / (len - 1);
    return favourable * fav + (1.0 - favourable) * plain;
}

}  // namespace vornel::outcome
