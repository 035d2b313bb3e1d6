#pragma once

// The desktop window: SDL's software renderer, the event pump, fullscreen and
// frame pacing. It knows nothing of the engine: what it sees is handed to the
// callbacks in `events`, pointer positions already in design units, keys by
// name, so the code above needs no SDL.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/engine/Geometry.h"
#include "platform/engine/Math.h"
#include "platform/input/PadEvent.h"
#include "platform/render/LruCache.h"

namespace vornel {

class Node;
class PictureSource;
class ResourceCatalog;

struct WindowEvents {
    // The mouse's left button or the first finger, in design units.
    std::function<void(Vec2)> pointerDown;
    std::function<void(Vec2)> pointerMove;  // only while down
    std::function<void(Vec2)> pointerUp;
    // The mouse's wheel turned over a point, in design units: notches up
    // (away from the player) are positive, fractions for a smooth wheel.
    std::function<void(Vec2, float)> wheel;
    // True when the window loses the focus or is minimised, false when it is
    // back; called on changes only.
    std::function<void(bool)> pause;
    // A key pressed, by its lower-case name: "space", "b", "m", "return".
    // Escape (quit), F11 and Alt+Enter (fullscreen) are the window's own.
    std::function<void(std::string_view)> key;
    // Escape: true when the game closed something of its own (a screen over
    // the machine); otherwise Escape quits.
    std::function<bool()> escape;
    // Text typed, UTF-8 (a character, or a composed word from an input method).
    std::function<void(std::string_view)> text;
    // A game pad plugged in or out, a button pressed, a direction pushed or held.
    std::function<void(const PadEvent&)> pad;
};

class GameWindow {
  public:
    // Opens a resizable window of `width` x `height` pixels. Throws
    // std::runtime_error saying why when there is no display to open it on.
    GameWindow(const std::string& title, int width, int height);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Pictures and fonts for drawing; until then frames are black. The
    // window's icon comes from them with the second frame (drawn or not).
    // Picture files are read through `pictures` when given (not owned).
    void UseResources(const ResourceCatalog& catalog, PictureSource* pictures = nullptr);

    // Handles the events waiting. `orthographicSize` maps the pointer to
    // design units. False once the player has closed the window or pressed
    // Escape.
    bool PumpEvents(float orthographicSize);

    // Clears, draws the tree under `root` and shows it; with `screenshot`, the
    // frame is also written there as a PNG (false when that failed).
    // A frame that would show what is on screen already is neither drawn nor
    // presented (unless a screenshot is asked for, or the fast path is off).
    bool Render(const Node& root, float orthographicSize,
                const std::filesystem::path* screenshot = nullptr);
    // The last Render drew nothing: the frame on screen was still right.
    bool lastFrameSkipped() const;
    // Off: every frame is drawn and presented.
    void SetFastPath(bool on);

    // Waits out the rest of a frame at `fps` when showing the frame did not
    // wait for the display already.
    // `fps` is the pace of a screen that moves; a still one (`idle`) ticks at
    // kIdleFps, input still waking it at once.
    void Pace(int fps, bool idle = false);
    static constexpr int kIdleFps = 20;

    // Full screen and back to the size it had before.
    void ToggleFullscreen();
    bool fullscreen() const;
    std::pair<int, int> outputSize() const;
    bool vsync() const;
    // Where design space lands on the window now.
    ScreenMapping Mapping(float orthographicSize) const;
    // What the renderer's caches of pictures and texts hold (none before UseResources).
    std::vector<CacheStats> caches() const;

    WindowEvents events;

  private:
    // Shows the frame drawn: the whole of it, or where it changed.
    void Present();
    // The window's icon, from the pictures of UseResources, once.
    void SetIcon();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
