// The game program drawing its screen: headless into a PNG, and in a window on
// SDL's offscreen video driver, which needs no display.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include "platform/net/PictureCodec.h"
#include "support/RunProgram.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/resources/ResourceCatalog.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::Execute;
using testing::Result;

// Each test gets a scratch directory `dir` and runs the game as a separate process, judging it by
// exit code, printed output and the files it leaves there.
class ScreenshotRun : public testing::ScratchDirTest {
  protected:
    ScreenshotRun() : ScratchDirTest("vornel-shot-") {}
    // `env` goes first because a shell takes leading NAME=value words as the environment of that
    // one command. The data directory lies inside `dir`, so a test can look there for signs that
    // the game started.
    std::string Slots(const std::string& env, const std::string& args) const {
        return env + " " + VORNEL_SLOTS_PATH + " --data-dir '" + (dir / "data").string() + "' " +
               args;
    }
};

TEST_F(ScreenshotRun, HeadlessWritesTheLastFrameAtTheWindowSize) {
    struct Case {
        const char* window;
        std::pair<int, int> size;
    };
    // The first case passes no --window, so it pins the default size of 540x960.
    for (const Case& c : {Case{"", {540, 960}}, Case{"--window 300x500", {300, 500}}}) {
        SCOPED_TRACE(c.window);
        const fs::path shot = dir / "shot.png";
        // Both cases write the same path. With the old picture gone, what is measured below can
        // only come from this run.
        fs::remove(shot);
        const Result r = Execute(Slots("", std::string("--headless --frames 2 --screenshot '") +
                                               shot.string() + "' " + c.window));
        // Asserted before the file is looked at: a failed run may leave none, and fs::file_size
        // throws on a missing file.
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(ResourceCatalog::PngSize(shot), c.size);
        EXPECT_GT(fs::file_size(shot), 10'000u) << "a real picture, not a black one";
    }
}

TEST_F(ScreenshotRun, AWindowRunsItsFramesAndQuits) {
    const fs::path shot = dir / "window.png";
    const Result r =
        Execute(Slots("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CACHE_HOME='" +
                          (dir / "cache").string() + "'",
                      "--frames 3 --window 270x480 --screenshot '" + shot.string() + "'"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ResourceCatalog::PngSize(shot), (std::pair{270, 480}));
}

TEST_F(ScreenshotRun, NoDisplayIsAClearErrorAndNoStart) {
    const Result r = Execute(Slots("SDL_VIDEODRIVER=nonesuch", "--frames 1"));
    // The message has to point to --headless as the way to run without a display.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("cannot"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "data" / "secrets.ini")) << "the game did not start";
}

TEST_F(ScreenshotRun, WithoutADisplayTheWindowIsRefusedNotRunInvisibly) {
    // env -u drops these variables even if the machine running the tests has a display, so the
    // result is the same on a desktop and on a server.
    const Result r =
        Execute("env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + Slots("", "--frames 1"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("there is no display"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "data" / "secrets.ini")) << "the game did not start";
}

TEST_F(ScreenshotRun, TheReadmesFirstPictureIsWhatItsCommandMakes) {
    // The command of scripts/screenshots for docs/screenshot.png.
    const fs::path made = dir / "screenshot.png";
    // The clock, settings, seed and frame count are all given, so that the run can be compared
    // pixel by pixel with a stored picture.
    const Result r = Execute(Slots("", "--headless --now 2026-12-23T10:00:00Z "
                                       "--set notifications.permission=allowed "
                                       "--set ads.consent_geography=not_eea --seed 67 --frames 260 "
                                       "--press 'Spin Button@20' --screenshot '" +
                                           made.string() + "'"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        auto picture = DecodePicture(bytes, error);
        // This only records a failure, since an ASSERT cannot leave a function that returns a
        // value. The ASSERT_TRUE after both reads is what stops an empty picture from being
        // dereferenced.
        EXPECT_TRUE(picture) << file << ": " << error;
        return picture;
    };
    const auto ours = read(made);
    const auto committed = read(fs::path(VORNEL_SOURCE_DIR) / "docs" / "screenshot.png");
    ASSERT_TRUE(ours && committed);
    // Compared on its own because a 2x3 and a 3x2 picture can hold the same pixel sequence.
    EXPECT_EQ(ours->width, committed->width);
    // A plain == inside EXPECT_TRUE keeps a mismatch from printing the pixel arrays.
    EXPECT_TRUE(ours->argb == committed->argb)
        << "docs/screenshot.png no longer matches its command: run scripts/screenshots";
}

TEST_F(ScreenshotRun, AScreenshotNeedsFramesToCount) {
    const Result r =
        Execute(Slots("", "--headless --screenshot '" + (dir / "x.png").string() + "'"));
    // A usage error exits with 2, unlike the 1 of a missing display.
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
}  // namespace vornel
