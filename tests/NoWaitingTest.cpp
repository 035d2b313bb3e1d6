// Nothing the game starts waits on the desktop's services: a session bus that
// takes the connection and never answers holds up neither the game (its
// frames, its quitting) nor the delivery command the systemd timer runs, and
// the due notifications stay scheduled for the next try; without any session
// bus or systemctl a window still starts and shows its frames.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/notifications/NotificationScheduleStore.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::Execute;
using testing::Result;

// A listening socket that accepts every connection and never reads or writes.
class SilentBus {
  public:
    explicit SilentBus(const fs::path& path) : path_(path) {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 16) != 0) {
            ADD_FAILURE() << "cannot listen on " << path;
            return;
        }
        accepting_ = std::thread([this] {
            while (!stop_) {
                const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) clients_.push_back(client);
            }
        });
    }
    ~SilentBus() {
        stop_ = true;
        ::shutdown(socket_, SHUT_RDWR);
        if (accepting_.joinable()) accepting_.join();
        for (int client : clients_) ::close(client);
        ::close(socket_);
    }
    std::string Address() const { return "unix:path=" + path_.string(); }

  private:
    fs::path path_;
    int socket_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<int> clients_;
    std::thread accepting_;
};

class NoWaiting : public testing::ScratchDirTest {
  protected:
    NoWaiting() : ScratchDirTest("vornel-no-wait-") {}

    // A player who allowed notifications two days ago: the free-credit
    // reminders are due now.
    void LeaveDueReminders() const {
        const Result r =
            Execute(std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" + data.string() +
                    "' --now " + kThen + " --frames 2 --set notifications.permission=allowed");
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    // `args` as a script would run them, given at most a minute: a run that
    // waits on the bus is stopped then (exit status 124).
    Result Run(const std::string& env, const std::string& args) const {
        return Execute("timeout 60 env " + env + " " + VORNEL_SLOTS_PATH + " --data-dir '" +
                       data.string() + "' " + args);
    }

    static constexpr const char* kThen = "2026-12-20T10:00:00Z";
    static constexpr const char* kNow = "2026-12-22T10:00:00Z";
    fs::path data = dir / "data";
};

TEST_F(NoWaiting, ABusThatNeverAnswersHoldsUpNothingAndTheRemindersStayScheduled) {
    SilentBus bus(dir / "bus");
    const std::string env = "DBUS_SESSION_BUS_ADDRESS='" + bus.Address() + "'";
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"the delivery command", std::string("--deliver-due-notifications --now ") + kNow},
        {"a game showing them on the desktop",
         std::string("--headless --frames 120 --now ") + kNow +
             " --set notifications.backend=desktop --set notifications.permission=allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        LeaveDueReminders();
        const Result r = Run(env, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const auto reminder = NotificationScheduleStore(data / NotificationScheduleStore::kFileName)
                                  .Find(101);  // the hourly free credits
        ASSERT_TRUE(reminder.has_value());
        EXPECT_FALSE(reminder->delivered) << "shown without an answer from the desktop";
    }
}

TEST_F(NoWaiting, AWindowStartsWithoutASessionBusOrSystemctl) {
    LeaveDueReminders();
    // No bus anywhere (nor a way to launch one), and no systemctl on the path.
    const fs::path runtime = dir / "runtime", bin = dir / "bin";
    fs::create_directories(runtime);
    fs::create_directories(bin);
    const std::string env = "-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR='" + runtime.string() +
                            "' PATH='" + bin.string() + "' XDG_CACHE_HOME='" +
                            (dir / "cache").string() +
                            "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
    const fs::path shot = dir / "shot.png";
    const Result r = Run(env, std::string("--frames 30 --now ") + kNow +
                                  " --set notifications.permission=allowed --screenshot '" +
                                  shot.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(shot)) << r.out;
}

}  // namespace
}  // namespace vornel
