/*
 * Turns a fixed table of eight rows into achievement entries, keeping the table's order and asking
 * the caller's catalog for a sprite per row. Ids come from GameServiceIds, while titles,
 * descriptions and icon paths are literals here.
 */
#include "app/GamesCatalog.h"

#include <array>

#include "online/GameServiceIds.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {

std::vector<AchievementEntry> DemoAchievements(const ResourceCatalog& resources) {
    struct Entry {
        const std::string& id;
        const char* title;
        const char* description;
        const char* icon;
    };
    // Not static, so the ids are read from GameServiceIds on every call and not frozen at the
    // first one.
    const std::array<Entry, 8> entries{{
        {GameServiceIds::achievement_super_vornel, "Super Vornel", "Wild, wild and x50 in a line",
         "Images/item_1"},
        {GameServiceIds::achievement_triple_wild, "Wild at Heart", "Three wilds in a line",
         "Images/item_2"},
        {GameServiceIds::achievement_triple_red_7, "Red Hot", "Three red sevens", "Images/item_3"},
        {GameServiceIds::achievement_triple_purple_7, "Purple Reign", "Three purple sevens",
         "Images/item_4"},
        {GameServiceIds::achievement_triple_7, "Lucky Sevens", "Any three sevens",
         "Images/item_3"},
        {GameServiceIds::achievement_triple_3bar, "Triple Triple", "Three triple bars",
         "Images/item_5"},
        {GameServiceIds::achievement_triple_2bar, "Double Trouble", "Three double bars",
         "Images/item_6"},
        {GameServiceIds::achievement_triple_1bar, "Bar None", "Three single bars",
         "Images/item_7"},
    }};
    std::vector<AchievementEntry> out;
    for (const Entry& e : entries) {
        // Icons are no key: the rows for red sevens and for any three sevens both load item_3.
        out.push_back({e.id, e.title, e.description, resources.LoadSprite(e.icon)});
    }
    return out;
}

}  // namespace vornel
