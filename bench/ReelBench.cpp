// The reels' fixed tick and a headless frame of the machine screen.

#include <benchmark/benchmark.h>

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Game.h"
#include "core/ReelStrips.h"
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "reels/Reel.h"
#include "storage/SecurityPrefs.h"

namespace {

using namespace vornel;

// One fixed tick of one spinning reel at top speed: 38 cells moved, maybe a wrap.
void BM_ReelFixedTick(benchmark::State& state) {
    SeededRandom random(1);
    ManualWallClock clock(UtcTime{});
    Engine engine(random, clock);
    engine.SetFixedTimeStep(0.005f);
    Reel& reel =
        engine.root().AddChild(std::make_unique<Node>("Reel_0")).AddBehaviour<Reel>(engine);
    reel.InitReel(0, kReelStrips[0], 0);
    reel.SpinReel(0);
    for (int i = 0; i < 200; ++i) engine.RunFrame(0.005);
    for (auto _ : state) {
        reel.FixedUpdate(0.005f);
        benchmark::DoNotOptimize(reel.speed);
    }
}
BENCHMARK(BM_ReelFixedTick);

// A whole engine frame of the machine screen (no drawing), idle or with the
// three reels spinning.
void BM_MachineFrame(benchmark::State& state) {
    const bool spinning = state.range(0) != 0;
    SeededRandom random(1);
    ManualWallClock clock(UtcTime{});
    SilentAudioOutput audio;
    MemoryPreferenceStore store;
    SecurityPrefs::Install(store, {"abcdefghijklmnopqrstuvwxyz0123456",
                                   "0123456789abcdefghijklmnopqrstuvw", "0011223344556677"});
    AdsScript ads;
    VideoAdsScript videoAds;
    Engine engine(random, clock);
    engine.root().AddChild(std::make_unique<Node>("GameView"));
    engine.root().AddChild(std::make_unique<Node>("CoverView"));
    GameScene scene;
    scene.ads = &ads;
    scene.videoAds = &videoAds;
    Game& game = engine.root()
                     .AddChild(std::make_unique<Node>("Game"))
                     .AddBehaviour<Game>(engine, ScreenMetrics::FullScreen(540, 960, 96), audio,
                                         std::move(scene));
    engine.RunFrame(1.0 / 60.0);
    if (spinning) {
        game._credit = 1'000'000'000;
        for (Reel* reel : game._reels) reel->SpinReel(0);  // spin with no stop
        for (int i = 0; i < 60; ++i) engine.RunFrame(1.0 / 60.0);
    }
    for (auto _ : state) engine.RunFrame(1.0 / 60.0);
    state.SetLabel(spinning ? "three reels spinning" : "idle");
    SecurityPrefs::Uninstall();
}
BENCHMARK(BM_MachineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
