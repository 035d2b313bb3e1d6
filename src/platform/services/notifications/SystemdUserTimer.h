#pragma once

// Shows due notifications while the game is closed: a systemd user timer that
// runs `vornel-slots --deliver-due-notifications --data-dir DIR` every few
// minutes. Its two units live in $XDG_CONFIG_HOME/systemd/user (else
// ~/.config/systemd/user), named after the data directory so that two
// profiles keep two timers. systemctl runs on a worker thread, one call after
// the other: a click never waits for it. Without `systemctl --user` (no user manager) one line says
// so and the due entries are shown at the next start instead.

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/services/notifications/LocalNotificationCenter.h"

namespace vornel {

class SystemdUserTimer final : public BackgroundDelivery {
  public:
    static constexpr int kIntervalMinutes = 5;

    SystemdUserTimer(std::filesystem::path executable, std::filesystem::path dataDir,
                     std::filesystem::path unitDir);
    ~SystemdUserTimer() override;  // waits for systemctl calls under way

    void Enable() override;
    void Disable() override;
    // Waits for the systemctl calls started so far (tests).
    void Wait();

    // "vornel-slots-notify-<16 hex digits of the data directory>".
    std::string unitName() const { return unitName_; }
    std::string ServiceText() const;
    std::string TimerText() const;

    // $XDG_CONFIG_HOME/systemd/user when absolute, else ~/.config/systemd/user.
    static std::filesystem::path DefaultUnitDir();
    // The running program (/proc/self/exe).
    static std::filesystem::path CurrentExecutable();

  private:
    // Runs `work` on a worker after the work handed on before it.
    void Chain(std::function<void()> work);

    std::filesystem::path executable_;
    std::filesystem::path dataDir_;
    std::filesystem::path unitDir_;
    std::string unitName_;
    std::thread last_;
};

// Quotes one argument of an ExecStart= line: "…" with \ and " escaped, % as
// %% and $ as $$, so a path with spaces or those signs reaches the program
// as it is.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace vornel
