// Game: the machine screen.

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::InitGameView() {
    // The machine screen is built here once the renderer and the widgets exist;
    // until then the controller runs without one (every screen field stays none).
    serviceLog.emplace_back("InitGameView");
    Logger::Log("machine screen requested", "Game");
}

}  // namespace vornel
