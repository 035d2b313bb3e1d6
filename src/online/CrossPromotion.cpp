// Game: the cross-promotion banner fetched from the promotion server.

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::WWWBannerInfo() {
    NoteService("WWWBannerInfo");
    if (CROSS_URL.empty()) {
        Logger::Log("no cross-promotion server configured", "Game");
        return;
    }
    Logger::Log("cross-promotion fetch requested", "Game");
}

}  // namespace vornel
