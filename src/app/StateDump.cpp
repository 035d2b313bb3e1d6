/*
 * Gathers the running game's state into one JSON document and can write it to a file. The game's
 * fields, service log, notification schedule, ads, games service and network state are read from
 * the app, and the scene is walked from the root's children into a flat array. Node rectangles and
 * text measurements share one mapping fitted to the screen, so their pixels can be compared.
 * Writing to a file reports failure by its result and a line on stderr.
 */
#include "app/StateDump.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "app/GameApp.h"
#include "platform/resources/ResourceCatalog.h"
#include "app/NotificationCommands.h"
#include "core/Game.h"
#include "storage/SecurityPrefs.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/log/PlatformLog.h"
#include "platform/services/ads/DemoAdNetwork.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/render/TextMeasure.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/games/LocalGamesService.h"
#include "platform/services/notifications/NotificationScheduleStore.h"

namespace vornel {
namespace {

using nlohmann::json;

// The keys repeat the members' own spelling, underscores and capitals included; the three times
// are written as UTC text.
json GameState(const Game& g) {
    return {{"_credit", g._credit},
            {"_bet", g._bet},
            {"_win", g._win},
            {"_spinCount", g._spinCount},
            {"_luckyTimer", g._luckyTimer},
            {"isSound", g.isSound},
            {"isReview", g.isReview},
            {"isSpinning", g.isSpinning},
            {"isFreeView", g.isFreeView},
            {"isBanner", g.isBanner},
            {"isHourly", g.isHourly},
            {"isDaily", g.isDaily},
            {"isVideo", g.isVideo},
            {"isAdWatched", g.isAdWatched},
            {"BANNER_HEIGHT", g.BANNER_HEIGHT},
            {"hourly", FormatUtcIso(g.hourly)},
            {"daily", FormatUtcIso(g.daily)},
            {"video", FormatUtcIso(g.video)},
            {"reduceMotion", g.reduceMotion},
            {"quickSpin", g.quickSpin}};
}

json RectJson(const IntRect& r) {
    return {r.x, r.y, r.w, r.h};
}

// Appends a node and then its descendants, parents before children. Inactive nodes are listed too:
// under an inactive Panel, an active child Ok gets the path Panel/Ok, active true and visible
// false. A path can occur twice when siblings share a name, so it is no unique key.
void AddNodes(const Node& node, const std::string& parentPath, bool parentVisible,
              const ScreenMapping& mapping, TextMeasure& measure, json& out) {
    const std::string path = parentPath.empty() ? node.name() : parentPath + "/" + node.name();
    const bool visible = parentVisible && node.active;
    const IntRect r = mapping.ToPixelRect(WorldRectOf(node));
    // Text and picture are null when the node has none, so these keys exist in every entry, unlike
    // interactable, text_rect, font_px, image_color and mask, which appear just for nodes with the
    // matching part.
    json entry{{"name", node.name()},
               {"path", path},
               {"active", node.active},
               {"visible", visible},
               {"rect", RectJson(r)},
               {"text", node.text ? json(node.text->text) : json(nullptr)},
               {"picture",
                node.image && node.image->sprite ? json(node.image->sprite->path) : json(nullptr)}};
    if (node.button) entry["interactable"] = node.button->interactable;
    if (node.text) {
        // Where its lines are drawn, which a best-fit text's box may be much
        // larger than; null when nothing is drawn.
        const IntRect lines = measure.DrawnLines(node, mapping);
        entry["text_rect"] = lines.empty() ? json(nullptr) : RectJson(lines);
        entry["font_px"] = measure.DrawnFontPixels(node, mapping);
    }
    if (node.image) {
        const Color& c = node.image->color;
        entry["image_color"] = {c.r, c.g, c.b, c.a};
    }
    if (node.mask) entry["mask"] = true;
    // The entry is moved away here, so its fields have to be added above this line.
    out.push_back(std::move(entry));
    for (const auto& child : node.children()) {
        AddNodes(*child, path, visible, mapping, measure, out);
    }
}

const char* ConsentName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "unknown";
        case ConsentStatus::NotRequired:
            return "not_required";
        case ConsentStatus::Required:
            return "required";
        case ConsentStatus::Obtained:
            return "obtained";
    }
    // Reached for a value outside the enumerators. Leaving default out of the switch lets
    // compilers point at a status added later without a name.
    return "unknown";
}

