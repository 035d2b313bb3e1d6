// Game: the free-credits popup.

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::ShowFreeCredits() {
    NoteService("ShowFreeCredits");
    Logger::Log("free-credits popup requested", "Game");
}

}  // namespace vornel
