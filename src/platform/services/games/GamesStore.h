#pragma once

// The desktop games service's file, games.sqlite3 in the data directory:
//   profiles(id, name UNIQUE, created_utc)     every player who signed in here
//   session(one, profile_id)                   who is signed in on this data directory
//   scores(profile_id, leaderboard, score)     the best score per profile
//   unlocks(profile_id, achievement, unlocked_utc)
// Durable when a call returns; a damaged or foreign file is set aside.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"

namespace vornel {

struct LeaderboardRow {
    int rank = 0;
    std::int64_t profileId = 0;
    std::string name;
    std::int64_t score = 0;
};

class GamesStore {
  public:
    static constexpr const char* kFileName = "games.sqlite3";

    // None: in memory (tests).
    explicit GamesStore(const std::optional<std::filesystem::path>& path);
    ~GamesStore();

    // The profile of that name, made when there is none.
    std::int64_t ProfileNamed(const std::string& name, UtcTime now);
    std::optional<std::int64_t> SignedIn() const;
    std::string NameOf(std::int64_t profileId) const;
    void SetSignedIn(std::int64_t profileId);
    // Nobody is signed in on this data directory any more; profiles stay.
    void SignOut();

    // Keeps the higher of the stored and the reported score.
    void ReportScore(std::int64_t profileId, const std::string& leaderboard, std::int64_t score);
    std::optional<std::int64_t> Score(std::int64_t profileId, const std::string& leaderboard) const;
    // Highest first; equal scores by name.
    std::vector<LeaderboardRow> Leaderboard(const std::string& leaderboard) const;

    // The first unlock keeps its time; repeats change nothing.
    void Unlock(std::int64_t profileId, const std::string& achievement, UtcTime at);
    std::optional<UtcTime> UnlockedAt(std::int64_t profileId, const std::string& achievement) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
