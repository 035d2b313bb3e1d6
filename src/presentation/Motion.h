#pragma once

// Whether the player asked for calmer motion ("Reduce Motion" in the settings,
// or VORNEL_REDUCE_MOTION=1). The effects read it each time they play: the
// reel covers light up steadily instead of flashing, winning cells keep a
// steady highlight instead of pulsing, the big-win title fades without its
// bounce. Outcomes and the timings of payment are the same either way.

namespace vornel::motion {

inline bool reduced = false;

// VORNEL_REDUCE_MOTION=1 in the environment.
bool ReducedByEnvironment();

}  // namespace vornel::motion
