#pragma once

// What the desktop games service knows of this game: the leaderboard's title
// and the eight achievements with their titles, descriptions and icons. On a
// phone these are entered in the service's console, not in the game.

#include <vector>

#include "platform/services/games/LocalGamesService.h"

namespace vornel {

class ResourceCatalog;

// In the order of the win types 1 to 8, under the ids of GameServiceIds.
std::vector<AchievementEntry> DemoAchievements(const ResourceCatalog& resources);

}  // namespace vornel
