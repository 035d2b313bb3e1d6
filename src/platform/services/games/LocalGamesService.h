#pragma once

// The desktop's games service: profiles, one leaderboard and the achievements
// in games.sqlite3, its own sign-in dialog and screens drawn over the game.
//
//   Silent sign-in: succeeds when a profile was signed in on this data
//   directory before, else "sign-in screen required".
//   Sign-in that may prompt: the "Sign In Dialog" (a player name of 1 to 20
//   characters, the rule shown under the field from the start and the field
//   taking no more than 20; "Sign In", "Cancel"); cancelled reports Canceled.
//   Its pages ("Leaderboard", "Achievements") have "Close" and "Sign Out":
//   several players of one machine each sign in with their own name, and
//   the leaderboard ranks them.
// [games] sign_in_result forces another answer (a network error...), and
// latency delays every answer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"
#include "platform/services/games/GamesService.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {

class Engine;
class GamesStore;
class Node;
class ResourceCatalog;
class TextInput;
class TextMetrics;

struct AchievementEntry {
    std::string id;
    std::string title;
    std::string description;
    SpriteRef icon;
};

struct LocalGamesSettings {
    std::optional<SignInStatus> forcedResult;  // none: the service decides
    double latency = 0.3;                      // seconds before each answer
    std::string leaderboardId = "leaderboard_total_wins";
    std::string leaderboardTitle = "Total Wins";
};

// The screens' node names.
inline constexpr const char* kSignInDialogName = "Sign In Dialog";
inline constexpr const char* kPlayerNameField = "Player Name";
inline constexpr const char* kLeaderboardName = "Leaderboard";
inline constexpr const char* kAchievementsName = "Achievements";

// The trimmed name, or why it is refused.
struct PlayerNameCheck {
    std::string name;
    std::string error;
};
PlayerNameCheck CheckPlayerName(std::string_view typed);
// The characters (code points) of `typed` without the spaces around it;
// bytes that are not UTF-8 count one each.
std::size_t PlayerNameLength(std::string_view typed);
// What of `more` the field takes after `typed`: each character while the name
// stays within 20 characters, spaces around it not counted.
std::string TakeForPlayerName(std::string_view typed, std::string_view more);
// "success", "sign_in_required", "network_error", ... as the settings spell them.
std::optional<SignInStatus> ParseSignInStatus(std::string_view text);
// Seconds from 0 to 30.
std::optional<double> ParseGamesLatency(std::string_view text);

class LocalGamesService final : public GamesService {
  public:
    // `area`: the window and its safe area in design units when a screen
    // opens; `metrics` measures the texts the screens lay out.
    LocalGamesService(Engine& engine, GamesStore& store, Node& overlay, TextInput& text,
                      const WallClock& clock, system_ui::ScreenAreaSource area,
                      TextMetrics& metrics, std::vector<AchievementEntry> achievements,
                      LocalGamesSettings settings);
    ~LocalGamesService() override;

    void Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> onDone) override;
    bool IsAuthenticated() const override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> onDone) override;
    void ReportProgress(const std::string& achievementId, double progress,
                        std::function<void(bool)> onDone) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void ShowAchievementsUI() override;

    // For the testers' dump.
    std::optional<std::int64_t> player() const { return player_; }
    const GamesStore& store() const { return store_; }
    const std::vector<AchievementEntry>& achievements() const { return achievements_; }
    const std::string& leaderboardId() const { return settings_.leaderboardId; }

  private:
    void Answer(std::function<void()> step);
    void ShowSignInDialog(std::function<void(SignInStatus)> onDone);
    // A full page with an app bar, its title and "Close", and "Sign Out" at
    // its bottom.
    system_ui::Page OpenPage(std::string_view name, std::string_view title);

    Engine& engine_;
    GamesStore& store_;
    Node& overlay_;
    TextInput& text_;
    const WallClock& clock_;
    system_ui::ScreenAreaSource area_;
    TextMetrics& metrics_;
    std::vector<AchievementEntry> achievements_;
    LocalGamesSettings settings_;
    std::optional<std::int64_t> player_;  // signed in during this run
    bool prompting_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
