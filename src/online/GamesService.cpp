// Game: the games service (sign-in, leaderboard, achievements).

#include "platform/services/games/GamesService.h"

#include "core/Game.h"
#include "core/Logger.h"
#include "online/GameServiceIds.h"
#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

void Game::SignInSilently() {
    NoteService("SignInSilently");
    if (games == nullptr) return;
    // The answer may come after the node is gone. The callback holds a bare `this`, so the
    // lifetime token is tested before any member is touched.
    games->Authenticate(SignInInteractivity::NoPrompt,
                        [this, alive = node().lifetime()](SignInStatus status) {
                            if (alive.expired()) return;
                            if (status != SignInStatus::Success) {
                                Logger::Log(std::string("silent sign-in: ") + ToString(status),
                                            "Game");
                                return;
                            }
                            // Wins made while signed out reach the leaderboard now.
                            const std::int64_t total = SecurityPrefs::GetLong("WinAll", 0);
                            // Sends the whole stored total, 0 when none is stored, not just the
                            // wins since the last report.
                            ReportScore(total);
                            KeepOrLog({{"Authenticated", text::FormatBool(true)}});
                        });
}

// False both without a service and while signed out, so callers need no null test of their own.
bool Game::IsSignedIn() const {
    return games != nullptr && games->IsAuthenticated();
}

void Game::ReportAchievement(const std::string& id, double progress) {
    NoteService("ReportAchievement " + id);
    if (games != nullptr) games->ReportProgress(id, progress, [](bool) {});
}

// The service's answer is dropped; SignInSilently() sends the stored total again after its next
// success.
void Game::ReportScore(std::int64_t score) {
    NoteService("ReportScore " + std::to_string(score));
    if (games != nullptr) games->ReportScore(score, GameServiceIds::leaderboard_total_wins, [](bool) {});
}

namespace {

// Shows a service screen, signing in with a prompt first when needed; any
// answer but success does nothing more.
void ShowSignedIn(Game& game, const std::function<void(GamesService&)>& show) {
    GamesService* service = game.games;
    if (service == nullptr) return;
    if (service->IsAuthenticated()) {
        show(*service);
        return;
    }
    // The callback copies `show`, because the caller's function object may be gone when a late
    // answer comes.
    service->Authenticate(SignInInteractivity::CanPrompt,
                          [&game, show, alive = game.node().lifetime()](SignInStatus status) {
                              if (alive.expired() || status != SignInStatus::Success) return;
                              // Read again from the game, not kept from above: the pointer may
                              // have been cleared or changed while the prompt was open.
                              if (game.games != nullptr) show(*game.games);
                          });
}

}  // namespace

// The click sounds and the call is noted even when there is no service to show a screen.
void Game::OnLeaderBoard() {
    PlaySound(buttonSound, 1.0f, 0.0);
    NoteService("OnLeaderBoard");
    ShowSignedIn(*this, [](GamesService& service) {
        service.ShowLeaderboardUI(GameServiceIds::leaderboard_total_wins);
    });
}

void Game::OnAchievement() {
    PlaySound(buttonSound, 1.0f, 0.0);
    NoteService("OnAchievement");
    ShowSignedIn(*this, [](GamesService& service) { service.ShowAchievementsUI(); });
}

}  // namespace vornel
