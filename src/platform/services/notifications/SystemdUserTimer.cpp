/*
 * Keeps a systemd user service and a timer for it installed or removed, so that the program is run
 * periodically with the delivery switch for one data directory. Unit files are compared and
 * written on the calling thread, while each systemctl call goes through Chain, which runs the jobs
 * in the order they were handed over. The unit name built in the constructor ties together the
 * file names, the enabled link and the systemctl arguments. Failures end in a log line or are
 * ignored, not reported to the caller.
 */
#include "platform/services/notifications/SystemdUserTimer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/log/PlatformLog.h"
#include "platform/resources/InstallLayout.h"

extern char** environ;

namespace vornel {
namespace {

namespace fs = std::filesystem;

// The exit code of `argv`, run without a shell; -1 when it could not start.
int RunCommand(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null. The other pointers borrow from
    // `argv`, which must outlive the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // systemctl's own chatter ("Created symlink ...") is not the player's business.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Looks the program up in PATH and returns an error number directly instead of setting errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; leaving early would keep the child as a
    // zombie.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes the file whole or not at all.
bool WriteFile(const fs::path& path, const std::string& text) {
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the old file in one step.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

}  // namespace

// Inside the quotes, `/a b/50%$x` becomes `"/a b/50%%$$x"`; systemd undoes the doubling when it
// reads the line.
std::string QuoteExecArgument(std::string_view argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '%') {
            out += "%%";
        } else if (c == '$') {
            out += "$$";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

SystemdUserTimer::SystemdUserTimer(fs::path executable, fs::path dataDir, fs::path unitDir)
    : executable_(std::move(executable)),
      dataDir_(std::move(dataDir)),
      unitDir_(std::move(unitDir)) {
    // Sixteen digits and the terminating null. The hash reads the member, because the parameter
    // `dataDir` has been moved from by now.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(dataDir_.string()));
    unitName_ = std::string("vornel-slots-notify-") + hex;
}

namespace {

// The whole file, or none when it cannot be read.
std::optional<std::string> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Destroying a std::thread that is still joinable would terminate the program.
SystemdUserTimer::~SystemdUserTimer() {
    Wait();
}

// Enable compares this text with the installed file, so a moved executable leads to a rewrite.
std::string SystemdUserTimer::ServiceText() const {
    return "[Unit]\n"
           "Description=Vornel Slots: show the notifications that are due\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           QuoteExecArgument(executable_.string()) + " --deliver-due-notifications --data-dir " +
           QuoteExecArgument(dataDir_.string()) + "\n";
}

// The first run comes a minute after the timer starts, and later ones are counted from the
// service's last activation.
std::string SystemdUserTimer::TimerText() const {
    return "[Unit]\n"
           "Description=Vornel Slots: look for due notifications every " +
           std::to_string(kIntervalMinutes) +
           " minutes\n\n"
           "[Timer]\n"
           "OnActiveSec=1min\n"
           "OnUnitActiveSec=" +
           std::to_string(kIntervalMinutes) +
           "min\n"
           "AccuracySec=30s\n"
           "Persistent=false\n\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

void SystemdUserTimer::Enable() {
    std::error_code ec;
    // Installed and enabled already, with these very units: systemctl (and a
    // wait for it when the game quits) would change nothing.
    const fs::path wanted = unitDir_ / "timers.target.wants" / (unitName_ + ".timer");
    // An unreadable file yields nullopt, which never equals a text, so a missing unit leads to
    // installation.
    if (ReadFile(unitDir_ / (unitName_ + ".service")) == ServiceText() &&
        ReadFile(unitDir_ / (unitName_ + ".timer")) == TimerText() &&
        fs::is_symlink(wanted, ec)) {
        return;
    }
    // The error is not checked here: without the directory, WriteFile fails and reports it.
    fs::create_directories(unitDir_, ec);
    if (!WriteFile(unitDir_ / (unitName_ + ".service"), ServiceText()) ||
        !WriteFile(unitDir_ / (unitName_ + ".timer"), TimerText())) {
        platform_log::Error("notifications: cannot write the timer units in " + unitDir_.string() +
                            "; due notifications are shown at the next start");
        return;
    }
    // The reload comes first so that the manager knows the new units before enabling one. The name
    // is copied, so the job does not touch this object.
    Chain([name = unitName_] {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"systemctl", "--user", "daemon-reload"},
              std::vector<std::string>{"systemctl", "--user", "enable", "--now",
                                       name + ".timer"}}) {
            if (RunCommand(command) != 0) {
                platform_log::Error(
                    "notifications: `systemctl --user` is not available here; due "
                    "notifications are shown at the next start of the game");
                return;
            }
        }
    });
}

void SystemdUserTimer::Disable() {
    std::error_code ec;
    const fs::path timer = unitDir_ / (unitName_ + ".timer");
    const fs::path service = unitDir_ / (unitName_ + ".service");
    if (!fs::exists(timer, ec)) return;
    // The units go after systemctl has let go of them.
    Chain([name = unitName_, timer, service] {
        // The result is ignored: the files are removed even when systemctl fails.
        RunCommand({"systemctl", "--user", "disable", "--now", name + ".timer"});
        std::error_code ignored;
        fs::remove(timer, ignored);
        fs::remove(service, ignored);
        RunCommand({"systemctl", "--user", "daemon-reload"});
    });
}

// Each new thread owns the one before it and joins it first. After jobs A and B, `last_` is B's
// thread, which holds A's. Moving `last_` out also leaves it empty, as assigning over a joinable
// thread would terminate.
void SystemdUserTimer::Chain(std::function<void()> work) {
    std::thread before = std::move(last_);
    last_ = std::thread([before = std::move(before), work = std::move(work)]() mutable {
        if (before.joinable()) before.join();
        work();
    });
}

// Joining the newest thread is enough, since it has joined its predecessors. Afterwards `last_` is
// empty and Chain can start anew.
void SystemdUserTimer::Wait() {
    if (last_.joinable()) last_.join();
}

fs::path SystemdUserTimer::DefaultUnitDir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return fs::path(config) / "systemd" / "user";
    const char* home = std::getenv("HOME");
    // Without HOME the result is `/.config/systemd/user`.
    return fs::path(home ? home : "/") / ".config" / "systemd" / "user";
}

fs::path SystemdUserTimer::CurrentExecutable() {
    return RunningBinary().value_or(fs::path("vornel-slots"));
}

}  // namespace vornel
