// The machine's hot paths: an outcome, the pay table, the store, the start-up.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "Simulation.h"

#include <filesystem>

#include "app/GameApp.h"
#include "core/Game.h"
#include "core/PayTable.h"
#include "core/SpinOutcome.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"

namespace {

using namespace vornel;

const StoreSecrets kSecrets{"abcdefghijklmnopqrstuvwxyz0123456",
                            "0123456789abcdefghijklmnopqrstuvw", "0011223344556677"};

// One outcome as the simulator draws it: three stops and the line's win.
void BM_OutcomeDrawAndEvaluate(benchmark::State& state) {
    Pcg32 rng(7);
    const int p = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto stops = outcome::DrawStops(p, rng);
        const LineWin win = EvaluateLine(kReelStrips[0][stops[0]], kReelStrips[1][stops[1]],
                                         kReelStrips[2][stops[2]], 1);
        benchmark::DoNotOptimize(win);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutcomeDrawAndEvaluate)->Arg(35)->Arg(70);

// vornel-sim --spins, per outcome: the call the binary makes and times (the
// win table, then the first stream on the calling thread, the others on
// threads of their own), from the same library object and build flags.
void BM_SimDrawOutcomes(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sim::DrawOutcomes(1'000'000, 1, 35, 7, threads));
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.SetLabel(std::to_string(threads) + " thread(s)");
}
BENCHMARK(BM_SimDrawOutcomes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the simulator's loop: two draws a reel and a table lookup,
// with no streak rules, no guard and no evaluation.
void BM_SimFloor(benchmark::State& state) {
    Pcg32 rng(7);
    std::vector<std::uint8_t> table(38 * 38 * 38, 1);
    std::array<std::uint64_t, 256> counts{};
    for (auto _ : state) {
        for (int n = 0; n < 1'000'000; ++n) {
            int index = 0;
            for (int k = 0; k < 3; ++k) {
                const int chance = rng.Range(0, 100);
                index = index * 38 + rng.Range(0, 38) + (chance & 0);
            }
            ++counts[table[static_cast<std::size_t>(index)]];
        }
    }
    benchmark::DoNotOptimize(counts);
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_SimFloor)->Unit(benchmark::kMillisecond);

// Game::GetWin on a fixed window, as StartSpin calls it.
void BM_GetWin(benchmark::State& state) {
    SeededRandom random(1);
    ManualWallClock clock(UtcTime{});
    SilentAudioOutput audio;
    Engine engine(random, clock);
    Game& game = engine.root()
                     .AddChild(std::make_unique<Node>("Game"))
                     .AddBehaviour<Game>(engine, ScreenMetrics{}, audio, GameScene{});
    game.PAYLINE.assign(kPaylines.begin(), kPaylines.end());
    game._paylineWin.assign(1, {0, 0, 0});
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) game._reelItem[k] = outcome::Window(kReelStrips[k], i % 38);
        game._win = 0;
        game.GetWin(game._reelItem, 1, 2);
        benchmark::DoNotOptimize(game._win);
        ++i;
    }
}
BENCHMARK(BM_GetWin);

// One SetLong and one GetLong through the encrypted store, in memory and on SQLite.
void BM_SecurityPrefsWriteRead(benchmark::State& state) {
    const bool onDisk = state.range(0) != 0;
    const auto dir = std::filesystem::temp_directory_path() / "vornel-bench-store";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    MemoryPreferenceStore memory;
    std::unique_ptr<SqlitePreferenceStore> sqlite;
    if (onDisk) sqlite = std::make_unique<SqlitePreferenceStore>(dir / "prefs.sqlite3");
    SecurityPrefs::Install(onDisk ? static_cast<PreferenceStore&>(*sqlite) : memory, kSecrets);
    SecurityPrefs::GetLong("Credit", 0);  // derive outside the loop
    std::int64_t credit = 300;
    for (auto _ : state) {
        SecurityPrefs::SetLong("Credit", ++credit);
        benchmark::DoNotOptimize(SecurityPrefs::GetLong("Credit", 0));
    }
    SecurityPrefs::Uninstall();
    sqlite.reset();
    std::filesystem::remove_all(dir);
    state.SetLabel(onDisk ? "sqlite" : "memory");
}
BENCHMARK(BM_SecurityPrefsWriteRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole start-up of a returning player: settings, store, key derivations,
// the creation and start steps and the first frame.
void BM_StartUp(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vornel-bench-startup";
    std::filesystem::remove_all(dir);
    CommandLine options;
    options.dataDir = dir;
    options.seed = 1;
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea"};
    { GameApp(options).RunFrames(1); }  // first launch creates the secrets and the store
    for (auto _ : state) {
        GameApp app(options);
        app.RunFrames(1);
        benchmark::DoNotOptimize(app.game()._credit);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
