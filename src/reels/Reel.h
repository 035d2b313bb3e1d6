#pragma once

// One spinning reel: a column of one cell per strip position that the fixed
// tick moves down, with a backward kick at the start, a top speed of one cell
// per 0.03 s, and a slow band for the last two steps of a stop. The stop lands
// exactly on the drawn strip position.
//
// At 0.005 s per tick, from the start speed of -600:
//   tick  23  speed passes zero (the column has risen about 32 units)
//   tick 123  top speed 2666.6667
//   a step at top speed takes 6 ticks (a float sliver under kArrivalSlack
//   counts as arrived); 7 when the column is off its grid, as after the kick
// Rest layout: list position k at y = (k - 2) x 80, so position 2 is the payline.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace vornel {

class Engine;
class Item;
class Node;

class Reel : public Behaviour {
  public:
    static constexpr float ITEM_HEIGHT = 80.0f;
    static constexpr float ITEM_TIME = 0.03f;
    static constexpr float kTopSpeed = ITEM_HEIGHT / ITEM_TIME;
    static constexpr float kAcceleration = 2.0f * ITEM_HEIGHT / ITEM_TIME;
    static constexpr float kSlowSpeed = 160.0f;
    static constexpr float kStartSpeed = -600.0f;
    static constexpr float kSettleSpeed = 80.0f / 0.3f;
    static constexpr float kWrapLine = -240.0f;
    // Distance left after a move that still counts as arriving (design units).
    static constexpr float kArrivalSlack = 0.001f;

    using GapCallback = std::function<void(int gap, int reel)>;
    using ReelCallback = std::function<void(int reel)>;

    explicit Reel(Engine& engine) : engine_(engine) {}

    // Builds the cells with strip position `shift` on the centre line.
    void InitReel(int i, std::span<const int> reel, int shift);
    void SetCallbacks(GapCallback reelBroken, ReelCallback reelStopped, ReelCallback reelAdjusted);
    void SpinReel(double delay);
    void StopReel(double delay, int index);
    // Lands now on strip position `index` by the normal stop: the stop takes
    // effect (onReelBroken, unless it had already) and the reel is at rest on
    // it (onReelStopped). Its start and stop still waiting are dropped. Does
    // nothing unless a spin was asked for and the reel has not stopped yet.
    void StopNow(int index);
    // Row offset r: -1 below the centre line, 0 on it, +1 above.
    void RunEffect(int adjust);
    void StopEffect(int adjust);
    void StartAdjust(int adjust);
    // Puts a reel at rest straight onto strip position `shift` (rest layout),
    // without a spin: for showcases and tools.
    void JumpTo(int shift);

    void FixedUpdate(float dt) override;

    // Moves `value` toward `target` by at most `maxDelta` (negative: away),
    // landing exactly on it when the move reaches it.
    static float MoveToward(float value, float target, float maxDelta);

    // The cell at a row offset, honouring a settling move.
    Item* ItemAtRow(int row) const;

    bool isSpinning = false;
    bool isAdjusting = false;
    float speed = 0.0f;
    int _index = 0;
    int _stop = -1;
    int _adjust = 0;
    std::vector<Item*> _items;  // bottom to top
    GapCallback onReelBroken;
    ReelCallback onReelStopped;
    ReelCallback onReelAdjusted;

  private:
    int StripPositionAt(int listPosition) const;
    void StartReel();
    void BreakReel(int index);

    Engine& engine_;
    // From SpinReel until the reel is at rest again.
    bool inMotion_ = false;
    // Counts the landings by StopNow: a start or stop that waited across one
    // belongs to a motion that is over.
    int landings_ = 0;
};

}  // namespace vornel
