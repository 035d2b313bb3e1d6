/*
 * Drives the game against a real window or, for a headless picture, an offscreen canvas. In the
 * window loop each pass pumps events, steps the app, which draws through the renderer callback set
 * on the engine, ticks the audio and then waits out the frame. The time measured after that wait
 * becomes the length of the next step. Both entry points install a renderer that refers to their
 * own locals, so they clear it before returning.
 */
#include "app/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "app/Autoplay.h"
#include "app/FrameIntervals.h"
#include "app/GameApp.h"
#include "app/LaunchClock.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/input/PointerInput.h"
#include "platform/render/GameWindow.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/render/PicturePreloader.h"

namespace vornel {

namespace {

constexpr const char* kTitle = "Vornel Slots";

// Rounds to the nearest pixel with halves away from zero, so 639.5 becomes 640 where a plain cast
// would give 639.
int Pixels(float v) {
    return static_cast<int>(std::lround(v));
}

double MiB(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The process's peak resident memory, and what each of the renderer's caches
// holds at the end and held at most, against its budget.
void PrintMemory(const std::vector<CacheStats>& caches) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // Linux counts it in KiB.
        std::printf("peak resident memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    std::printf("%-9s %9s %9s %9s %8s %9s\n", "cache", "now MiB", "peak MiB", "budget", "entries",
                "evictions");
    for (const CacheStats& c : caches) {
        // A budget of 0 prints as "-" rather than as 0.0 MiB.
        char budget[32] = "-";
        if (c.budget != 0) std::snprintf(budget, sizeof budget, "%.1f", MiB(c.budget));
        std::printf("%-9s %9.1f %9.1f %9s %8zu %9zu\n", c.name.c_str(), MiB(c.bytes), MiB(c.peak),
                    budget, c.entries, c.evictions);
    }
}

}  // namespace

WindowRunner::WindowRunner(const CommandLine& options)
    : options_(options),
      pictures_(std::make_unique<PicturePreloader>(PicturePreloader::DefaultListFile())),
      window_(std::make_unique<GameWindow>(kTitle, Pixels(options.screen.width),
                                           Pixels(options.screen.height))) {}

WindowRunner::~WindowRunner() = default;

int WindowRunner::Run(GameApp& app) {
    Engine& engine = app.engine();
    GameWindow& window = *window_;
    // The window gets a plain pointer into pictures_. Members are destroyed in reverse order of
    // declaration, so window_ goes before the source it points to.
    window.UseResources(app.resources(), &pictures_->source());
    window.SetFastPath(!options_.fullRedraw);

    // Pointer events wait for the input step of the next frame, where the
    // engine expects changes to the tree from outside. The input belongs to
    // the app, which outlives the engine's queue.
    PointerInput* input = &app.input();
    window.events.pointerDown = [&engine, &app, input](Vec2 p) {
        app.PointerUsed();  // the pad's focus makes way for the mouse
        engine.PostEvent([input, p] { input->PointerDown(p); });
    };
    window.events.pointerMove = [&engine, input](Vec2 p) {
        engine.PostEvent([input, p] { input->PointerMove(p); });
    };
    window.events.pointerUp = [&engine, input](Vec2 p) {
        engine.PostEvent([input, p] { input->PointerUp(p); });
    };
    window.events.wheel = [&engine, &app, input](Vec2 p, float notches) {
        app.PointerUsed();
        engine.PostEvent([input, p, notches] { input->Wheel(p, notches); });
    };
    // These handlers call the app directly while events are pumped, not through the engine's
    // queue. They stay set after Run returns, so the window must not pump events once the app is
    // gone.
    window.events.pause = [&](bool paused) { app.Pause(paused); };
    window.events.key = [&](std::string_view name) { app.KeyPressed(name); };
    window.events.escape = [&] { return app.CloseTopScreen(); };
    window.events.text = [&](std::string_view utf8) { app.TypeText(utf8, true); };
    window.events.pad = [&](const PadEvent& event) { app.PadInput(event); };

    // Stays null until the last frame; the renderer captures the variable by reference and so sees
    // the change.
    const std::filesystem::path* screenshot = nullptr;
    bool saved = true;
    bool shown = false;
    engine.SetRenderer([&](Node& root) {
        // Render stands left of && so that it still runs after an earlier failure, while one
        // failure keeps saved false for good.
        saved = window.Render(root, engine.cameraOrthographicSize(), screenshot) && saved;
        // The start-up measurement ends as the first frame is presented.
        if (!shown && !window.lastFrameSkipped()) {
            shown = true;
            launch_clock::ReportFirstFrame();
            pictures_->FirstFrameShown();
        }
    });

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    FrameIntervals intervals;  // frame to frame, for --frame-stats
    int stillFrames = 0;
    int drawn = 0;
    // No frame has been timed yet, so the target rate stands in: 60 gives about 0.0167 s. The max
    // keeps a rate of 0 from dividing by zero.
    double frameDuration = 1.0 / std::max(engine.targetFrameRate(), 1);  // the first frame's
    for (int frame = 1;; ++frame) {
        // Closing the window ends the loop before the step, so a run closed early writes no
        // screenshot and still returns 0 if nothing failed.
        if (!window.PumpEvents(engine.cameraOrthographicSize())) break;
        const bool lastFrame = options_.frames && frame >= *options_.frames;
        if (lastFrame && options_.screenshot) screenshot = &*options_.screenshot;
        app.Step(frameDuration);
        app.audio().Tick();
        // Leaves before pacing and timing, so the last frame is not in the statistics: a run of
        // 100 frames records 99 intervals.
        if (lastFrame || (app.autoplay() != nullptr && app.autoplay()->finished())) break;
        // A screen that has shown nothing new for half a second ticks slower
        // until something moves again or input comes.
        stillFrames = window.lastFrameSkipped() ? stillFrames + 1 : 0;
        window.Pace(engine.targetFrameRate(), stillFrames >= 30);
        const auto now = Clock::now();
        frameDuration = std::chrono::duration<double>(now - last).count();
        last = now;
        if (options_.frameStats) {
            intervals.Add(frameDuration * 1000.0);
            drawn += window.lastFrameSkipped() ? 0 : 1;
        }
    }
    engine.SetRenderer(nullptr);
    if (options_.frameStats && intervals.count() > 0) {
        std::printf(
            "frames %lld (%d drawn), frame to frame: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
            static_cast<long long>(intervals.count()), drawn, intervals.Quantile(0.5),
            intervals.Quantile(0.99), intervals.longest());
        PrintMemory(window.caches());
    }
    return saved ? 0 : 1;
}

bool RunHeadlessScreenshot(GameApp& app, const CommandLine& options) {
    Engine& engine = app.engine();
    OffscreenCanvas canvas(Pixels(options.screen.width), Pixels(options.screen.height),
                           app.resources());
    const int frames = options.frames.value_or(1);
    // Steps all but the last frame with no renderer set: 5 frames make 4 undrawn steps here and a
    // drawn one below. A count of 0 still draws one.
    for (int i = 1; i < frames; ++i) app.Step(app.NextFrameLength());
    engine.SetRenderer([&](Node& root) { canvas.Render(root, engine.cameraOrthographicSize()); });
    app.Step(app.NextFrameLength());
    engine.SetRenderer(nullptr);
    return options.screenshot && canvas.SavePng(*options.screenshot);
}

}  // namespace vornel
