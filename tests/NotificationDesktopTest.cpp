// Due notifications reach a real notification server over D-Bus: a session
// bus of the test's own (dbus-daemon) and a stand-in server that writes down
// every Notify call, with the game running and with the game closed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/services/notifications/NotificationScheduleStore.h"
#include "support/RunProgram.h"

extern char** environ;

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::Execute;

constexpr UtcTime kT = sys_days{year{2026} / 12 / 24} + hours{9} + minutes{30};

pid_t Spawn(const std::vector<std::string>& argv, const std::string& busAddress) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + busAddress};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

bool WaitForFile(const fs::path& file) {
    for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(25ms);
    return fs::exists(file);
}

class DesktopNotifications : public testing::ScratchDirTest {
  protected:
    DesktopNotifications() : ScratchDirTest("vornel-dbus-") {
        address = "unix:path=" + (dir / "bus").string();
        bus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
                    address);
    }
    ~DesktopNotifications() override {
        for (pid_t pid : {listener, bus}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void StartServer() {
        ASSERT_GT(bus, 0) << "dbus-daemon did not start (scripts/setup installs it)";
        ASSERT_TRUE(WaitForFile(dir / "bus")) << "no session bus socket";
        listener =
            Spawn({NOTIFY_LISTENER_PATH, (dir / "calls.jsonl").string(), (dir / "ready").string()},
                  address);
        ASSERT_TRUE(WaitForFile(dir / "ready")) << "the stand-in server did not start";
    }
    // A schedule with one entry due at `fire`, the permission allowed.
    void Schedule(const fs::path& data, UtcTime fire) {
        fs::create_directories(data);
        NotificationScheduleStore store(data / NotificationScheduleStore::kFileName);
        NotificationChannel channel;
        channel.id = "default_channel";
        store.PutChannel(channel);
        store.Put(999, "default_channel",
                  {"Lucky New Year🎉", "with <Vornel> Slots & more!", "icon_0", "icon_1",
                   std::chrono::local_seconds{fire.time_since_epoch()}},
                  fire);
        store.SetPermission({PermissionStatus::Allowed, 0});
    }
    std::vector<nlohmann::json> Calls() const {
        std::vector<nlohmann::json> calls;
        std::ifstream in(dir / "calls.jsonl");
        for (std::string line; std::getline(in, line);)
            calls.push_back(nlohmann::json::parse(line));
        return calls;
    }
    std::optional<ScheduledEntry> Entry(const fs::path& data) const {
        return NotificationScheduleStore(data / NotificationScheduleStore::kFileName).Find(999);
    }
    std::string Slots(const std::string& args) const {
        return "DBUS_SESSION_BUS_ADDRESS='" + address + "' " + VORNEL_SLOTS_PATH + " " + args;
    }

    std::string address;
    pid_t bus = -1;
    pid_t listener = -1;
};

TEST_F(DesktopNotifications, WithTheGameClosedTheDeliveryCommandShowsWhatIsDue) {
    StartServer();
    const fs::path data = dir / "data";
    Schedule(data, kT);
    const std::string command = Slots("--deliver-due-notifications --data-dir '" + data.string() +
                                      "' --now 2026-12-24T09:30:05Z");
    const auto first = Execute(command);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << first.out;
    EXPECT_EQ(calls[0]["app"], "Vornel Slots");
    EXPECT_EQ(calls[0]["summary"], "Lucky New Year🎉");
    EXPECT_EQ(calls[0]["body"], "with &lt;Vornel&gt; Slots &amp; more!");
    const std::string icon = calls[0]["icon"];
    EXPECT_EQ(icon.rfind("file:///", 0), 0u) << icon;
    EXPECT_NE(icon.find("icon_0.png"), std::string::npos) << icon;
    EXPECT_NE(calls[0]["hints"]["image-path"].get<std::string>().find("icon_1.png"),
              std::string::npos);
    const auto entry = Entry(data);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->delivered);
    EXPECT_EQ(entry->trayId, 1u);

    // Nothing is due any more: the next run shows nothing.
    ASSERT_EQ(Execute(command).exitCode, 0);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(DesktopNotifications, WhileTheGameRunsADueEntryAppearsWithinASecond) {
    StartServer();
    const fs::path data = dir / "data";
    Schedule(data, kT + seconds{2});
    const auto run = Execute(
        Slots("--headless --data-dir '" + data.string() +
              "' --now 2026-12-24T09:30:00Z --frames 200 --set notifications.backend=desktop "
              "--set notifications.background_timer=false"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << run.out;
    EXPECT_EQ(calls[0]["summary"], "Lucky New Year🎉");
    const auto entry = Entry(data);
    ASSERT_TRUE(entry && entry->deliveredUtc);
    EXPECT_LE(*entry->deliveredUtc, kT + seconds{3}) << "shown within a second of its time";
}

TEST_F(DesktopNotifications, WithoutAServerTheEntryStaysScheduled) {
    ASSERT_TRUE(WaitForFile(dir / "bus"));
    const fs::path data = dir / "data";
    Schedule(data, kT);
    const auto run = Execute(Slots("--deliver-due-notifications --data-dir '" + data.string() +
                                   "' --now 2026-12-24T09:31:00Z"));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("notifications:"), std::string::npos) << run.out;
    const auto entry = Entry(data);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->delivered);
}

}  // namespace
}  // namespace vornel
