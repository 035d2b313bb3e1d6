#pragma once

// The phone's local-notification service, as the game sees it: channels,
// notifications scheduled by id with a fire time in local time, their state,
// update and cancel, and the permission to post them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
    std::string group;  // empty: none
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<long> vibrationPattern;  // empty: none
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

// What the game hands on for one notification; every other field of the
// service keeps its default.
struct NotificationRecord {
    std::string title;
    std::string text;
    std::string smallIcon;  // icon resources of the app: "icon_0"
    std::string largeIcon;
    std::chrono::local_seconds fireTime;  // in the device's time zone
};

enum class NotificationStatus { Unavailable, Unknown, Scheduled, Delivered };

enum class PermissionStatus { NotRequested, Allowed, Denied, DeniedForGood, Pending, Blocked };

const char* ToString(NotificationStatus status);
const char* ToString(PermissionStatus status);
// "allowed", "denied", "denied_for_good", "blocked", "not_requested"; none for others.
std::optional<PermissionStatus> ParsePermissionStatus(std::string_view text);

// A request for the permission to post. Its status is pending while the
// player has not answered the service's question.
class PermissionRequest {
  public:
    virtual ~PermissionRequest() = default;
    virtual PermissionStatus Status() const = 0;
};

// The permission as the platform's runtime check names it.
inline constexpr std::string_view kPostNotificationsPermission =
    "android.permission.POST_NOTIFICATIONS";

class NotificationService {
  public:
    virtual ~NotificationService() = default;

    // Registering again with the same id replaces the channel's values.
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    virtual NotificationStatus CheckScheduledNotificationStatus(int id) = 0;
    // Removes the entry from the schedule and, when it was shown, from the tray.
    virtual void CancelNotification(int id) = 0;
    // Replaces the scheduled entry of `id` with `record`, on `channel`.
    virtual void UpdateScheduledNotification(int id, const NotificationRecord& record,
                                             std::string_view channel) = 0;
    virtual void SendNotification(const NotificationRecord& record, std::string_view channel,
                                  int id) = 0;

    // Starts a permission request: it reads the state at once and, when the
    // player has not answered yet, asks them.
    virtual std::shared_ptr<const PermissionRequest> RequestPermission() = 0;
    // The runtime check: has the player granted `permission`?
    virtual bool HasUserAuthorizedPermission(std::string_view permission) const = 0;

    // Calls between BeginBatch and CommitBatch are kept together: a rebuild of
    // the whole schedule is written at once, or not at all.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
    virtual void AbortBatch() {}

    // Keeps the calls of one scope in one batch; aborted when left by an exception.
    class Batch {
      public:
        explicit Batch(NotificationService& service) : service_(service) { service_.BeginBatch(); }
        ~Batch() {
            if (committed_) return;
            service_.AbortBatch();
        }
        void Commit() {
            service_.CommitBatch();
            committed_ = true;
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        NotificationService& service_;
        bool committed_ = false;
    };
};

}  // namespace vornel
