// The window on SDL's dummy driver: leaving full screen gives back the size it
// had, with nobody else (no window manager) to restore it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/GameWindow.h"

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

}  // namespace
}  // namespace vornel
