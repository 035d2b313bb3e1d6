#include <gtest/gtest.h>

#include <filesystem>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/store/DataDirLock.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

TEST(GameApp, KeysPressTheSameButtonsAsTheMouse) {
    const fs::path dir = fs::temp_directory_path() / ("vornel-app-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    CommandLine options;
    options.dataDir = dir;
    options.headless = true;
    options.seed = 3;
    // No question over the machine.
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea"};
    {
        GameApp app(options);
        app.RunFrames(2);
        Game& game = app.game();
        app.KeyPressed("b");
        app.RunFrames(1);
        EXPECT_EQ(game._bet, 1);
        app.KeyPressed("m");  // max bet, then a spin
        app.RunFrames(1);
        EXPECT_EQ(game._bet, 2);
        EXPECT_TRUE(game.isSpinning);
        app.KeyPressed("b");  // nothing during a spin
        app.RunFrames(1);
        EXPECT_EQ(game._bet, 2);
        for (int i = 0; i < 600 && game.isSpinning; ++i) app.RunFrames(1);
        ASSERT_FALSE(game.isSpinning);
        const std::int64_t credit = game._credit;
        app.KeyPressed("space");
        app.KeyPressed("x");  // unknown keys do nothing
        app.RunFrames(1);
        EXPECT_TRUE(game.isSpinning);
        EXPECT_EQ(game._credit, credit - 2);
    }
    fs::remove_all(dir);
}

TEST(GameApp, OneCopyAtATimeOnADataDirectory) {
    const fs::path dir = fs::temp_directory_path() / ("vornel-lock-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    CommandLine options;
    options.dataDir = dir;
    options.headless = true;
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea"};
    const std::string second = std::string(VORNEL_SLOTS_PATH) + " --headless --frames 1 --data-dir '" +
                               dir.string() + "'";
    {
        GameApp app(options);
        app.RunFrames(2);
        const testing::Result refused = testing::Execute(second);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.out.find("Vornel Slots is already running with this data directory"),
                  std::string::npos)
            << refused.out;
        // The timer's delivery leaves the due notifications to the running game.
        const testing::Result deliver = testing::Execute(
            std::string(VORNEL_SLOTS_PATH) + " --deliver-due-notifications --data-dir '" +
            dir.string() + "'");
        EXPECT_EQ(deliver.exitCode, 0) << deliver.out;
        EXPECT_THROW(GameApp{options}, DataDirLock::Busy);
    }
    EXPECT_EQ(testing::Execute(second).exitCode, 0) << "free again once the game has gone";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vornel
