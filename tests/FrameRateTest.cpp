// The same scripted game at any frame rate: a seed and presses at game times
// give the same reel stops, the same payments and the same stored state at 30,
// 60 and 144 frames per second, and with one stalled frame in the middle.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/FrameLengths.h"
#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "app/StateDump.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

// Given keys, so that every run's store has the same entry names and values.
const char* const kKeys[] = {"prefs.key_passphrase=k0k1k2k3k4k5k6k7k8k9kakbkckdkekfk",
                             "prefs.cipher_passphrase=c0c1c2c3c4c5c6c7c8c9cacbcccdcecfc",
                             "prefs.salt=0123456789abcdef"};

// Two launches on one data directory. The first: bet one and a spin (a ×50
// win), max bet, more spins, then the rewarded video's credits. The second,
// two hours later: the hourly and daily bonuses, the interstitial after them,
// more spins. A press lands in the first frame that reaches its time and sees
// the machine as the frame before left it, so each comes at least 0.9 s after
// the machine is ready again at 60 fps: more than a frame, even a stalled one,
// can move it. The video ends late in a wall-clock second (47.8 s), where a
// clock running ahead of the game clock would store a later deadline.
struct Launch {
    const char* now;
    double seconds;  // game time the launch runs
    std::vector<std::string> presses;
};
const Launch kLaunches[] = {
    {"2026-12-23T10:00:00Z",
     67.0,
     {"Bet One Button@1.05s", "Spin Button@1.5s", "Bet Max Button@9.5s", "Spin Button@16.5s",
      "Spin Button@23.5s", "Free Credits Button@30.5s", "Video Button@32.8s", "Close Ad@48.5s",
      "Ok Button@49.5s", "Close Button@50.5s", "Spin Button@52.5s", "Spin Button@59.5s"}},
    {"2026-12-23T12:00:00Z",
     40.0,
     {"Free Credits Button@1.5s", "Hourly Button@2.5s", "Daily Button@3.5s", "Close Button@4.5s",
      "Close Ad@11.5s", "Spin Button@12.5s", "Spin Button@19.5s", "Bet One Button@26.45s",
      "Spin Button@26.5s", "Spin Button@33.5s"}},
};

struct FrameRateCase {
    const char* name;
    int fps;
    const char* longFrame;  // "FRAME:SECONDS" of the first launch, or none
};

// What a game left behind, to compare across frame rates.
struct Played {
    // One line per settled spin and per payment: the stops and the balance stored.
    std::vector<std::string> events;
    // The store's entries (by key where the key is known), decrypted.
    std::map<std::string, std::string> store;
    nlohmann::json state;          // the dump's controller fields
    nlohmann::json notifications;  // the dump's schedule
    int missedPresses = 0;
    double longestFrame = 0.0;  // as the game clock counted it
};

// Every entry of the store file, decrypted with the given keys.
std::map<std::string, std::string> ReadStore(const fs::path& dataDir) {
    Settings settings;
    for (const char* set : kKeys) {
        const std::string text = set;
        const std::size_t dot = text.find('.'), eq = text.find('=');
        settings.Set(text.substr(0, dot), text.substr(dot + 1, eq - dot - 1), text.substr(eq + 1));
    }
    const fs::path file = dataDir / SqlitePreferenceStore::kFileName;
    SqlitePreferenceStore store(file);
    SecurityPrefs::Install(store, LoadOrCreateSecrets(settings, dataDir));
    std::map<std::string, std::string> names;
    const std::string review = std::string("isReview") + Game::PROJECT_VERSION;
    for (const std::string& key : std::vector<std::string>{
             "Credit", "WinAll", "Bet", "SpinCount", "Reel", "OpenCount", "hourly", "daily",
             "video", "isSound", "banner", "Authenticated", review}) {
        names[SecurityPrefs::EntryName(key)] = key;
    }
    std::map<std::string, std::string> entries;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name, value FROM entries", -1, &rows, nullptr),
              SQLITE_OK);
    while (rows != nullptr && sqlite3_step(rows) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        const auto known = names.find(name);
        // The text without its check digest.
        const std::string text = SecurityPrefs::Decrypt(value);
        entries[known != names.end() ? known->second : name] = text.substr(
            0, text.size() - std::min<std::size_t>(text.size(), SecurityPrefs::_hashLen));
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    SecurityPrefs::Uninstall();
    return entries;
}

