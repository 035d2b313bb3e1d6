// The frames that skip drawing, the still layer and the drawing where the
// frame changed: a scripted game drawn both ways, every node of every frame
// over black and by the fast path (only frames that changed, only where they
// changed, the still part copied from the layer), gives the same pixels at
// every moment, and changes no pixel outside the rectangles it reports (all a
// window shows of it); drawn whole by SDL alone, the same pixels as with our
// own blending; and the digest sees each kind of change.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "support/RunProgram.h"
#include "support/QuietGame.h"

namespace vornel {
namespace {

class FastPath : public testing::ScratchDirTest {
  protected:
    FastPath() : ScratchDirTest("vornel-fast-") {}
};

TEST_F(FastPath, DrawsTheSamePixelsAsAFullRedrawAtEveryMoment) {
    // The first spin lands a x50 win; the popups close at once, and idle
    // stretches follow.
    GameApp app(testing::QuietGame(dir, 67));
    OffscreenCanvas full(270, 480, app.resources());
    OffscreenCanvas fast(270, 480, app.resources());
    // Every node, every frame, and all of it by SDL: our own blending and
    // copies give SDL's pixels (the fast path mixes both: the still layer is
    // SDL's).
    OffscreenCanvas bySdl(270, 480, app.resources());
    full.renderer().SetLayered(false);  // every node, every frame
    bySdl.renderer().SetLayered(false);
    bySdl.renderer().DrawInto(nullptr);
    Engine& engine = app.engine();
    int skipped = 0, layered = 0, partial = 0, underSolid = 0, staged = 0;
    long own = 0;
    std::vector<std::uint32_t> shown;  // what a window showing only the areas drawn would show
    engine.SetRenderer([&](Node& root) {
        full.Render(root, engine.cameraOrthographicSize());
        bySdl.Render(root, engine.cameraOrthographicSize());
        own += full.renderer().lastFrame().ownPixels;
        EXPECT_EQ(bySdl.renderer().lastFrame().ownPixels, 0);
        if (!fast.RenderIfChanged(root, engine.cameraOrthographicSize())) {
            ++skipped;
            return;
        }
        const NodeRenderer::FrameStats& st = fast.renderer().lastFrame();
        if (st.stillUnits > 0) ++layered;
        if (st.damageRects > 0) ++partial;
        if (st.stillUnits > 0 && st.layerCopied < st.redrawnPixels) ++underSolid;
        if (st.layerDraws > 0 && st.layerBySdl == 0) ++staged;
        const std::vector<std::uint32_t> now = fast.Pixels();
        if (fast.renderer().lastDrawnWhole() || shown.empty()) {
            shown = now;
            return;
        }
        for (const IntRect& a : fast.renderer().lastDrawnAreas()) {
            for (int y = a.y; y < a.y + a.h; ++y) {
                for (int x = a.x; x < a.x + a.w; ++x) {
                    shown[static_cast<std::size_t>(y) * fast.width() + x] =
                        now[static_cast<std::size_t>(y) * fast.width() + x];
                }
            }
        }
    });
    // Idle, the spin, the landing, the win with its effects, the settings
    // popup, the free credits with their countdowns, and idle again.
    const std::vector<std::pair<int, std::string>> script{
        {20, "Spin Button"}, {520, "Setting Button"}, {600, "Close Button"},
        {700, "Free Credits Button"}, {800, "Close Button"}};
    for (int frame = 1; frame <= 900; ++frame) {
        for (const auto& [at, name] : script) {
            if (at == frame) {
                EXPECT_TRUE(app.Press(name)) << name;
            }
        }
        app.Step(1.0 / 60.0);
        // Every frame: a pixel left behind stays until something covers it;
        // and a frame changes no pixel outside the areas it says it drew.
        ASSERT_EQ(full.Pixels(), bySdl.Pixels()) << "frame " << frame << ", drawn by SDL alone";
        ASSERT_EQ(full.Pixels(), fast.Pixels()) << "frame " << frame;
        ASSERT_EQ(shown, fast.Pixels()) << "frame " << frame << ", shown where it changed";
    }
    engine.SetRenderer(nullptr);
    EXPECT_GT(skipped, 100) << "the fast path skipped frames at all";
    EXPECT_LT(skipped, 800) << "and drew the moving ones";
    EXPECT_GT(layered, 100) << "mostly over the still layer";
    EXPECT_GT(partial, 100) << "and only where they changed";
    EXPECT_GT(underSolid, 50) << "the layer not copied under the reel panels";
    EXPECT_GT(own, 270 * 480 * 100) << "our own kernels drew most pictures";
    EXPECT_GT(staged, 5) << "and the layer, texts and all";
}

TEST(FrameSignatureTest, SeesEveryKindOfChangeAndNothingElse) {
    Node root("root");
    Node& box = root.AddChild(std::make_unique<Node>("box"));
    box.image.emplace();
    Node& label = root.AddChild(std::make_unique<Node>("label"));
    label.text.emplace();
    ScreenMapping mapping = ScreenMapping::Fit(540, 960, 540.0f / 960.0f, 568.0f);
    FrameSignature signature;
    EXPECT_TRUE(signature.Changed(root, mapping)) << "the first frame draws";
    EXPECT_FALSE(signature.Changed(root, mapping));

    const std::vector<std::function<void()>> changes{
        [&] { box.localPosition.x += 1; },
        [&] { box.localScale.y = 0.5f; },
        [&] { box.size.x += 1; },
        [&] { box.active = false; },
        [&] { box.active = true; },
        [&] { box.image->color.a = 0.5f; },
        [&] { box.image->drawMode = DrawMode::Sliced; },
        [&] { label.text->text = "7"; },
        // A long text changed in its last bytes, and two values at once.
        [&] { label.text->text = "Collect your hourly bonus now"; },
        [&] { label.text->text = "Collect your hourly bonus now!"; },
        [&] { label.text->text = "Collect your hourly bonus now?"; },
        [&] {
            box.localScale.y = -box.localScale.y;
            box.size.x = -box.size.x;
        },
        [&] {
            box.localPosition.x += 1;
            box.localPosition.y -= 1;
        },
        [&] { label.text->color.r = 1; },
        [&] { label.outline.emplace(); },
        [&] { box.button.emplace(); },
        [&] { box.button->pressed = true; },
        [&] { box.button->interactable = false; },
        [&] { box.mask.emplace(); },
        [&] { box.AddChild(std::make_unique<Node>("child")); },
        [&] { mapping = ScreenMapping::Fit(1080, 1920, 540.0f / 960.0f, 568.0f); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_TRUE(signature.Changed(root, mapping)) << "change " << i;
        EXPECT_FALSE(signature.Changed(root, mapping)) << "then still, " << i;
    }
    signature.Invalidate();
    EXPECT_TRUE(signature.Changed(root, mapping)) << "after the screen lost its picture";
}

}  // namespace
}  // namespace vornel
