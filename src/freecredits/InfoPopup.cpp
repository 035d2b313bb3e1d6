// Game: the info and settings popup.

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::ShowInfo() {
    NoteService("ShowInfo");
    Logger::Log("info popup requested", "Game");
}

}  // namespace vornel