// The ad slots as the controllers and the demo network see them.
json AdsState(GameApp& app) {
    const Game& g = app.game();
    DemoAdNetwork& network = app.adNetwork();
    // Both controllers may be null, so each use is guarded. The banner is none without a
    // controller or a view, loading while the view exists and the height is 0, and loaded once the
    // height is above 0.
    json ads{{"consent_status", ConsentName(network.GetConsentStatus())},
             {"consent_form_available", network.IsConsentFormAvailable()},
             {"banner", g._ads == nullptr || !g._ads->bannerView ? "none"
                        : network.bannerHeightInPixels() > 0     ? "loaded"
                                                                 : "loading"},
             {"banner_height_px", network.bannerHeightInPixels()},
             {"interstitial", g._ads != nullptr ? g._ads->InterstitialState() : "empty"},
             {"second_network_initialized", g._videoAds != nullptr && g._videoAds->_isInitialized},
             {"second_network_video_loaded", g._videoAds != nullptr && g._videoAds->IsLoaded()}};
    return ads;
}

// The games service's view: who is signed in, the board, the unlocks.
json GamesState(GameApp& app) {
    const LocalGamesService& games = app.games();
    const GamesStore& store = games.store();
    json board = json::array();
    for (const LeaderboardRow& row : store.Leaderboard(games.leaderboardId())) {
        board.push_back({{"rank", row.rank}, {"name", row.name}, {"score", row.score}});
    }
    json unlocked = json::object();
    // Stays null, with no unlocks, when the service has no player; the leaderboard is filled in
    // either case.
    json player = nullptr;
    if (const auto id = games.player()) {
        player = store.NameOf(*id);
        for (const AchievementEntry& a : games.achievements()) {
            // Achievements without an unlock time are left out, so a missing key means not
            // unlocked.
            if (const auto at = store.UnlockedAt(*id, a.id)) unlocked[a.id] = FormatUtcIso(*at);
        }
    }
    return {{"signed_in", games.IsAuthenticated()},
            {"player", player},
            {"leaderboard", std::move(board)},
            {"unlocked", std::move(unlocked)}};
}

}  // namespace

json StateDump(GameApp& app) {
    const ScreenMetrics& screen = app.screen();
    // The pixel size is rounded to whole numbers, 1079.6 to 1080, but the aspect passed to Fit
    // keeps the unrounded sizes.
    const int width = static_cast<int>(std::lround(screen.width));
    const int height = static_cast<int>(std::lround(screen.height));
    const ScreenMapping mapping = ScreenMapping::Fit(width, height, screen.width / screen.height,
                                                     app.engine().cameraOrthographicSize());
    json nodes = json::array();
    // The root is the scene itself: paths start at its children.
    for (const auto& child : app.engine().root().children()) {
        AddNodes(*child, "", true, mapping, app.textMeasure(), nodes);
    }
    return {
        {"state", GameState(app.game())},
        {"services", app.game().serviceLog},
        {"notifications", ScheduleJson(app.notifications().SettingsView().entries, app.clock())},
        {"ads", AdsState(app)},
        {"games", GamesState(app)},
        {"cross_promotion",
         {{"requests_in_flight", app.http().inFlight()},
          {"cache_dir", app.game().temporaryCachePath},
          {"banner", SecurityPrefs::GetString("banner", "")}}},
        {"links_opened", app.openedLinks()},
        {"assets_dir", app.resources().directory().string()},
        {"nodes", std::move(nodes)}};
}

bool WriteStateDump(GameApp& app, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << StateDump(app).dump(2) << '\n';
    // Output is buffered, so a full disk may show up as late as this flush. A file that could not
    // be opened fails here as well, because the stream is then in a failed state and skips the
    // writes: one check covers both.
    if (!out.flush()) {
        std::fprintf(stderr, "vornel-slots: cannot write the dump %s\n",
                     platform_log::Excerpt(file.string()).c_str());
        return false;
    }
    return true;
}

}  // namespace vornel
