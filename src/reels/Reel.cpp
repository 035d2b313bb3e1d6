/*
 * Moves a strip of cells down past the payline and lands it on a chosen strip position. _items
 * runs from bottom to top, and on a landed reel list position k lies at (k - 2) * ITEM_HEIGHT,
 * which puts position 2 on the payline. SpinReel and StopReel set timers, BreakReel fixes the
 * target, and FixedUpdate moves the cells, wraps them and reports the landing. StopNow lands at
 * once and makes the pending timers void through landings_.
 */
#include "reels/Reel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "reels/Item.h"

namespace vornel {

// Returns the target itself on arrival, so callers may compare positions with ==.
float Reel::MoveToward(float value, float target, float maxDelta) {
    const float distance = target - value;
    // Six ticks of 13.333333 fall 0.00003 short of a cell: that sliver of float
    // rounding counts as arrived, so a step at top speed takes the 6 ticks
    // (0.03 s) the stop timing counts on instead of 7.
    if (distance == 0.0f || (maxDelta >= 0.0f && maxDelta + kArrivalSlack >= std::abs(distance))) {
        return target;
    }
    return distance > 0.0f ? value + maxDelta : value - maxDelta;
}

void Reel::InitReel(int i, std::span<const int> reel, int shift) {
    _index = i;
    _adjust = 0;
    _items.clear();
    const int count = static_cast<int>(reel.size());
    for (int c = 0; c < count; ++c) {
        // Adding count keeps the remainder from going negative: with 20 cells and shift 0, c = 0
        // gives 19 and c = 1 gives 0, the cell at y = 0.
        const int p = (shift - 1 + count + c) % count;
        auto cell =
            Game::CreateImage(node().name() + "_" + std::to_string(p),
                              "Images/item_" + std::to_string(reel[p]), Vec2{}, DrawMode::Sliced);
        cell->image->catchesInput = false;
        cell->localScale = {Item::kRestScale, Item::kRestScale, Item::kRestScale};
        Node& attached = node().AddChild(std::move(cell));
        attached.localPosition = {0.0f, static_cast<float>(c - 1) * ITEM_HEIGHT, 0.0f};
        Item& item = attached.AddBehaviour<Item>(engine_);
        item.SetIndex(p);
        item.SetType(reel[p]);
        _items.push_back(&item);
    }
    isSpinning = false;
    isAdjusting = false;
}

void Reel::SetCallbacks(GapCallback reelBroken, ReelCallback reelStopped,
                        ReelCallback reelAdjusted) {
    onReelBroken = std::move(reelBroken);
    onReelStopped = std::move(reelStopped);
    onReelAdjusted = std::move(reelAdjusted);
}

int Reel::StripPositionAt(int listPosition) const {
    return _items[listPosition]->GetIndex();
}

Item* Reel::ItemAtRow(int row) const {
    // With _adjust 1 the cells rest one row higher, so row 0 is list position 1 instead of 2.
    const int k = row - _adjust + 2;
    if (k < 0 || k >= static_cast<int>(_items.size())) return nullptr;
    return _items[k];
}

void Reel::SpinReel(double delay) {
    _stop = -1;
    // Set before the delay runs out, so StopNow also works on a reel that is still waiting to
    // start.
    inMotion_ = true;
    engine_.scheduler().WaitSeconds(delay, node().lifetime(), [this, landing = landings_] {
        if (landing == landings_) StartReel();
    });
}

void Reel::StartReel() {
    StopEffect(0);
    isSpinning = true;
    speed = kStartSpeed;
}

void Reel::StopReel(double delay, int index) {
    engine_.scheduler().WaitSeconds(delay, node().lifetime(), [this, index, landing = landings_] {
        if (landing == landings_) BreakReel(index);
    });
}

void Reel::StopNow(int index) {
    if (!inMotion_) return;
    // Timers set earlier hold the old count and do nothing when they fire.
    ++landings_;
    // A reel still waiting to start clears its cell's highlight as a start would.
    if (!isSpinning) StopEffect(0);
    // A target fixed earlier stands, and index is then ignored.
    if (_stop < 0) BreakReel(index);
    // Cleared before JumpTo, which does nothing while the reel spins.
    isSpinning = false;
    JumpTo(_stop);
    _stop = -1;
    inMotion_ = false;
    if (onReelStopped) onReelStopped(_index);
}

// Reports how many cells are still to pass: with 20 cells, 18 shown and index 3, (3 - 18 + 20) %
// 20 = 5.
void Reel::BreakReel(int index) {
    _stop = index;
    const int count = static_cast<int>(_items.size());
    const int shown = StripPositionAt(_adjust + 2);
    if (onReelBroken) onReelBroken((index - shown + count) % count, _index);
}

void Reel::RunEffect(int adjust) {
    if (isSpinning || isAdjusting) return;
    if (Item* item = ItemAtRow(adjust)) item->RunEffect();
}

void Reel::StopEffect(int adjust) {
    if (Item* item = ItemAtRow(adjust)) item->StopEffect();
}

void Reel::StartAdjust(int adjust) {
    if (isSpinning) return;
    _adjust = adjust;
    isAdjusting = true;
}

void Reel::JumpTo(int shift) {
    if (isSpinning || isAdjusting || _items.empty()) return;
    const int count = static_cast<int>(_items.size());
    for (int k = 0; k < count; ++k) {
        if (_items[k]->GetIndex() != shift) continue;
        // Brings the wanted cell to list position 2. Found at k = 1 of 20, the list is rotated by
        // 19, so the last cell becomes the first.
        std::rotate(_items.begin(), _items.begin() + (k - 2 + count) % count, _items.end());
        break;
    }
    for (int k = 0; k < count; ++k) {
        _items[k]->node().localPosition.y = static_cast<float>(k - 2) * ITEM_HEIGHT;
    }
    _adjust = 0;
}

void Reel::FixedUpdate(float dt) {
    const int count = static_cast<int>(_items.size());
    if (count == 0) return;
    if (isSpinning) {
        // Cells left before the target reaches list position 2. Without a target it is count, so a
        // strip of more than two cells neither slows nor lands.
        const int n = _stop < 0 ? count : (_stop - StripPositionAt(2) + count) % count;
        const float maxDelta = dt * kAcceleration;
        speed = MoveToward(speed, (n == 1 || n == 2) ? kSlowSpeed : kTopSpeed, maxDelta);
        if (n != 0) {
            const float d = dt * speed;
            for (int k = 0; k < count; ++k) {
                Vec3& p = _items[k]->node().localPosition;
                // The goal is one cell below the rest place; the wrap below then lowers all list
                // positions by one, which moves the goal on.
                p.y = MoveToward(p.y, static_cast<float>(k - 3) * ITEM_HEIGHT, d);
            }
            Node& bottom = _items.front()->node();
            if (bottom.localPosition.y <= kWrapLine) {
                const float top = _items.back()->node().localPosition.y;
                Item* wrapped = _items.front();
                _items.erase(_items.begin());
                _items.push_back(wrapped);
                bottom.localPosition.y = top + ITEM_HEIGHT;
            }
            return;
        }
        for (int k = 0; k < count; ++k) {
            _items[k]->node().localPosition.y = static_cast<float>(k - 2) * ITEM_HEIGHT;
        }
        // The state is cleared before the callback, since RunEffect refuses a spinning reel and a
        // new spin may be asked for there.
        isSpinning = false;
        _stop = -1;
        _adjust = 0;
        inMotion_ = false;
        if (onReelStopped) onReelStopped(_index);
        return;
    }
    if (isAdjusting) {
        const float d = dt * kSettleSpeed;
        for (int k = 0; k < count; ++k) {
            Vec3& p = _items[k]->node().localPosition;
            p.y = MoveToward(p.y, static_cast<float>(k + _adjust - 2) * ITEM_HEIGHT, d);
        }
        // The cells move in step, so the front one is tested for the rest.
        if (_items.front()->node().localPosition.y ==
            static_cast<float>(_adjust - 2) * ITEM_HEIGHT) {
            isAdjusting = false;
            if (onReelAdjusted) onReelAdjusted(_index);
        }
    }
}

}  // namespace vornel
