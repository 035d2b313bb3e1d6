/*
 * Stands in for a games service by turning each call into a line of text in `calls`, in the order
 * they come. Only sign-ins are ever answered: their callbacks wait in `pending` until Answer
 * releases them one at a time, while the callbacks given with scores and progress are dropped
 * without being called.
 */
#pragma once

// A games service that writes down every call and answers sign-ins when the
// test says so, with the status it gives.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/games/GamesService.h"

namespace vornel::testing {

class ScriptedGames final : public GamesService {
  public:
    void Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> onDone) override {
        calls.push_back(mode == SignInInteractivity::NoPrompt ? "sign in silently"
                                                              : "sign in with prompt");
        pending.push_back(std::move(onDone));
    }
    bool IsAuthenticated() const override { return signedIn; }
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)>) override {
        calls.push_back("score " + std::to_string(score) + " " + leaderboardId);
    }
    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)>) override {
        // std::to_string prints a double with six decimals, so 50.0 is logged as "progress <id>
        // 50.000000".
        calls.push_back("progress " + achievementId + " " + std::to_string(progress));
    }
    void ShowLeaderboardUI(const std::string& leaderboardId) override {
        calls.push_back("leaderboard screen " + leaderboardId);
    }
    void ShowAchievementsUI() override { calls.push_back("achievements screen"); }

    // Answers the oldest sign-in; success signs the player in.
    void Answer(SignInStatus status) {
        // Needs a waiting sign-in, since front() on an empty deque is undefined. Popping before
        // the call lets a callback that signs in again queue a fresh entry.
        auto onDone = std::move(pending.front());
        pending.pop_front();
        // Set before the callback runs, so IsAuthenticated() is already true inside it; other
        // statuses leave the flag as it was.
        if (status == SignInStatus::Success) signedIn = true;
        if (onDone) onDone(status);
    }

    bool signedIn = false;
    std::vector<std::string> calls;
    std::deque<std::function<void(SignInStatus)>> pending;
};

}  // namespace vornel::testing
