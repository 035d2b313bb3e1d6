// The CPU cost of drawing a frame with SDL's software renderer, offscreen,
// beside the floor of an empty frame (clear and present) measured in the same
// run: a scene shaped like the machine screen (three masked columns of 38
// cells, about 30 other pictures, 12 labels), and the real machine screen.

#include <benchmark/benchmark.h>

#include "core/Game.h"
#include "reels/Reel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GameApp.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/resources/ResourceCatalog.h"

namespace {

using namespace vornel;

// The design height a 9:16 window shows: its 640-unit width fitted, as the game does.
float OrthographicSize(int width, int height) {
    return 640.0f * static_cast<float>(height) / static_cast<float>(width) * 0.5f;
}

Node& Add(Node& parent, Vec2 at, Vec2 size) {
    Node& n = parent.AddChild(std::make_unique<Node>());
    n.localPosition = {at.x, at.y, 0.0f};
    n.size = size;
    return n;
}

Node& Picture(Node& parent, const ResourceCatalog& catalog, const std::string& path, Vec2 at,
              Vec2 size, DrawMode mode = DrawMode::Simple) {
    Node& n = Add(parent, at, size);
    n.image.emplace();
    n.image->sprite = catalog.LoadSprite(path);
    n.image->drawMode = mode;
    return n;
}

void BuildScene(Node& root, const ResourceCatalog& catalog) {
    Picture(root, catalog, "Images/bg", {0, 0}, {640, 1136}, DrawMode::Sliced);
    Picture(root, catalog, "Images/dashboard_pattern", {0, -120}, {620, 120}, DrawMode::Tiled);
    // Three reels: a masked window each, 38 cells on a strip, three in view.
    for (int r = 0; r < 3; ++r) {
        const float x = -200.0f + 200.0f * static_cast<float>(r);
        Node& window = Picture(root, catalog, "Images/reel", {x, 100}, {190, 270});
        window.mask.emplace();
        for (int i = 0; i < 38; ++i) {
            Picture(window, catalog, "Images/item_" + std::to_string((i + r) % 9),
                    {0, 90.0f * static_cast<float>(i - 1) - 17.0f}, {170, 90});
        }
        Picture(root, catalog, "Images/reel_cover", {x, 100}, {190, 270});
    }
    Picture(root, catalog, "Images/line_0", {0, 100}, {600, 12});
    const char* buttons[] = {"Images/bt_free", "Images/bt_leader", "Images/bt_betone",
                             "Images/bt_betmax", "Images/bt_spin"};
    for (int i = 0; i < 5; ++i) {
        Node& b = Picture(root, catalog, buttons[i],
                          {-240.0f + 120.0f * static_cast<float>(i), -330}, {110, 100});
        b.button.emplace();
    }
    for (int i = 0; i < 3; ++i) {
        Picture(root, catalog, "Images/number_bg_s",
                {-200.0f + 200.0f * static_cast<float>(i), -190}, {180, 70}, DrawMode::Sliced);
    }
    // Small pictures spread over the frame: icons, lights, a popup's parts.
    const char* small[] = {"Images/icon_cherry", "Images/icon_alarm", "Images/icon_sound",
                           "Images/star",        "Images/bt_setting", "Images/bt_close"};
    for (int i = 0; i < 18; ++i) {
        Picture(
            root, catalog, small[i % 6],
            {-270.0f + 32.0f * static_cast<float>(i), 520.0f - 24.0f * static_cast<float>(i % 3)},
            {40, 40});
    }
    const char* texts[] = {"CREDITS", "WINNINGS", "BET",  "300",
                           "0",       "2",        "FREE", "LEADERS",
                           "BET ONE", "BET MAX",  "SPIN", "<i>Good luck!</i>"};
    for (int i = 0; i < 12; ++i) {
        Node& label = Add(
            root,
            {-250.0f + 45.0f * static_cast<float>(i), -250.0f + 10.0f * static_cast<float>(i % 4)},
            {160, 50});
        label.text.emplace();
        label.text->font = i >= 3 && i < 6 ? "Fonts/Digital-7MonoA" : "Fonts/Rambla-Bold";
        label.text->text = texts[i];
        label.text->fontSize = 30;
        label.text->color = {1, 1, 1, 1};
        label.text->anchor = TextAnchor::MiddleCenter;
        if (i % 2 == 0) label.outline.emplace();
    }
}

std::string Describe(const NodeRenderer::FrameStats& s) {
    return std::to_string(s.pictures) + " pictures drawn (" + std::to_string(s.scaled) +
           " scaled), " + std::to_string(s.texts) + " texts, " +
           std::to_string(s.blendedPixels / 1000) + "k px blended, " +
           std::to_string(s.copiedPixels / 1000) + "k copied";
}

int Textured(const Node& node) {
    int n = node.image && node.image->sprite ? 1 : 0;
    for (const auto& c : node.children()) n += Textured(*c);
    return n;
}

void BM_RenderFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
    OffscreenCanvas canvas(w, h, catalog);
    Node root("Scene");
    BuildScene(root, catalog);
    const float ortho = OrthographicSize(w, h);
    canvas.Render(root, ortho);  // loads the pictures and draws the texts once
    for (auto _ : state) canvas.Render(root, ortho);
    state.SetLabel(std::to_string(Textured(root)) + " textured nodes, 12 labels; " +
                   Describe(canvas.renderer().lastFrame()));
}
BENCHMARK(BM_RenderFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state) {
    const auto catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
    OffscreenCanvas canvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                           catalog);
    for (auto _ : state) canvas.RenderEmpty();
    state.SetLabel("clear + present");
}
BENCHMARK(BM_EmptyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// A headless game on a fresh data directory, with no question or consent form
// over the machine, drawn offscreen at 540 x 960 from now on.
struct DrawnGame {
    explicit DrawnGame(const char* name, bool banner)
        : dir(std::filesystem::temp_directory_path() / name),
          app((std::filesystem::remove_all(dir), Options(dir, banner))),
          canvas(540, 960, app.resources()) {}
    ~DrawnGame() {
        app.engine().SetRenderer(nullptr);
        std::filesystem::remove_all(dir);
    }
    void Draw() {
        Engine& engine = app.engine();
        engine.SetRenderer(
            [this, &engine](Node& root) { canvas.Render(root, engine.cameraOrthographicSize()); });
    }
    static CommandLine Options(const std::filesystem::path& dir, bool banner) {
        CommandLine options;
        options.dataDir = dir;
        options.seed = 1;
        options.headless = true;
        options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                        std::string("ads.banner_fill=") + (banner ? "1" : "0")};
        return options;
    }
    std::filesystem::path dir;
    GameApp app;
    OffscreenCanvas canvas;
};

