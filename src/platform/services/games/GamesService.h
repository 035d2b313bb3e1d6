#pragma once

// The phone's games service, as the game uses it: sign-in with or without a
// prompt, a leaderboard and achievements, and the service's own screens.
// Completions come on the main thread at a later frame.

#include <cstdint>
#include <functional>
#include <string>

namespace vornel {

enum class SignInInteractivity { NoPrompt, CanPrompt };

enum class SignInStatus {
    Success,
    UiSignInRequired,  // "sign-in screen required"
    DeveloperError,
    NetworkError,
    InternalError,
    Canceled,
    AlreadyInProgress,
    Failed,
    NotAuthenticated,
};

const char* ToString(SignInStatus status);

class GamesService {
  public:
    virtual ~GamesService() = default;
    virtual void Authenticate(SignInInteractivity mode,
                              std::function<void(SignInStatus)> onDone) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> onDone) = 0;
    // `progress` in percent; 100 unlocks.
    virtual void ReportProgress(const std::string& achievementId, double progress,
                                std::function<void(bool)> onDone) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual void ShowAchievementsUI() = 0;
};

}  // namespace vornel
