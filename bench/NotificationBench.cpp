// The notification schedule: a whole rebuild (22 entries read and written in
// one transaction on the durable file) and the timer's run of
// --deliver-due-notifications when nothing is due, as a whole process.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/GameApp.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"

extern char** environ;

namespace vornel {
namespace {

namespace fs = std::filesystem;

fs::path ScratchDir(const char* name) {
    const fs::path dir =
        fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

void BM_NotificationRebuild(benchmark::State& state) {
    const fs::path dir = ScratchDir("vornel-bench-notify-");
    CommandLine options;
    options.dataDir = dir;
    options.headless = true;
    options.seed = 1;
    options.sets = {"notifications.permission=allowed"};
    {
        GameApp app(options);
        app.RunFrames(1);
        for (auto _ : state) app.game().SendNotifications();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_NotificationRebuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DeliverDueWithNothingDue(benchmark::State& state) {
    const fs::path dir = ScratchDir("vornel-bench-deliver-");
    CommandLine options;
    options.dataDir = dir;
    options.headless = true;
    options.sets = {"notifications.permission=allowed"};
    { GameApp(options).RunFrames(1); }  // a schedule with nothing due yet
    const std::string dataDir = dir.string();
    const char* argv[] = {VORNEL_SLOTS_BENCH_PATH, "--deliver-due-notifications", "--data-dir",
                          dataDir.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the game binary");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_DeliverDueWithNothingDue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vornel
