// Game: the spin sequence from the first reel start to the settled result.

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::SpinReels() {
    // The reels and the settlement are not wired yet: the outcome stays drawn
    // and the machine stays spinning.
    serviceLog.emplace_back("SpinReels");
    Logger::Log("reels would start now", "Game");
}

}  // namespace vornel
