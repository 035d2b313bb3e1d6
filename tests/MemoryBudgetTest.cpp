// The renderer's caches under a scripted game: no cache ever holds more than
// its budget, nor all the picture caches together more than their total, at
// any frame of a spin, the x50 win with every effect and two popups; and a
// while after the popups closed, what only they drew is gone.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/GameApp.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

class MemoryBudget : public testing::ScratchDirTest {
  protected:
    MemoryBudget() : ScratchDirTest("vornel-budget-") {}
};

TEST_F(MemoryBudget, NoCacheHoldsMoreThanItsBudgetThroughAGame) {
    GameApp app(testing::QuietGame(dir, 67));
    constexpr int kW = 540, kH = 960;
    OffscreenCanvas canvas(kW, kH, app.resources());
    // Tighter than this size's own, so that the budgets decide what stays.
    const NodeRenderer::Budgets sized = NodeRenderer::BudgetsFor(kW, kH);
    NodeRenderer::Budgets tight = sized;
    tight.fitted = sized.fitted * 3 / 4;
    tight.total = sized.total * 3 / 4;
    canvas.renderer().SetBudgets(tight);
    const std::map<std::string, std::size_t> budgets{
        {"decoded", tight.pictures}, {"ahead", tight.ahead},     {"fitted", tight.fitted},
        {"tinted", tight.tinted},    {"pictures", tight.total}, {"texts", tight.texts}};
    const auto held = [&](const std::string& name) {
        for (const CacheStats& c : canvas.renderer().Caches()) {
            if (c.name == name) return c;
        }
        ADD_FAILURE() << "no cache " << name;
        return CacheStats{};
    };

    Engine& engine = app.engine();
    int frame = 0;
    bool within = true;
    engine.SetRenderer([&](Node& root) {
        canvas.RenderIfChanged(root, engine.cameraOrthographicSize());
        for (const CacheStats& c : canvas.renderer().Caches()) {
            const auto budget = budgets.find(c.name);
            if (budget == budgets.end() || c.bytes <= budget->second) continue;
            ADD_FAILURE() << c.name << " holds " << c.bytes << " bytes at frame " << frame
                          << ", over its budget of " << budget->second;
            within = false;
        }
    });
    const std::vector<std::pair<int, std::string>> script{
        {20, "Spin Button"}, {520, "Setting Button"}, {600, "Close Button"},
        {700, "Free Credits Button"}, {800, "Close Button"}};
    std::size_t textsWithPopup = 0;
    const int last = 800 + static_cast<int>(NodeRenderer::kReleaseTicks) + 60;
    for (frame = 1; frame <= last && within; ++frame) {
        for (const auto& [at, name] : script) {
            if (at == frame) {
                EXPECT_TRUE(app.Press(name)) << name;
            }
        }
        app.Step(1.0 / 60.0);
        if (frame == 790) textsWithPopup = held("texts").bytes;
    }
    engine.SetRenderer(nullptr);
    for (const auto& [name, budget] : budgets) {
        EXPECT_LE(held(name).peak, budget) << name;
    }
    EXPECT_GT(held("fitted").evictions + held("pictures").evictions + held("decoded").evictions +
                  held("tinted").evictions,
              0u)
        << "the budgets were tight enough to decide";
    // The free-credits popup's texts and pictures went a while after it closed.
    EXPECT_LT(held("texts").bytes, textsWithPopup);
    EXPECT_EQ(held("decoded").entries, 0u) << "nothing drawn from a file for a while";
}

}  // namespace
}  // namespace vornel
