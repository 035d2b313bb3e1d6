// The first frame decodes only the pictures it shows, and the rest come on
// idle frames: its pixels are those of a start that had decoded every picture
// before it, and a picture a later screen needs is ready before that screen
// opens.

#include <gtest/gtest.h>

#include <utility>

#include "app/GameApp.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/resources/ResourceCatalog.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

class FirstFrame : public testing::ScratchDirTest,
                   public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    FirstFrame() : ScratchDirTest("vornel-first-frame-") {}

    // A returning player's quiet game in a window of the size.
    CommandLine Options() const {
        CommandLine options = testing::QuietGame(dir, 7);
        const auto [width, height] = GetParam();
        options.screen =
            ScreenMetrics::FullScreen(static_cast<float>(width), static_cast<float>(height), 96.0f);
        return options;
    }
};

TEST_P(FirstFrame, ShowsWhatAStartThatDecodedEveryPictureFirstShows) {
    const auto [width, height] = GetParam();
    GameApp app(Options());
    const std::size_t pictures = app.resources().imageCount();
    Engine& engine = app.engine();
    OffscreenCanvas lazy(width, height, app.resources());
    OffscreenCanvas eager(width, height, app.resources());
    // Every picture decoded at the frame's density before the first frame.
    Node nothing;
    const float units = engine.cameraOrthographicSize();
    eager.Render(nothing, units);
    while (eager.renderer().WarmUp(nothing, eager.Mapping(units))) {
    }
    ASSERT_EQ(eager.renderer().pictureLoads(), pictures);

    engine.SetRenderer([&](Node& root) {
        lazy.Render(root, engine.cameraOrthographicSize());
        eager.Render(root, engine.cameraOrthographicSize());
    });
    app.Step(1.0 / 60.0);
    engine.SetRenderer(nullptr);
    const std::size_t decoded = lazy.renderer().pictureLoads();
    EXPECT_GT(decoded, 5u) << "the machine's pictures";
    EXPECT_LT(decoded, pictures / 2) << "pictures the first frame does not show were decoded";
    EXPECT_EQ(lazy.Pixels(), eager.Pixels());
}

TEST_P(FirstFrame, ThePicturesItDoesNotShowAreReadyBeforeAScreenShowsThem) {
    const auto [width, height] = GetParam();
    GameApp app(Options());
    const std::size_t pictures = app.resources().imageCount();
    Engine& engine = app.engine();
    OffscreenCanvas window(width, height, app.resources());
    OffscreenCanvas whole(width, height, app.resources());
    whole.renderer().SetLayered(false);
    bool drawn = false;
    engine.SetRenderer([&](Node& root) {
        drawn = window.RenderIfChanged(root, engine.cameraOrthographicSize());
        whole.Render(root, engine.cameraOrthographicSize());
    });
    // Idle frames, as a window's: each that draws nothing decodes one more.
    int frames = 0;
    while (window.renderer().pictureLoads() < pictures &&
           frames < static_cast<int>(pictures) + 120) {
        app.Step(1.0 / 60.0);
        ++frames;
    }
    ASSERT_EQ(window.renderer().pictureLoads(), pictures) << "after " << frames << " frames";

    // The free-credits popup shows pictures the machine does not: none is
    // decoded as it opens, and it looks as every node drawn whole.
    ASSERT_TRUE(app.Press("Free Credits Button"));
    int shown = 0;
    for (int i = 0; i < 30; ++i) {
        app.Step(1.0 / 60.0);
        if (!drawn) continue;
        ++shown;
        ASSERT_EQ(window.Pixels(), whole.Pixels()) << "frame " << i << " of the popup";
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(window.renderer().pictureLoads(), pictures);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstFrame,
                         ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace vornel
