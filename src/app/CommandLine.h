#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLengths.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Screen.h"

namespace vornel {

struct CommandLine {
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> settingsFile;
    std::optional<std::filesystem::path> assetsDir;
    std::optional<std::uint64_t> seed;
    bool headless = false;
    std::optional<int> frames;
    // Headless frames last 1/fps seconds, but for the long frames (for tests).
    int fps = FrameLengths::kDefaultFps;
    std::vector<LongFrame> longFrames;
    // The last of the --frames frames, written as a PNG.
    std::optional<std::filesystem::path> screenshot;
    // Nodes to press, by name, at given frames or game times: "Spin Button@60",
    // "Spin Button@2.5s".
    std::vector<std::string> presses;
    // Text typed into the field that has the focus, at given frames or game
    // times: "Ann@30", "Ann@0.5s".
    std::vector<std::string> typed;
    // A page of the screen's pieces on show ("widgets", "dialogs"), or empty.
    std::string gallery;
    ScreenMetrics screen;  // window size, safe area, dpi
    // Draw every frame in the window, also those that would show nothing new.
    bool fullRedraw = false;
    // At the end of a window run, print the frame-to-frame times (p50, p99, max).
    bool frameStats = false;
    // Play as a patient player until this many spins have ended, then quit.
    std::optional<int> autoplay;

    // ---- Testers' tools ----
    // The UTC clock starts here (headless: it moves on with the frames).
    std::optional<UtcTime> now;
    // "SECTION.KEY=VALUE" overrides of the build settings, checked already.
    std::vector<std::string> sets;
    // After the last frame: the state, the services, the schedule and the nodes as JSON.
    std::optional<std::filesystem::path> dump;
    // The stored balance before the start, 0 to kMostCredit: kept through the
    // store as a collection keeps it, so the game starts with it as with any
    // stored balance.
    std::optional<std::int64_t> credit;
    // The credit counter's nine digits.
    static constexpr std::int64_t kMostCredit = 999'999'999;

    // ---- Commands that run instead of the game ----
    bool listNotifications = false;  // print the schedule and exit
    bool json = false;               // ... as JSON
    bool deliverDueNotifications = false;

    // Parses the arguments. Returns the exit code when the program should stop
    // at once (after --help or --version: 0; after a usage error: 2), having
    // printed what it must.
    static std::optional<int> Parse(int argc, const char* const* argv, CommandLine& out);
    // `message` with every value of the command line it quotes shortened to
    // its first 200 characters (a path of 100 KB that a library refused is
    // one readable line). Values are the arguments, and what follows the "="
    // of "--option=value".
    static std::string Shortened(std::string message, int argc, const char* const* argv);
};

}  // namespace vornel
