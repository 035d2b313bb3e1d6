// What a frame of the real game costs, drawn offscreen by the software
// renderer at a phone's size and at a big screen's, beside the floor (clear
// and present) measured at that size in the same run. Each state reports its
// mean frame, its longest, and both as ratios to the floor:
//   idle       the machine at rest, by the fast path (frames that would show
//              nothing new are not drawn) and in full (every node drawn)
//   blink      at rest with the free-credits glow blinking, fast path
//   spinning   three reels at top speed
//   win        the x50 win with every effect, from its first frame on: set
//              up on the machine at rest (the hardest start: everything it
//              changes was still), and as the game plays it, after the spin
//              that lands it
// The win also reports its first frame against the median of the ten after
// it (first_x_next). VORNEL_BENCH_FRAMES=1 prints every measured frame (and
// the spin's before the win): its time, its drawing's, and what it drew.

#include <benchmark/benchmark.h>

#include "BenchClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/NodeRenderer.h"
#include "platform/render/OffscreenCanvas.h"
#include "presentation/Blink.h"
#include "reels/Reel.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Ms;

enum class State { IdleFast, IdleFull, Blink, Spinning, Win, WinAfterSpin };

const char* Name(State s) {
    switch (s) {
        case State::IdleFast:
            return "idle, fast path";
        case State::IdleFull:
            return "idle, full redraw";
        case State::Blink:
            return "blink, fast path";
        case State::Spinning:
            return "spinning";
        case State::Win:
            return "x50 win from rest";
        case State::WinAfterSpin:
            return "x50 win after its spin";
    }
    return "";
}

void BM_FrameCost(benchmark::State& state) {
    const auto which = static_cast<State>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = width * 16 / 9;
    // Of this run alone: several may run at once on a shared machine.
    const fs::path dir = fs::temp_directory_path() / ("vornel-bench-cost-" + std::to_string(width) +
                                                      "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    CommandLine options;
    options.dataDir = dir;
    // Seed 67's first spin lands the x50 win.
    options.seed = which == State::WinAfterSpin ? 67 : 1;
    options.headless = true;
    options.screen = ScreenMetrics::FullScreen(static_cast<float>(width),
                                               static_cast<float>(height), 420);
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                    "ads.banner_fill=0"};
    double floor = 0, sum = 0, longest = 0, first = 0;
    long frames = 0;
    std::vector<double> next;  // the ten frames after the first
    {
        GameApp app(options);
        OffscreenCanvas canvas(width, height, app.resources());
        // The floor on a canvas of its own, so the game's keeps its picture.
        OffscreenCanvas empty(width, height, app.resources());
        // Every node of every frame, without the still layer or the damage.
        if (which == State::IdleFull) canvas.renderer().SetLayered(false);
        Engine& engine = app.engine();
        Game& g = app.game();
        // The machine at rest first, as a player's game is before a spin: its
        // spare frames make the pictures ready.
        bool fast = true;
        double drawMs = 0;  // of the last frame, its drawing alone
        engine.SetRenderer([&](Node& root) {
            const auto start = Clock::now();
            if (fast) {
                canvas.RenderIfChanged(root, engine.cameraOrthographicSize());
            } else {
                canvas.Render(root, engine.cameraOrthographicSize());
            }
            drawMs = Ms(Clock::now() - start);
        });
        app.RunFrames(120);
        fast = which == State::IdleFast || which == State::Blink;
        for (int i = 0; i < 60; ++i) {
            const auto start = Clock::now();
            empty.RenderEmpty();
            floor += Ms(Clock::now() - start);
        }
        floor /= 60;

        if (which == State::Blink) {
            g.isHourly = true;
            g.freeCreditBlink->ResumeBlink();
        }
        if (which == State::Spinning) {
            for (Reel* reel : g._reels) reel->SpinReel(0);
            app.RunFrames(60);
        }
        if (which == State::Win) {
            g.isSpinning = true;
            g._bet = 2;
            g._win = 12500;
            g._winType = {1};
            g._paylineWin = {{1, 1, 1}};
            g.StopSpin();
        }
        // VORNEL_BENCH_FRAMES=1: each measured frame's time and what it drew, on stderr.
        const char* trace = std::getenv("VORNEL_BENCH_FRAMES");
        const bool traceFrames = trace != nullptr && std::string(trace) == "1";
        const auto print = [&](const char* what, long frame, double ms) {
            const NodeRenderer::FrameStats& st = canvas.renderer().lastFrame();
            std::fprintf(stderr,
                         "%s %ld: %.2f ms (drawing %.2f), redrawn %ld px in %d rects, layer %ld px "
                         "(%d bands by SDL), "
                         "%d pictures (%d scaled, %d made, %d tinted), blended %ld px, "
                         "copied %ld px (%ld by our own kernels), layer copied under them %ld px\n",
                         what, frame, ms, drawMs, st.redrawnPixels, st.damageRects, st.layerPixels,
                         st.layerBySdl, st.pictures, st.scaled, st.made, st.tints, st.blendedPixels,
                         st.copiedPixels, st.ownPixels, st.layerCopied);
        };
        if (which == State::WinAfterSpin) {
            app.Press("Spin Button");
            // Up to the frame the last reel stops in, which starts the win.
            for (int i = 0; i < 600 && !g.isRunLineEffect; ++i) {
                const auto start = Clock::now();
                engine.RunFrame(1.0 / 60.0);
                first = Ms(Clock::now() - start);
                if (traceFrames) print("spin frame", i, first);
            }
            if (!g.isRunLineEffect || g._win < 50 * g._bet) {
                state.SkipWithError("seed 67 no longer lands the x50 win on its first spin");
                return;
            }
        }
        // After its spin, the first win frame was drawn above (the last spin frame).
        bool firstDone = which == State::WinAfterSpin;
        if (firstDone) longest = first;
        for (auto _ : state) {
            const auto start = Clock::now();
            engine.RunFrame(1.0 / 60.0);
            const double ms = Ms(Clock::now() - start);
            if (!firstDone) {
                first = ms;
                firstDone = true;
            } else if (next.size() < 10) {
                next.push_back(ms);
            }
            sum += ms;
            if (traceFrames) print("frame", frames, ms);
            longest = std::max(longest, ms);
            ++frames;
        }
        engine.SetRenderer(nullptr);
    }
    fs::remove_all(dir);
    const double mean = sum / std::max(1L, frames);
    state.counters["floor_ms"] = floor;
    state.counters["frame_ms"] = mean;
    state.counters["longest_ms"] = longest;
    state.counters["first_ms"] = first;
    state.counters["x_floor"] = mean / floor;
    if (which == State::Win || which == State::WinAfterSpin) {
        std::sort(next.begin(), next.end());
        const double median = next.empty() ? 0 : (next[4] + next[5]) / 2;
        state.counters["first_x_next"] = median > 0 ? first / median : 0;
    }
    state.counters["longest_x_floor"] = longest / floor;
    state.SetLabel(std::string(Name(which)) + " at " + std::to_string(width) + "x" +
                   std::to_string(height));
}
// The win lasts its count-up and effects: 360 frames of it (6 s) from the start.
BENCHMARK(BM_FrameCost)
    ->ArgsProduct({{static_cast<long>(State::IdleFast), static_cast<long>(State::IdleFull),
                    static_cast<long>(State::Blink), static_cast<long>(State::Spinning)},
                   {540, 1080}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCost)
    ->ArgsProduct({{static_cast<long>(State::Win), static_cast<long>(State::WinAfterSpin)},
                   {540, 1080}})
    ->Iterations(360)
    ->Unit(benchmark::kMillisecond);

}  // namespace
