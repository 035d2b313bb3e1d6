/*
 * Replaces the built-in ids with those of the settings' "games" section, through a table that
 * pairs each key with the static string it fills.
 */
#include "online/GameServiceIds.h"

#include <array>
#include <utility>

#include "platform/settings/Settings.h"

namespace vornel {

void GameServiceIds::Load(const Settings& settings) {
    const std::array<std::pair<const char*, std::string*>, 9> ids{{
        {"leaderboard_total_wins", &leaderboard_total_wins},
        {"achievement_super_vornel", &achievement_super_vornel},
        {"achievement_triple_wild", &achievement_triple_wild},
        {"achievement_triple_red_7", &achievement_triple_red_7},
        {"achievement_triple_purple_7", &achievement_triple_purple_7},
        {"achievement_triple_7", &achievement_triple_7},
        {"achievement_triple_3bar", &achievement_triple_3bar},
        {"achievement_triple_2bar", &achievement_triple_2bar},
        {"achievement_triple_1bar", &achievement_triple_1bar},
    }};
    for (const auto& [key, target] : ids) {
        // A key without a value leaves its string as it was, so a partial section is fine, but a
        // second Load() does not bring the built-in names back.
        if (auto value = settings.Get("games", key)) *target = *value;
    }
}

}  // namespace vornel
