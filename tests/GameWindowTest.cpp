// The window on SDL's dummy driver: leaving full screen gives back the size it
// had, with nobody else (no window manager) to restore it; and the game drawn
// into its surface, partly by our own kernels, shows what SDL alone draws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/GameApp.h"
#include "platform/engine/Engine.h"
#include "platform/render/GameWindow.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/render/SurfaceTools.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

TEST(GameWindowTest, LeavingFullScreenRestoresTheWindowSize) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    GameWindow window("Vornel Slots", 540, 960);
    const auto before = window.outputSize();
    ASSERT_FALSE(window.fullscreen());
    window.ToggleFullscreen();
    EXPECT_TRUE(window.fullscreen());
    window.ToggleFullscreen();
    EXPECT_FALSE(window.fullscreen());
    EXPECT_EQ(window.outputSize(), before);
}

// The window's surface has no alpha (XRGB8888 here, as on X11): the game
// drawn into it where it changed, through the spin and the win, against the
// same frames drawn whole by SDL alone on a canvas, by their screenshots.
class GameWindowPixels : public testing::ScratchDirTest {
  protected:
    GameWindowPixels() : ScratchDirTest("vornel-window-") {}
};

TEST_F(GameWindowPixels, TheGameInTheWindowShowsWhatSdlAloneDraws) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    GameApp app(testing::QuietGame(dir / "data", 67));
    GameWindow window("Vornel Slots", 270, 480);
    window.UseResources(app.resources());
    OffscreenCanvas bySdl(270, 480, app.resources());
    bySdl.renderer().SetLayered(false);
    bySdl.renderer().DrawInto(nullptr);
    Engine& engine = app.engine();
    const auto pixels = [](const std::filesystem::path& file) {
        std::string error;
        sdl::SurfacePtr s = surface::LoadPicture(file.string(), error);
        EXPECT_TRUE(s) << error;
        return s ? surface::ToPixels(*s).argb : std::vector<std::uint32_t>{};
    };
    int compared = 0;
    for (int frame = 1; frame <= 330; ++frame) {
        if (frame == 20) {
            EXPECT_TRUE(app.Press("Spin Button"));
        }
        // Every frame both ways (pictures are made at a size seen twice);
        // some looked at.
        const bool look = frame % 30 == 0;
        const std::filesystem::path shown = dir / "window.png", drawn = dir / "sdl.png";
        engine.SetRenderer([&](Node& root) {
            ASSERT_TRUE(
                window.Render(root, engine.cameraOrthographicSize(), look ? &shown : nullptr));
            bySdl.Render(root, engine.cameraOrthographicSize());
            if (look) {
                ASSERT_TRUE(bySdl.SavePng(drawn));
            }
        });
        app.Step(1.0 / 60.0);
        if (!look) continue;
        ASSERT_EQ(pixels(shown), pixels(drawn)) << "frame " << frame;
        ++compared;
    }
    engine.SetRenderer(nullptr);
    EXPECT_EQ(compared, 11);
}

}  // namespace
}  // namespace vornel
