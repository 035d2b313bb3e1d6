// Game: the games service (sign-in, leaderboard, achievements).

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::SignInSilently() {
    serviceLog.emplace_back("SignInSilently");
    Logger::Log("silent sign-in requested", "Game");
}

}  // namespace vornel
