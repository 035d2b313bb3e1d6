#include "app/CommandLine.h"
#include "app/ScriptedPresses.h"
#include "app/SettingsOverrides.h"
#include "platform/services/notifications/NotificationScheduleStore.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

namespace vornel {

namespace {

// "WxH" with positive sizes.
bool ParseSize(const std::string& text, float& w, float& h) {
    std::istringstream in(text);
    char x = 0;
    // A window beyond 16384 pixels a side is no screen SDL can make.
    constexpr float kLargest = 16384.0f;
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || !in.eof() || !(w >= 1 && h >= 1) ||
        w > kLargest || h > kLargest) {
        return false;
    }
    return true;
}

// "X,Y,W,H" in pixels, origin bottom-left.
bool ParseRect(const std::string& text, PixelRect& r) {
    std::istringstream in(text);
    char c1 = 0, c2 = 0, c3 = 0;
    if (!(in >> r.x >> c1 >> r.y >> c2 >> r.width >> c3 >> r.height) || c1 != ',' || c2 != ',' ||
        c3 != ',' || !in.eof()) {
        return false;
    }
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0;
}

}  // namespace

std::optional<int> CommandLine::Parse(int argc, const char* const* argv, CommandLine& out) {
    CLI::App app{"Vornel Slots: a three-reel slot machine played for free credits.",
                 "vornel-slots"};
    app.set_version_flag("--version", std::string("vornel-slots ") + VORNEL_VERSION);

    std::string dataDir, settingsFile, window = "540x960", safeArea;
    std::uint64_t seed = 0;
    int frames = 0;
    float dpi = 96.0f;
    app.add_option("--data-dir", dataDir,
                   "Where progress is kept (default: $XDG_DATA_HOME/vornel-slots, "
                   "else ~/.local/share/vornel-slots)");
    app.add_option("--settings", settingsFile,
                   "Settings file (INI) with the build settings; default: the one installed "
                   "with the game, else built-in desktop defaults");
    std::string assetsDir;
    app.add_option("--assets", assetsDir,
                   "Directory of the pictures, fonts and sounds (manifest.json)");
    auto* seedOpt =
        app.add_option("--seed", seed, "Seed of the random generator (repeatable games)");
    app.add_flag("--headless", out.headless, "Run without a window or sound");
    app.add_flag("--frame-stats", out.frameStats,
                 "At the end of a window run, print the frame-to-frame times: p50, p99, max");
    app.add_flag("--full-redraw", out.fullRedraw,
                 "Draw and present every frame in the window, also those that would show "
                 "nothing new (for comparisons)");
    auto* framesOpt = app.add_option("--frames", frames, "Run this many frames, then quit")
                          ->check(CLI::PositiveNumber);
    app.add_option("--press", out.presses,
                   "Press the node named NAME at frame FRAME, as a click would (repeatable): "
                   "--press \"Spin Button@60\"")
        ->check([](const std::string& v) {
            return ScriptedPress::Parse(v) ? std::string() : "wants NAME@FRAME with FRAME >= 1";
        });
    app.add_option("--type", out.typed,
                   "Type TEXT into the text field that has the focus at frame FRAME, as the "
                   "keyboard would (repeatable): --type \"Ann@30\"")
        ->check([](const std::string& v) {
            return ScriptedPress::Parse(v) ? std::string() : "wants TEXT@FRAME with FRAME >= 1";
        });
    app.add_option("--gallery", out.gallery,
                   "Show the screen's pieces over the machine: PAGE is widgets or dialogs; "
                   "notifications opens the notification settings page; interstitial and "
                   "rewarded show an ad once one has loaded")
        ->check(CLI::IsMember({"widgets", "dialogs", "notifications", "interstitial", "rewarded"}));
    std::string screenshot;
    app.add_option("--screenshot", screenshot,
                   "Write the last frame as a PNG file (needs --frames; with --headless the "
                   "frames run as fast as they can and only the last one is drawn)")
        ->needs(framesOpt);
    app.add_option("--window", window, "Window size in pixels, WxH")->capture_default_str();
    app.add_option("--safe-area", safeArea,
                   "Safe area in pixels X,Y,W,H from the bottom-left (default: the whole window)");
    app.add_option("--dpi", dpi, "Dots per inch of the screen")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);

    std::string now, dump;
    app.add_option("--now", now,
                   "Start the game's UTC clock at this instant, such as 2026-12-24T09:30:00Z "
                   "(headless it moves on with the frames; TZ gives the zone)");
    std::string keys;
    for (const std::string& line : KnownSettingKeys()) keys += "\n    " + line;
    app.add_option("--set", out.sets,
                   "Override one build setting, SECTION.KEY=VALUE (repeatable). Keys:" + keys)
        ->check([](const std::string& v) { return ParseSettingOverride(v).error; });
    app.add_option("--dump", dump,
                   "After the last frame, write the state, the service calls, the notification "
                   "schedule and every node as JSON to this file");
    auto* listOpt = app.add_flag("--notifications", out.listNotifications,
                                 "Print the notification schedule and exit");
    app.add_flag("--json", out.json, "With --notifications: print it as JSON")->needs(listOpt);
    app.add_flag("--deliver-due-notifications", out.deliverDueNotifications,
                 "Show the notifications that are due on the desktop and exit (no window)")
        ->excludes(listOpt);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end the run well; anything else is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }

    float w = 0, h = 0;
    if (!ParseSize(window, w, h)) {
        std::fprintf(
            stderr,
            "vornel-slots: --window wants WxH up to 16384x16384, such as 540x960 (got \"%s\")\n",
            window.c_str());
        return 2;
    }
    out.screen = ScreenMetrics::FullScreen(w, h, dpi);
    if (!safeArea.empty()) {
        PixelRect r;
        if (!ParseRect(safeArea, r) || r.x + r.width > w || r.y + r.height > h) {
            std::fprintf(stderr,
                         "vornel-slots: --safe-area wants X,Y,W,H inside the window (got \"%s\")\n",
                         safeArea.c_str());
            return 2;
        }
        out.screen.safeArea = r;
    }
    if (!now.empty()) {
        out.now = ParseUtcIso(now);
        if (!out.now) {
            std::fprintf(stderr,
                         "vornel-slots: --now wants a UTC instant YYYY-MM-DDTHH:MM:SSZ, such as "
                         "2026-12-24T09:30:00Z (got \"%s\")\n",
                         now.c_str());
            return 2;
        }
    }
    if (!dump.empty()) out.dump = dump;
    if (!dataDir.empty()) out.dataDir = dataDir;
    if (!settingsFile.empty()) out.settingsFile = settingsFile;
    if (!assetsDir.empty()) out.assetsDir = assetsDir;
    if (seedOpt->count() > 0) out.seed = seed;
    if (framesOpt->count() > 0) out.frames = frames;
    if (!screenshot.empty()) out.screenshot = screenshot;
    return std::nullopt;
}

}  // namespace vornel