Played Play(const FrameRateCase& c, const fs::path& dataDir) {
    Played played;
    for (std::size_t launch = 0; launch < std::size(kLaunches); ++launch) {
        const Launch& l = kLaunches[launch];
        std::vector<std::string> args{
            "vornel-slots", "--headless", "--data-dir", dataDir.string(), "--seed",
            "67",           "--now",      l.now,        "--fps",          std::to_string(c.fps)};
        for (const char* set :
             {"notifications.permission=allowed", "ads.consent_geography=not_eea"}) {
            args.insert(args.end(), {"--set", set});
        }
        for (const char* set : kKeys) args.insert(args.end(), {"--set", set});
        for (const std::string& press : l.presses) args.insert(args.end(), {"--press", press});
        if (launch == 0 && c.longFrame != nullptr) {
            args.insert(args.end(), {"--long-frame", c.longFrame});
        }
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        CommandLine options;
        EXPECT_EQ(CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), options),
                  std::nullopt);

        GameApp app(options);
        std::int32_t spins = SecurityPrefs::GetInt("SpinCount", 0);
        std::int64_t credit = SecurityPrefs::GetLong("Credit", -1);
        while (app.engine().time() + 1e-9 < l.seconds) {
            app.Step(app.NextFrameLength());
            played.longestFrame = std::max(played.longestFrame, double(app.engine().deltaTime()));
            const std::int32_t nowSpins = SecurityPrefs::GetInt("SpinCount", 0);
            const std::int64_t nowCredit = SecurityPrefs::GetLong("Credit", -1);
            if (nowSpins != spins) {
                played.events.push_back("spin " + std::to_string(nowSpins) + ": stops " +
                                        SecurityPrefs::GetString("Reel", "") + ", bet " +
                                        std::to_string(SecurityPrefs::GetInt("Bet", 0)) +
                                        ", balance " + std::to_string(nowCredit));
            } else if (nowCredit != credit) {
                played.events.push_back("paid: balance " + std::to_string(nowCredit));
            }
            spins = nowSpins;
            credit = nowCredit;
        }
        played.missedPresses += app.MissedPresses();
        if (launch + 1 == std::size(kLaunches)) {
            const nlohmann::json dump = StateDump(app);
            played.state = dump["state"];
            played.notifications = dump["notifications"];
        }
    }
    played.store = ReadStore(dataDir);
    return played;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const std::string& line : lines) out << "  " << line << "\n";
    return out.str();
}

std::string Lines(const std::map<std::string, std::string>& entries) {
    std::ostringstream out;
    for (const auto& [key, value] : entries) out << "  " << key << " = " << value << "\n";
    return out.str();
}

class FrameRate : public testing::ScratchDirTest {
  protected:
    FrameRate() : ScratchDirTest("vornel-fps-") {}
};

TEST_F(FrameRate, TheSameScriptedGameAtEveryFrameRate) {
    const FrameRateCase reference{"60 fps", 60, nullptr};
    const Played expected = Play(reference, dir / "reference");
    ASSERT_EQ(expected.missedPresses, 0);
    // The script plays what it says: ten spins (the first and the last two at
    // bet 1, the first a ×50 win), the video's 30 credits, the bonuses' 75
    // and 250.
    ASSERT_EQ(expected.events.size(), 13u) << Lines(expected.events);
    EXPECT_EQ(expected.store.at("SpinCount"), "10");
    EXPECT_NE(expected.store.at("WinAll"), "0");

    for (const FrameRateCase& c :
         {FrameRateCase{"30 fps", 30, nullptr}, FrameRateCase{"144 fps", 144, nullptr},
          // A stall while the third spin settles: the game counts 0.25 s of it.
          FrameRateCase{"60 fps with a frame of 0.5 s", 60, "1211:0.5"}}) {
        SCOPED_TRACE(c.name);
        const Played played = Play(
            c, dir / (std::string("fps-") + std::to_string(c.fps) + (c.longFrame ? "-long" : "")));
        EXPECT_EQ(played.missedPresses, 0);
        EXPECT_NEAR(played.longestFrame, c.longFrame ? Engine::kMaxFrameDuration : 1.0 / c.fps,
                    1e-6);
        EXPECT_EQ(played.events, expected.events) << c.name << ":\n"
                                                  << Lines(played.events) << "60 fps:\n"
                                                  << Lines(expected.events);
        EXPECT_EQ(played.store, expected.store) << c.name << ":\n"
                                                << Lines(played.store) << "60 fps:\n"
                                                << Lines(expected.store);
        EXPECT_EQ(played.state, expected.state);
        EXPECT_EQ(played.notifications, expected.notifications);
    }
}

struct PressText {
    const char* text;
    bool valid;
    const char* name;
    std::int64_t frame;
    double seconds;  // -1: none
};

