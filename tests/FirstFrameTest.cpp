// The first frame decodes only the pictures it shows, and the rest come on
// idle frames, as many as their budget holds (the smallest first: the
// popups' pictures, not the large titles): its pixels are those of a start
// that had decoded them before it, and a picture a later screen needs is
// ready before that screen opens.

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
    // The pictures decoded at the frame's density before the first frame, as
    // many as the budget for them holds.
    Node nothing;
    const float units = engine.cameraOrthographicSize();
    eager.Render(nothing, units);
    while (eager.renderer().WarmUp(nothing, eager.Mapping(units))) {
    }
    ASSERT_GT(eager.renderer().pictureLoads(), pictures / 2);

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
    // Idle frames, as a window's: each that draws nothing decodes one more,
    // once the first frame's files have made room.
    for (std::int64_t i = 0; i < 3 * NodeRenderer::kReleaseTicks; ++i) app.Step(1.0 / 60.0);
    const std::size_t decoded = window.renderer().pictureLoads();
    ASSERT_GT(decoded, pictures / 2);

    // The free-credits popup shows pictures the machine does not: they are
    // ready as it opens, and it looks as every node drawn whole.
    ASSERT_TRUE(app.Press("Free Credits Button"));
    int shown = 0;
    for (int i = 0; i < 30; ++i) {
        app.Step(1.0 / 60.0);
        if (!drawn) continue;
        ++shown;
        ASSERT_EQ(window.Pixels(), whole.Pixels()) << "frame " << i << " of the popup";
    }
    EXPECT_GT(shown, 0);
    // Its own pictures were decoded ahead; what it may decode is a file of
    // the machine's that it shows at another size (the counter's frame, a
    // button), released a while after the machine's copies were made.
    EXPECT_LE(window.renderer().pictureLoads(), decoded + 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstFrame,
                         ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace vornel
