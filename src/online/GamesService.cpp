// Game: the games service (sign-in, leaderboard, achievements).

#include "core/Game.h"
#include "core/Logger.h"

namespace vornel {

void Game::SignInSilently() {
    NoteService("SignInSilently");
    Logger::Log("silent sign-in requested", "Game");
}

bool Game::IsSignedIn() const {
    // No games service is attached yet: the player is never signed in.
    return false;
}

void Game::ReportAchievement(const std::string& id, double) {
    NoteService("ReportAchievement " + id);
}

void Game::ReportScore(std::int64_t score) {
    NoteService("ReportScore " + std::to_string(score));
}

void Game::OnLeaderBoard() {
    PlaySound(buttonSound, 1.0f, 0.0);
    NoteService("OnLeaderBoard");
}

}  // namespace vornel
