/*
 * Turns the program's arguments into a filled CommandLine, or into an exit code when the run has
 * to end at once. CLI11 makes the first pass: it splits the arguments, enforces which options need
 * or exclude one another, and writes values either into the caller's struct or into local texts. A
 * second pass reads those texts strictly and checks their ranges, so that a refusal can name the
 * option and quote the value. The struct is filled along the way, so its contents count only when
 * Parse returns no exit code.
 */
#include "app/CommandLine.h"
#include "app/ScriptedPresses.h"
#include "app/SettingsOverrides.h"
#include "platform/log/PlatformLog.h"
#include "platform/services/notifications/NotificationScheduleStore.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vornel {

namespace {

// "WxH" with positive sizes.
bool ParseSize(const std::string& text, float& w, float& h) {
    std::istringstream in(text);
    char x = 0;
    // A window beyond 16384 pixels a side is no screen SDL can make.
    constexpr float kLargest = 16384.0f;
    // Reading the height up to the end of the text sets eof, so the eof test is what refuses
    // trailing characters: 540x960 passes, 540x960; does not. Fractions are accepted.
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
    // An origin of 0 is fine, an empty area is not. The upper limits depend on the window size,
    // which is unknown here, so Parse checks them.
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0;
}

// A value as a message quotes it: a path of 100 KB is one readable line.
std::string Quoted(const std::string& value) {
    return "\"" + platform_log::Excerpt(value) + "\"";
}

}  // namespace

std::string CommandLine::Shortened(std::string message, int argc, const char* const* argv) {
    // Starts at 1 because the program's own name is no value. The whole argument is shortened
    // first, then the part after "=", since a message may quote either: for --data-dir=PATH it may
    // hold the full argument or PATH alone.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        message = platform_log::ExcerptIn(std::move(message), arg);
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
            message = platform_log::ExcerptIn(std::move(message), arg.substr(eq + 1));
        }
    }
    return message;
}

