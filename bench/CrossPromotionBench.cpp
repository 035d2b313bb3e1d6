// The frames of the machine screen while a promotion is fetched from a local
// HTTPS server (the text, then a 600 x 900 picture, re-encoded and cached, then
// the popup drawn), against idle frames of the same run. Each iteration is
// one whole fetch with an empty cache; the counters give the longest frame.

#include <benchmark/benchmark.h>

#include "BenchClock.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/PictureCodec.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/store/CacheWriter.h"
#include "support/HttpsTestServer.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;
using bench::Clock;
using bench::Ms;

// Server, game and canvas all live in this process. Each iteration steps thirty idle frames with
// the timer paused, then asks for the promotion and steps until it shows, so both sets of frames
// come from the same run and conditions.
void BM_FrameDuringFetch(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "vornel-bench-fetch";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto cert = testing::MakeTestCertificate(dir, "server");
    testing::HttpsTestServer server(cert);
    PixelImage picture;
    picture.width = 600;
    picture.height = 900;
    picture.argb.resize(600u * 900u);
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        // A gradient with some texture, so the encoders have work like a poster's.
        const auto x = static_cast<std::uint32_t>(i % 600), y = static_cast<std::uint32_t>(i / 600);
        // Red follows x and green follows y, each staying below 256, and blue is the low byte of x
        // ^ y. At x = 300, y = 150 that gives red 127, green 42 and blue 442 & 255 = 186.
        picture.argb[i] = 0xff000000u | ((x * 255 / 600) << 16u) | ((y * 255 / 900) << 8u) |
                          ((x ^ y) & 0xffu);
    }
    std::string error;
    const std::string png = EncodePng(picture, error);
    // The text reply is the picture's address, a bar, then the link. Both handlers hold references
    // to locals, so those must outlive the server's Stop below.
    server.server().Get("/cross/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(server.Address("/img/promo.png") + "|https://vornel.example/get",
                        "text/plain");
    });
    server.server().Get("/img/promo.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png, "image/png");
    });
    server.Start();

    // Set before the game is built, so a cache placed by this variable falls inside the scratch
    // directory, where each iteration can delete it.
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    CommandLine options;
    options.dataDir = dir / "data";
    options.seed = 1;
    options.headless = true;
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                    "ads.banner_fill=0", "cross_promotion.url=" + server.Address(),
                    "cross_promotion.ca_file=" + cert.cert.string()};
    double longestIdle = 0, longestFetch = 0, sumIdle = 0, sumFetch = 0;
    long idleFrames = 0, fetchFrames = 0;
    {
        GameApp app(options);
        OffscreenCanvas canvas(540, 960, app.resources());
        Engine& engine = app.engine();
        // The callback refers to the canvas, which is destroyed before the app, so it is taken off
        // the engine at the end of this block.
        engine.SetRenderer([&](Node& root) { canvas.Render(root, engine.cameraOrthographicSize()); });
        app.RunFrames(10);
        // Only the step is measured, not the sleep after it: a 4 ms step sleeps 12667 us, and one
        // longer than 16.667 ms does not sleep.
        auto frame = [&](double& longest, double& sum, long& count) {
            const auto start = Clock::now();
            app.Step(1.0 / 60.0);
            const double ms = Ms(Clock::now() - start);
            longest = std::max(longest, ms);
            sum += ms;
            ++count;
            // Frames at the pace of a 60 Hz loop, so the worker gets its time.
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::max<long>(0, 16667 - static_cast<long>(ms * 1000))));
        };
        for (auto _ : state) {
            state.PauseTiming();
            fs::remove_all(dir / "cache");
            for (int i = 0; i < 30; ++i) frame(longestIdle, sumIdle, idleFrames);
            state.ResumeTiming();
            app.game().WWWBannerInfo();
            // Gives up after 600 frames, about ten seconds at this pace, so a failed fetch cannot
            // hang the run.
            for (int i = 0; i < 600 && !app.game().isBanner; ++i) frame(longestFetch, sumFetch, fetchFrames);
            for (int i = 0; i < 3; ++i) frame(longestFetch, sumFetch, fetchFrames);  // the popup drawn
            state.PauseTiming();
            // Pending cache writes must finish before the next iteration deletes the directory
            // they go to.
            app.cacheWriter().WaitIdle();
            if (!app.game().isBanner) state.SkipWithError("the promotion never came");
            app.Press("Close Button");
            app.Step(1.0 / 60.0);
            state.ResumeTiming();
        }
        engine.SetRenderer(nullptr);
    }
    unsetenv("XDG_CACHE_HOME");
    server.Stop();
    fs::remove_all(dir);
    state.counters["idle_frame_ms"] = sumIdle / std::max(1L, idleFrames);
    state.counters["idle_longest_ms"] = longestIdle;
    state.counters["fetch_frame_ms"] = sumFetch / std::max(1L, fetchFrames);
    state.counters["fetch_longest_ms"] = longestFetch;
    // Includes the three popup frames: 230 frames over 10 fetches give 23, of which 20 were spent
    // waiting.
    state.counters["frames_per_fetch"] =
        static_cast<double>(fetchFrames) / std::max<double>(1, static_cast<double>(state.iterations()));
}
// Real time, because the fetch is mostly waiting and work on other threads, which this thread's
// CPU time would leave out.
BENCHMARK(BM_FrameDuringFetch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