TEST(TimedPresses, ParseTheFrameAndTheTimedFormsAndRefuseTheRest) {
    for (const PressText& c : {
             PressText{"Spin Button@60", true, "Spin Button", 60, -1},
             PressText{"Spin Button@2.5s", true, "Spin Button", 0, 2.5},
             PressText{"Close@0s", true, "Close", 0, 0.0},
             PressText{"A@B@3", true, "A@B", 3, -1},  // the last '@' counts
             PressText{"Spin Button@0", false, "", 0, -1},
             PressText{"Spin Button@1.5", false, "", 0, -1},
             PressText{"Spin Button@-1s", false, "", 0, -1},
             PressText{"Spin Button@s", false, "", 0, -1},
             PressText{"Spin Button@1e3s", false, "", 0, -1},
             PressText{"Spin Button@infs", false, "", 0, -1},
             PressText{"Spin Button@nans", false, "", 0, -1},
             PressText{"Spin Button@2.5S", false, "", 0, -1},
             PressText{"@2.5s", false, "", 0, -1},
         }) {
        SCOPED_TRACE(c.text);
        const auto press = ScriptedPress::Parse(c.text);
        ASSERT_EQ(press.has_value(), c.valid);
        if (!press) continue;
        EXPECT_EQ(press->name, c.name);
        EXPECT_EQ(press->frame, c.frame);
        EXPECT_EQ(press->seconds.value_or(-1), c.seconds);
        EXPECT_EQ(press->Written(), c.text);
    }
}

// The frames in which a press is due, over `frames` frames of the given lengths.
std::vector<std::int64_t> DueFrames(const ScriptedPress& press, const FrameLengths& lengths,
                                    int frames, ScriptFrame* last = nullptr) {
    std::vector<std::int64_t> due;
    ScriptFrame f;
    for (int n = 1; n <= frames; ++n) {
        // The game clock as the engine sums it.
        f = {n, f.time, f.time + Engine::CountedDuration(lengths.Of(n))};
        if (press.DueIn(f)) due.push_back(n);
    }
    if (last != nullptr) *last = f;
    return due;
}

TEST(TimedPresses, LandOnceInTheFirstFrameThatReachesTheirTime) {
    const ScriptedPress at = *ScriptedPress::Parse("Spin Button@2.5s");
    const ScriptedPress start = *ScriptedPress::Parse("Spin Button@0s");
    struct Rate {
        FrameLengths lengths;
        std::int64_t frameOf2_5;
    };
    for (const Rate& r : {Rate{FrameLengths(60), 150},  // "@2.5s" is "@150" at 60 fps
                          Rate{FrameLengths(30), 75}, Rate{FrameLengths(144), 360},
                          Rate{FrameLengths(7), 18},  // 2.571 s: the first frame past it
                          // 0.25 s of the 0.5 s frame 100 count: 2.5 s is in frame 136.
                          Rate{FrameLengths(60, {{100, 0.5}}), 136}}) {
        SCOPED_TRACE(r.frameOf2_5);
        ScriptFrame last;
        EXPECT_EQ(DueFrames(at, r.lengths, 1000, &last), std::vector<std::int64_t>{r.frameOf2_5});
        EXPECT_FALSE(at.After(last));
        EXPECT_EQ(DueFrames(start, r.lengths, 1000), std::vector<std::int64_t>{1});
        DueFrames(at, r.lengths, static_cast<int>(r.frameOf2_5) - 1, &last);
        EXPECT_TRUE(at.After(last)) << "a run that ends before 2.5 s never reached it";
    }
    const ScriptedPress byFrame = *ScriptedPress::Parse("Spin Button@60");
    EXPECT_EQ(DueFrames(byFrame, FrameLengths(144), 1000), std::vector<std::int64_t>{60});
}

TEST(TimedPresses, FrameLengthsFollowTheFrameRateAndTheLongFrames) {
    const FrameLengths lengths(144, {{3, 0.5}});
    EXPECT_DOUBLE_EQ(lengths.Of(1), 1.0 / 144);
    EXPECT_DOUBLE_EQ(lengths.Of(3), 0.5);
    EXPECT_DOUBLE_EQ(lengths.Of(4), 1.0 / 144);
    EXPECT_DOUBLE_EQ(FrameLengths().Of(1), 1.0 / 60);
    for (const char* bad :
         {"0:0.5", "3:0", "3:-1", "3:61", "3", "3:", ":0.5", "3:x", "x:0.5", "3:0.5s", "3:nan"}) {
        EXPECT_FALSE(LongFrame::Parse(bad)) << bad;
    }
    const auto good = LongFrame::Parse("300:0.5");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->frame, 300);
    EXPECT_EQ(good->seconds, 0.5);
}

}  // namespace
}  // namespace vornel
