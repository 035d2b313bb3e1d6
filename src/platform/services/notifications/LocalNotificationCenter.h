#pragma once

// The desktop's local-notification service: the schedule and the permission
// in the service's own file, the question to the player and the settings page
// drawn by the service itself, and delivery of due entries through a poster
// (the desktop's notification server, or a quiet one that only records).
//
// Permission, as the player answers it:
//   not requested --ask--> pending --Allow--------> allowed
//                                  --Don't Allow--> denied (asked again next time)
//   denied        --ask--> pending --Don't Allow--> denied for good (never asked again)
//   the settings page's switch: on -> allowed, off -> blocked (never asked)
// Due entries are shown only while the permission is allowed; until then they
// wait, scheduled.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/services/notifications/NotificationService.h"

namespace vornel {

class NotificationPoster;

// What the settings page shows.
struct NotificationSettingsView {
    std::string appName;
    bool enabled = false;
    PermissionStatus status = PermissionStatus::NotRequested;
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledEntry> entries;
};

// The service's own screens, drawn over the game.
class NotificationScreens {
  public:
    virtual ~NotificationScreens() = default;
    // "Allow notifications?": `answer` gets true for Allow, false for Don't Allow.
    virtual void ShowPermissionPrompt(std::function<void(bool allow)> answer) = 0;
    // "Notification Settings": `view` is asked again after every toggle.
    virtual void ShowSettingsPage(std::function<NotificationSettingsView()> view,
                                  std::function<void(bool on)> toggle) = 0;
};

// Shows due notifications while the game is closed (a systemd user timer).
class BackgroundDelivery {
  public:
    virtual ~BackgroundDelivery() = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
};

class LocalNotificationCenter final : public NotificationService {
  public:
    // An icon resource ("icon_0") to its PNG file, or empty.
    using IconFiles = std::function<std::string(std::string_view icon)>;

    // A failed attempt is tried again after this long; an attempt that never
    // answered is given up after kAttemptLimit.
    static constexpr std::chrono::seconds kRetryAfter{60};
    static constexpr std::chrono::seconds kAttemptLimit{30};
    // How long the center, as it goes, waits for the answers still on their
    // way; one that comes later is dropped (the attempt runs out as above).
    static constexpr std::chrono::milliseconds kAnswerWaitOnClose{1000};

    LocalNotificationCenter(NotificationScheduleStore& store, NotificationPoster& poster,
                            const WallClock& clock, IconFiles icons, std::string appName);
    ~LocalNotificationCenter() override;

    // None: the player cannot be asked (the request keeps the stored state).
    void SetScreens(NotificationScreens* screens) { screens_ = screens; }
    void SetBackgroundDelivery(BackgroundDelivery* background) { background_ = background; }
    // A tester's preset: the permission starts as `status`, whatever was stored.
    void PresetPermission(PermissionStatus status);

    // ---- NotificationService ----
    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    NotificationStatus CheckScheduledNotificationStatus(int id) override;
    void CancelNotification(int id) override;
    void UpdateScheduledNotification(int id, const NotificationRecord& record,
                                     std::string_view channel) override;
    void SendNotification(const NotificationRecord& record, std::string_view channel,
                          int id) override;
    std::shared_ptr<const PermissionRequest> RequestPermission() override;
    bool HasUserAuthorizedPermission(std::string_view permission) const override;
    void BeginBatch() override;
    void CommitBatch() override;
    void AbortBatch() override;

    // From the frame loop, every frame: handles the poster's replies, and once
    // per second of the clock shows what has come due.
    void Tick();
    // Shows every due entry now (the permission allowing); the number handed on.
    int DeliverDue();
    // How many the desktop has answered as shown since this center was made
    // (a handed-on entry counts once its answer has come).
    int shown() const { return shown_; }
    // The settings page ("Notification Settings").
    void OpenSettingsPage();
    NotificationSettingsView SettingsView() const;
    PermissionStatus permission() const;

  private:
    class Request;
    void Schedule(int id, const NotificationRecord& record, std::string_view channel);
    void Answer(bool allow);
    void SetPermission(const StoredPermission& permission);
    // Runs a read or a write of the store (`what` says which: "read ..." or
    // another verb); a failure is reported, and fails the open batch.
    template <class Fn>
    bool Guard(const char* what, Fn&& fn) const;

    NotificationScheduleStore& store_;
    NotificationPoster& poster_;
    const WallClock& clock_;
    IconFiles icons_;
    std::string appName_;
    NotificationScreens* screens_ = nullptr;
    BackgroundDelivery* background_ = nullptr;
    std::shared_ptr<Request> pending_;
    std::vector<NotificationChannel> channels_;
    UtcTime lastCheck_{};
    mutable bool batchFailed_ = false;
    // The reason of the last failure said (a full disk); the same reason again
    // is not said until a write succeeds (a rebuild on a full disk fails 18
    // times, between reads that succeed), whichever call or step meets it.
    mutable std::string lastFailure_;
    int batchDepth_ = 0;
    int shown_ = 0;
    // Expires with the center: replies that come later are dropped.
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace vornel
