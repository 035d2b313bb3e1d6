#pragma once

// Runs the game on screen: the window's events into the engine's input step,
// one engine frame per displayed frame with the real time it took, a render
// after each, paced to the engine's target frame rate. The pictures the last
// start's first frame showed are decoded while the window opens
// (PicturePreloader).

#include <filesystem>
#include <memory>

#include "app/CommandLine.h"

namespace vornel {

class GameApp;
class GameWindow;
class PicturePreloader;

class WindowRunner {
  public:
    // Opens the window. Throws std::runtime_error saying why when it cannot.
    explicit WindowRunner(const CommandLine& options);
    ~WindowRunner();

    // Until the player closes the window, or for `options.frames` frames (the
    // last written to `options.screenshot` when given). The exit code.
    int Run(GameApp& app);

  private:
    CommandLine options_;
    // Made before the window: it decodes while SDL sets the window up.
    std::unique_ptr<PicturePreloader> pictures_;
    std::unique_ptr<GameWindow> window_;
};

// The headless picture: `options.frames` frames (of 1/60 s, or --fps) as fast as they run,
// only the last drawn (offscreen, at the window size) and written as a PNG to
// `options.screenshot`. False when it could not be made.
bool RunHeadlessScreenshot(GameApp& app, const CommandLine& options);

}  // namespace vornel