std::optional<int> CommandLine::Parse(int argc, const char* const* argv, CommandLine& out) {
    CLI::App app{"Vornel Slots: a three-reel slot machine played for free credits.",
                 "vornel-slots"};
    app.set_version_flag("--version", std::string("vornel-slots ") + VORNEL_VERSION);

    // The options below are bound to these variables by reference, so they must outlive app.parse,
    // and their starting values are what an option that was not given leaves behind.
    std::string dataDir, settingsFile, window = "540x960", safeArea;
    // Read as text and checked below, so that a wrong value is named plainly.
    std::string seedText, framesText, dpiText = "96";
    // The option pointers are kept for their count(), which tells an option that was given from
    // one left out, even when its text is empty or equals the default.
    auto* dataDirOpt = app.add_option("--data-dir", dataDir,
                   "Where progress is kept (default: $XDG_DATA_HOME/vornel-slots, "
                   "else ~/.local/share/vornel-slots)");
    auto* settingsOpt =
        app.add_option("--settings", settingsFile,
                       "Settings file (INI) with the build settings; default: the one installed "
                       "with the game, else built-in desktop defaults");
    std::string assetsDir;
    auto* assetsOpt = app.add_option("--assets", assetsDir,
                                     "Directory of the pictures, fonts and sounds (manifest.json)");
    auto* seedOpt = app.add_option("--seed", seedText,
                                   "Seed of the random generator, 0 to 18446744073709551615 "
                                   "(repeatable games)");
    auto* headlessOpt = app.add_flag("--headless", out.headless, "Run without a window or sound");
    app.add_flag("--frame-stats", out.frameStats,
                 "At the end of a window run, print the frame-to-frame times: p50, p99, max");
    app.add_flag("--full-redraw", out.fullRedraw,
                 "Draw and present every frame in the window whole, also those that would "
                 "show nothing new (for comparisons)");
    auto* framesOpt =
        app.add_option("--frames", framesText, "Run this many frames (1 or more), then quit");
    std::string autoplayText;
    // Excluding --frames also rules out --screenshot, which needs --frames: the number of frames
    // of such a run is not known beforehand.
    auto* autoplayOpt =
        app.add_option("--autoplay", autoplayText,
                       "Play as a patient, cautious player until SPINS spins have ended (1 or "
                       "more), then quit, printing the spins per second; headless as fast as "
                       "frames go, in a window at its frame rate")
            ->excludes(framesOpt);
    // A CLI11 check returns an empty string to accept a value and the complaint to refuse it. Only
    // the form is tested here; the text itself is kept in out.presses, so whoever uses it parses
    // it again.
    app.add_option("--press", out.presses,
                   "Press the node named NAME at frame FRAME, or in the first frame whose game "
                   "clock reaches SECONDS, as a click would (repeatable): "
                   "--press \"Spin Button@60\", --press \"Spin Button@2.5s\"")
        ->check([](const std::string& v) {
            return ScriptedPress::Parse(v) ? std::string()
                                           : "wants NAME@FRAME with FRAME >= 1, or "
                                             "NAME@SECONDSs with SECONDS >= 0 (such as 2.5s)";
        });
    app.add_option("--type", out.typed,
                   "Type TEXT into the text field that has the focus at frame FRAME (or at "
                   "SECONDSs of game time), as the keyboard would (repeatable): --type \"Ann@30\"")
        ->check([](const std::string& v) {
            return ScriptedPress::Parse(v) ? std::string()
                                           : "wants TEXT@FRAME with FRAME >= 1, or "
                                             "TEXT@SECONDSs with SECONDS >= 0 (such as 0.5s)";
        });
    std::string fpsText;
    auto* fpsOpt =
        app.add_option("--fps", fpsText, "With --headless: frames of 1/N s (default 60; 1 to 1000)")
            ->needs(headlessOpt);
    // Kept as text until CLI11 is done, because the check can only accept or refuse and has no way
    // to hand over the parsed frame.
    std::vector<std::string> longFrames;
    app.add_option("--long-frame", longFrames,
                   "With --headless: frame FRAME lasts SECONDS instead (a stall, for tests; the "
                   "game counts at most 0.25 s of one frame), FRAME:SECONDS (repeatable): "
                   "--long-frame 300:0.5")
        ->needs(headlessOpt)
        ->check([](const std::string& v) {
            return LongFrame::Parse(v) ? std::string()
                                       : "wants FRAME:SECONDS with FRAME >= 1 and SECONDS "
                                         "more than 0 and at most 60";
        });
    app.add_option("--gallery", out.gallery,
                   "Show the screen's pieces over the machine: PAGE is widgets or dialogs; "
                   "notifications opens the notification settings page; interstitial and "
                   "rewarded show an ad once one has loaded")
        ->check(CLI::IsMember({"widgets", "dialogs", "notifications", "interstitial", "rewarded"}));
    std::string screenshot;
    auto* screenshotOpt =
        app.add_option("--screenshot", screenshot,
                       "Write the last frame as a PNG file (needs --frames; with --headless the "
                       "frames run as fast as they can and only the last one is drawn)")
            ->needs(framesOpt);
    app.add_option("--window", window, "Window size in pixels, WxH")->capture_default_str();
    auto* safeAreaOpt = app.add_option(
        "--safe-area", safeArea,
        "Safe area in pixels X,Y,W,H from the bottom-left (default: the whole window)");
    app.add_option("--dpi", dpiText, "Dots per inch of the screen (more than 0, up to 4000)")
        ->capture_default_str();

    std::string now, dump;
    auto* nowOpt =
        app.add_option("--now", now,
                       "Start the game's UTC clock at this instant, such as 2026-12-24T09:30:00Z "
                       "(headless it moves on with the frames; TZ gives the zone)");
    // The help text lists the keys from KnownSettingKeys, so a new key shows up there without a
    // change here.
    std::string keys;
    for (const std::string& line : KnownSettingKeys()) keys += "\n    " + line;
    app.add_option("--set", out.sets,
                   "Override one build setting, SECTION.KEY=VALUE (repeatable). Keys:" + keys)
        ->check([](const std::string& v) { return ParseSettingOverride(v).error; });
    auto* dumpOpt =
        app.add_option("--dump", dump,
                       "After the last frame, write the state, the service calls, the notification "
                       "schedule and every node as JSON to this file");
    std::string creditText;
    auto* creditOpt = app.add_option(
        "--credit", creditText,
        "For testers: store this balance before the start, as a collection of free credits "
        "stores it (0 to 999999999, the credit counter's nine digits)");
    auto* listOpt = app.add_flag("--notifications", out.listNotifications,
                                 "Print the notification schedule and exit");
    app.add_flag("--json", out.json, "With --notifications: print it as JSON")->needs(listOpt);
    auto* deliverOpt =
        app.add_flag("--deliver-due-notifications", out.deliverDueNotifications,
                     "Show the notifications that are due on the desktop and exit (no window)")
            ->excludes(listOpt);
    // They start no game to give the balance to.
    creditOpt->excludes(listOpt)->excludes(deliverOpt);

    app.footer(
        "Keys in the window: Space spins, B bets one, M bets the most and spins, F1 or ? "
        "shows the pay table, F11 or Alt+Enter toggles full screen, Escape closes the pay "
        "table or quits.\n"
        "Game pad: A spins (or presses the button with the focus), X bets one, Y bets the most "
        "and spins, Start opens the settings, B closes the popup on top (never the game); the "
        "D-pad or the left stick moves the focus over the buttons.\n"
        "With Quick Spin on (in the settings), spinning again while the reels move stops them "
        "at once on their drawn stops.\n"
        "Exit status: 0 done, 1 the game could not run (no display, another copy on the data "
        "directory, a file it cannot use, a --press or --type that found nothing, an --autoplay "
        "that met a screen it has no answer for or no spin ending), 2 a wrong command line.");
    // CLI11's own messages quote the values too.
    app.failure_message([argc, argv](const CLI::App* failed, const CLI::Error& e) {
        return Shortened(CLI::FailureMessage::simple(failed, e), argc, argv);
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end the run well; anything else is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // Yields the usage-error code after printing, so that each check below can report and leave
    // Parse in one return statement.
    auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "vornel-slots: %s\n", message.c_str());
        return 2;
    };
    // Given, but empty: a script that expects the file (or the setting) would
    // get nothing while the run says it went well.
    const struct {
        // The entries refer to the local texts instead of copying them. Refusing empty values here
        // also lets the assignments at the end of Parse use "not empty" as their test for "given".
        const CLI::Option* option;
        const std::string& value;
        const char* wants;
    } named[] = {{dataDirOpt, dataDir, "a directory"},
                 {settingsOpt, settingsFile, "a file"},
                 {assetsOpt, assetsDir, "a directory"},
                 {screenshotOpt, screenshot, "a file"},
                 {dumpOpt, dump, "a file"}};
    for (const auto& n : named) {
        if (n.option->count() > 0 && n.value.empty()) {
            return refuse(n.option->get_name() + " must name " + n.wants + " (got an empty one)");
        }
    }
    // from_chars skips no spaces and takes no plus sign, and for an unsigned type no minus either,
    // so -1 is refused instead of wrapping round to a huge seed. Comparing the end pointer refuses
    // 12x, of which only 12 would be read.
    std::uint64_t seed = 0;
    if (seedOpt->count() > 0) {
        const auto [end, ec] =
            std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed);
        if (seedText.empty() || ec != std::errc() || end != seedText.data() + seedText.size()) {
            return refuse("--seed must be a whole number from 0 to 18446744073709551615 (got " +
                          Quoted(seedText) + ")");
        }
    }
    // Wider than the int it ends up in, so that 3000000000 is still read as a number and gets the
    // "at most" message rather than being called no number.
    long long frames = 0;
    if (framesOpt->count() > 0) {
        const auto [end, ec] =
            std::from_chars(framesText.data(), framesText.data() + framesText.size(), frames);
        const bool number = !framesText.empty() && end == framesText.data() + framesText.size();
        if (!number || ec == std::errc::invalid_argument) {
            return refuse("--frames must be a whole number of 1 or more (got " +
                          Quoted(framesText) + ")");
        }
        // Must come before the test for less than 1: on overflow from_chars leaves frames at 0,
        // and a number with thirty digits would be told that it is too small.
        if (ec == std::errc::result_out_of_range || frames > 100'000'000) {
            return refuse("--frames must be at most 100000000 (got " +
                          platform_log::Excerpt(framesText) + ")");
        }
        if (frames < 1) return refuse("--frames must be at least 1 (got " + framesText + ")");
    }
    if (autoplayOpt->count() > 0) {
        // Here an int is enough, because a number too large for it fails with an error code and
        // gets the same message as one above the limit.
        int spins = 0;
        const auto [end, ec] =
            std::from_chars(autoplayText.data(), autoplayText.data() + autoplayText.size(), spins);
        if (autoplayText.empty() || ec != std::errc() ||
            end != autoplayText.data() + autoplayText.size() || spins < 1 || spins > 100'000'000) {
            return refuse("--autoplay must be a whole number of spins from 1 to 100000000 (got " +
                          Quoted(autoplayText) + ")");
        }
        out.autoplay = spins;
    }
    // The upper limit is spelled out in the message and in the option's help, so changing
    // kHighestFps means changing both texts.
    if (fpsOpt->count() > 0) {
        int fps = 0;
        const auto [end, ec] =
            std::from_chars(fpsText.data(), fpsText.data() + fpsText.size(), fps);
        if (fpsText.empty() || ec != std::errc() || end != fpsText.data() + fpsText.size() ||
            fps < 1 || fps > FrameLengths::kHighestFps) {
            return refuse("--fps must be a whole number from 1 to 1000 (got " + Quoted(fpsText) +
                          ")");
        }
        out.fps = fps;
    }
    // Dereferencing without a test relies on the check given to --long-frame, which has already
    // refused every text that LongFrame::Parse cannot read.
    for (const std::string& text : longFrames) out.longFrames.push_back(*LongFrame::Parse(text));
    char* dpiEnd = nullptr;
    const float dpi = std::strtof(dpiText.c_str(), &dpiEnd);
    // The default of 96 takes this path too. strtof reads "inf" and "nan" and turns an overflow
    // such as 1e50 into infinity, hence the isfinite test; the empty text needs its own test
    // because its end pointer also stands on the terminating zero.
    if (dpiText.empty() || *dpiEnd != '\0' || !std::isfinite(dpi) || !(dpi > 0.0f) ||
        dpi > 4000.0f) {
        return refuse("--dpi must be a number more than 0 and up to 4000 (got " + Quoted(dpiText) +
                      ")");
    }
    if (creditOpt->count() > 0) {
        // Signed, so that -5 is read as a number and then refused by the range test.
        std::int64_t credit = 0;
        const auto [end, ec] =
            std::from_chars(creditText.data(), creditText.data() + creditText.size(), credit);
        if (creditText.empty() || ec != std::errc() ||
            end != creditText.data() + creditText.size() || credit < 0 || credit > kMostCredit) {
            return refuse("--credit must be a whole number from 0 to " +
                          std::to_string(kMostCredit) + " (got " + Quoted(creditText) + ")");
        }
        out.credit = credit;
    }

    // The window comes before the safe area, which is measured against w and h.
    float w = 0, h = 0;
    if (!ParseSize(window, w, h)) {
        return refuse("--window wants WxH up to 16384x16384, such as 540x960 (got " +
                      Quoted(window) + ")");
    }
    out.screen = ScreenMetrics::FullScreen(w, h, dpi);
    if (safeAreaOpt->count() > 0) {
        PixelRect r;
        // In a window of 540x960, 0,40,540,880 fits, as 40 + 880 is 920; 0,100,540,880 is refused,
        // as it would reach 980.
        if (!ParseRect(safeArea, r) || r.x + r.width > w || r.y + r.height > h) {
            return refuse("--safe-area wants X,Y,W,H inside the window (got " + Quoted(safeArea) +
                          ")");
        }
        out.screen.safeArea = r;
    }
    if (nowOpt->count() > 0) {
        // An unreadable instant leaves out.now empty, which would otherwise look the same as --now
        // not being given, so it is refused.
        out.now = ParseUtcIso(now);
        if (!out.now) {
            return refuse(
                "--now wants a UTC instant YYYY-MM-DDTHH:MM:SSZ, such as 2026-12-24T09:30:00Z "
                "(got " +
                Quoted(now) + ")");
        }
    }
    if (!dump.empty()) out.dump = dump;
    if (!dataDir.empty()) out.dataDir = dataDir;
    if (!settingsFile.empty()) out.settingsFile = settingsFile;
    if (!assetsDir.empty()) out.assetsDir = assetsDir;
    // Depends on the count and not on the value, because 0 is a valid seed and must stay distinct
    // from no seed at all.
    if (seedOpt->count() > 0) out.seed = seed;
    // The cast loses nothing: the value was limited to 1 to 100000000 above.
    if (framesOpt->count() > 0) out.frames = static_cast<int>(frames);
    if (!screenshot.empty()) out.screenshot = screenshot;
    return std::nullopt;
}

}  // namespace vornel
