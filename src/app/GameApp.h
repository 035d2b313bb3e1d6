#pragma once

// Puts the game together: settings, data directory, store, the engine and the
// scene with the controller, then runs frames.

#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace vornel {

class Engine;
class Game;
class ResourceCatalog;

// The settings a desktop run uses when no settings file is found.
extern const char* const kBuiltInSettings;

class GameApp {
  public:
    explicit GameApp(const CommandLine& options);
    ~GameApp();

    // Runs `frames` frames of 1/60 s each.
    void RunFrames(int frames);
    // Background and foreground.
    void Pause(bool paused);

    Engine& engine();
    Game& game();
    const ResourceCatalog& resources() const;
    // One line of the state, for the headless run.
    std::string Summary() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
