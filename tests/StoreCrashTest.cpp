#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/store/PreferenceStore.h"

#ifndef STORE_WRITER_PATH
#error "STORE_WRITER_PATH must name the store_writer program"
#endif

extern char** environ;

namespace vornel {
namespace {

namespace fs = std::filesystem;

long long ToNumber(const std::string& text) {
    return text.empty() ? 0 : std::stoll(text);
}

// Starts the writer, lets it run for `runFor`, kills it with SIGKILL and
// returns the last i it reported as written (0 when it reported none).
long long RunAndKill(const fs::path& db, long long start, std::chrono::milliseconds runFor,
                     bool batch) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);

    std::string program = STORE_WRITER_PATH;
    std::string dbArg = db.string();
    std::string startArg = std::to_string(start);
    std::string batchArg = "--batch";
    char* argv[] = {program.data(), dbArg.data(), startArg.data(),
                    batch ? batchArg.data() : nullptr, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + program);
    }

    std::this_thread::sleep_for(runFor);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    // The write end died with the writer, so this reads to the end.
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended on its own; status " << status;

    // A line without its newline may be cut; only whole lines count.
    const std::size_t end = output.rfind('\n');
    if (end == std::string::npos) return 0;
    const std::size_t begin = output.rfind('\n', end - 1);
    return std::stoll(output.substr(begin == std::string::npos ? 0 : begin + 1, end));
}

// Kills the writer 20 times at random moments and checks what survived.
// `batch`: the two entries go in one batch, so they always agree.
void KillRepeatedly(bool batch) {
    std::string pattern = (fs::temp_directory_path() / "storecrash-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path db = dir / SqlitePreferenceStore::kFileName;

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> runMs(5, 60);

    long long counter = 0;
    long long mirrored = 0;  // the last pair written in full
    long long reportedTotal = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The last round runs long enough for a writer started on a loaded
        // machine (under the sanitizers a start alone can take 60 ms).
        const int ms = round == 19 ? 500 : runMs(rng);
        const long long reported =
            RunAndKill(db, mirrored + 1, std::chrono::milliseconds(ms), batch);
        reportedTotal += reported > 0 ? 1 : 0;

        SqlitePreferenceStore store(db);
        ASSERT_TRUE(store.movedAside().empty()) << "moved to " << store.movedAside();
        const long long now = ToNumber(store.Get("counter"));
        const long long mirror = ToNumber(store.Get("mirror"));
        EXPECT_GE(now, reported);
        EXPECT_GE(now, counter);
        if (batch) {
            EXPECT_EQ(mirror, now);
        } else {
            EXPECT_TRUE(mirror == now || mirror == now - 1)
                << "counter " << now << " mirror " << mirror;
        }
        counter = now;
        mirrored = mirror;
    }
    // Without this the test could pass with a writer that never got going.
    EXPECT_GT(reportedTotal, 0);
    fs::remove_all(dir);
}

TEST(StoreCrashTest, WritesThatReturnedSurviveSigkill) {
    KillRepeatedly(false);
}

TEST(StoreCrashTest, ABatchSurvivesWholeOrNotAtAll) {
    KillRepeatedly(true);
}

}  // namespace
}  // namespace vornel
