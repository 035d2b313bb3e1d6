#pragma once

// The game pads plugged in, through SDL's game controller API: controllers are
// opened when they are plugged in (or were there at the start) and closed when
// they are pulled out, any number at once. Their buttons and D-pads, and the
// left stick past a dead zone, become PadEvents; a direction held down moves
// again after a while, and then at a steady pace. Joysticks SDL has no
// controller mapping for are left alone.
//
// SDL delivers pad events only while the window has the keyboard focus (its
// default, kept: a pad does not play a game in the background).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/input/PadEvent.h"

union SDL_Event;

namespace vornel {

// The left stick as a direction, x to the right and y up, each -1..1. Pushed
// past kEngage along its larger axis it points that way; a direction already
// held stays until its own axis falls under kRelease, so a stick resting near
// the edge of the dead zone does not flicker.
struct StickDeadZone {
    static constexpr float kEngage = 0.5f;
    static constexpr float kRelease = 0.3f;
};
std::optional<PadDirection> StickDirection(float x, float y, std::optional<PadDirection> held);

// One held direction's moves: one when it is pushed, another after
// kFirstDelayMs, then one every kIntervalMs until it is let go. Times are in
// milliseconds of any steady clock.
class DirectionRepeat {
  public:
    static constexpr std::uint64_t kFirstDelayMs = 400;
    static constexpr std::uint64_t kIntervalMs = 150;

    // `held` is pushed now (none: let go). True when that is a new direction,
    // which moves at once.
    bool Push(std::optional<PadDirection> held, std::uint64_t nowMs);
    // `held` is what remains held after another direction was let go: it
    // repeats from now on as if just pushed, without a move of its own.
    void Continue(std::optional<PadDirection> held, std::uint64_t nowMs);
    // The repeat due at `nowMs`, if any. After a stall the next one comes an
    // interval later: missed repeats are dropped, not sent in a burst.
    std::optional<PadDirection> Due(std::uint64_t nowMs);
    // When the next repeat is due; none while nothing is held.
    std::optional<std::uint64_t> nextDueMs() const;

  private:
    std::optional<PadDirection> held_;
    std::uint64_t next_ = 0;
};

class Gamepads {
  public:
    using Sink = std::function<void(const PadEvent&)>;

    // Starts SDL's game controller support. Without it (an error on standard
    // error, once) there are simply no pads.
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // One event from SDL's queue. A controller's events become PadEvents for
    // `sink` (which may be empty); false for any other event.
    bool Handle(const SDL_Event& event, const Sink& sink);
    // The moves of held directions that are due at `nowMs` (SDL_GetTicks64).
    void Repeat(std::uint64_t nowMs, const Sink& sink);
    // Sleeps up to `ms`, waking at once for input of any kind (pads, mouse,
    // keys, the window) and when a held direction is due to repeat.
    void WaitForEvents(int ms);

    // The pads open now.
    std::size_t connected() const { return pads_.size(); }

  private:
    struct Pad;
    void Open(int deviceIndex, const Sink& sink);
    void Close(int instanceId, const Sink& sink);
    void Button(int instanceId, int button, bool down, const Sink& sink);
    void Axis(int instanceId, int axis, int value, const Sink& sink);

    bool started_ = false;
    std::map<int, std::unique_ptr<Pad>> pads_;  // by SDL's instance id
};

}  // namespace vornel