// The game's own machine screen, idle or with all three reels spinning: an
// engine frame and its drawing.
void BM_MachineScreenRendered(benchmark::State& state) {
    const bool spinning = state.range(0) != 0;
    DrawnGame game("vornel-bench-render", /*banner=*/false);
    game.Draw();
    game.app.RunFrames(2);
    if (spinning) {
        // Spinning with no stop scheduled: the reels keep their top speed.
        for (Reel* reel : game.app.game()._reels) reel->SpinReel(0);
        game.app.RunFrames(60);
    }
    for (auto _ : state) game.app.engine().RunFrame(1.0 / 60.0);
    state.SetLabel(std::string(spinning ? "spinning; " : "idle; ") +
                   Describe(game.canvas.renderer().lastFrame()));
}
BENCHMARK(BM_MachineScreenRendered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The idle machine screen with the demo banner at the bottom (1) and without (0).
void BM_IdleFrameBanner(benchmark::State& state) {
    const bool banner = state.range(0) != 0;
    DrawnGame game("vornel-bench-banner", banner);
    game.app.RunFrames(120);  // the banner has loaded by now
    game.Draw();
    game.app.engine().RunFrame(1.0 / 60.0);
    for (auto _ : state) game.app.engine().RunFrame(1.0 / 60.0);
    state.SetLabel(std::string(banner ? "with the banner; " : "without; ") +
                   Describe(game.canvas.renderer().lastFrame()));
}
BENCHMARK(BM_IdleFrameBanner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

using namespace vornel;

// The frame that builds a popup (its nodes made and drawn for the first
// time) against an idle frame of the same run. Each iteration opens the
// popup in one frame and closes it outside the timing.
void BM_FrameOpeningPopup(benchmark::State& state) {
    const bool info = state.range(0) != 0;
    DrawnGame game(info ? "vornel-bench-info" : "vornel-bench-free", /*banner=*/false);
    Engine& engine = game.app.engine();
    // At rest first, by the window's fast path: its spare frames ready the pictures.
    engine.SetRenderer([&](Node& root) {
        game.canvas.RenderIfChanged(root, engine.cameraOrthographicSize());
    });
    game.app.RunFrames(120);
    game.Draw();
    game.app.RunFrames(2);
    Game& g = game.app.game();
    using Clock = std::chrono::steady_clock;
    double idle = 0, longest = 0, first = -1;
    for (int i = 0; i < 30; ++i) {
        const auto start = Clock::now();
        engine.RunFrame(1.0 / 60.0);
        idle += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        engine.PostEvent([&] { info ? g.ShowInfo() : g.ShowFreeCredits(); });
        engine.RunFrame(1.0 / 60.0);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (first < 0) {
            first = ms;  // the pictures decoded and the texts drawn for the first time
        } else {
            longest = std::max(longest, ms);
        }
        state.PauseTiming();
        if (Node* popup = g.coverView->FindChild(info ? "Info Popup" : "Free Credits Popup")) {
            engine.DestroyNow(*popup);
        }
        engine.RunFrame(1.0 / 60.0);
        state.ResumeTiming();
    }
    state.counters["idle_frame_ms"] = idle / 30;
    state.counters["first_opening_ms"] = first;
    state.counters["longest_later_opening_ms"] = longest;
    state.SetLabel(info ? "settings popup" : "free-credits popup");
}
BENCHMARK(BM_FrameOpeningPopup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
