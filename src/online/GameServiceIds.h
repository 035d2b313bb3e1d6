#pragma once

// The games service's ids of the leaderboard and the eight achievements. They
// are build settings ([games] in the settings file); until Load() runs, each
// holds its own name, which the desktop's demo games service accepts.

#include <string>

namespace vornel {

class Settings;

class GameServiceIds {
  public:
    static inline std::string leaderboard_total_wins = "leaderboard_total_wins";
    static inline std::string achievement_super_vornel = "achievement_super_vornel";
    static inline std::string achievement_triple_wild = "achievement_triple_wild";
    static inline std::string achievement_triple_red_7 = "achievement_triple_red_7";
    static inline std::string achievement_triple_purple_7 = "achievement_triple_purple_7";
    static inline std::string achievement_triple_7 = "achievement_triple_7";
    static inline std::string achievement_triple_3bar = "achievement_triple_3bar";
    static inline std::string achievement_triple_2bar = "achievement_triple_2bar";
    static inline std::string achievement_triple_1bar = "achievement_triple_1bar";

    // Takes every id present under [games], keyed by the constant's name.
    static void Load(const Settings& settings);
};

}  // namespace vornel
