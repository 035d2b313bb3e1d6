/*
 * Keeps a game's local notifications in a store and hands the due ones to a poster while the
 * player's permission allows it. Guard turns an exception from the store into a log line and a
 * false result, so the game goes on. Tick drives delivery: replies first, then, when the clock's
 * second has changed, due entries are read, claimed and posted, and a reply marks its entry
 * delivered or puts it back. Answers from the prompt and the settings switch are stored and also
 * turn background delivery on or off.
 */
#include "platform/services/notifications/LocalNotificationCenter.h"

#include <exception>

#include "platform/log/PlatformLog.h"
#include "platform/services/notifications/NotificationPoster.h"

namespace vornel {

// The handle a caller of RequestPermission keeps: Answer changes its status in place, so the
// caller sees the outcome by asking Status again.
class LocalNotificationCenter::Request final : public PermissionRequest {
  public:
    explicit Request(PermissionStatus status) : status_(status) {}
    PermissionStatus Status() const override { return status_; }
    void Set(PermissionStatus status) { status_ = status; }

  private:
    PermissionStatus status_;
};

// Store, poster and clock are held by reference and used until the destructor ends, so they must
// outlive the center.
LocalNotificationCenter::LocalNotificationCenter(NotificationScheduleStore& store,
                                                 NotificationPoster& poster, const WallClock& clock,
                                                 IconFiles icons, std::string appName)
    : store_(store),
      poster_(poster),
      clock_(clock),
      icons_(std::move(icons)),
      appName_(std::move(appName)) {}

// life_ is still held while this body runs, so replies that arrive during the wait pass their
// alive check.
LocalNotificationCenter::~LocalNotificationCenter() {
    // A notification posted in the last frames is on screen already: take its
    // answer in, so that it is marked delivered and not shown again at the
    // next start. WaitIdle never throws; the writes are guarded.
    poster_.WaitIdle(kAnswerWaitOnClose);
}

template <class Fn>
bool LocalNotificationCenter::Guard(const char* what, Fn&& fn) const {
    try {
        fn();
        // A write inside a batch is kept only by its commit.
        if (batchDepth_ == 0 && !std::string_view(what).starts_with("read ")) lastFailure_.clear();
        return true;
    } catch (const std::exception& e) {
        // The game goes on without this one change; a batch it was part of is
        // dropped whole rather than kept half-written.
        // The reason is what follows the last ": " (the store's own steps
        // come before it: "cannot run", "cannot commit a batch").
        const std::string_view message = e.what();
        // "notification schedule /a/b: cannot run: database or disk is full" gives "database or
        // disk is full"; a text without ": " is taken whole.
        const std::size_t colon = message.rfind(": ");
        const std::string reason(colon == std::string_view::npos ? message
                                                                 : message.substr(colon + 2));
        if (reason != lastFailure_) {
            platform_log::Error(std::string("notifications: cannot ") + what + ": " + e.what());
        }
        lastFailure_ = reason;
        if (batchDepth_ > 0) batchFailed_ = true;
        return false;
    }
}

void LocalNotificationCenter::PresetPermission(PermissionStatus status) {
    StoredPermission p;
    Guard("read the permission", [&] { p = store_.Permission(); });
    p.status = status;
    // Keeps the count in step with Answer: a preset of Denied counts as one refusal, so the next
    // one makes it 2 and DeniedForGood.
    p.refusals = status == PermissionStatus::DeniedForGood ? 2
                 : status == PermissionStatus::Denied      ? 1
                                                           : 0;
    // Given at each start: one the disk does not take is given again next time.
    Guard("store the permission", [&] { store_.SetPermission(p); });
}

// The list in memory is updated even when the write fails, and SettingsView shows that list. A
// known id is replaced in its place, a new one goes to the end.
void LocalNotificationCenter::RegisterNotificationChannel(const NotificationChannel& channel) {
    Guard("register the channel", [&] { store_.PutChannel(channel); });
    for (auto& known : channels_) {
        if (known.id == channel.id) {
            known = channel;
            return;
        }
    }
    channels_.push_back(channel);
}

// Unavailable is left only where the read failed; an id without an entry gives Unknown.
NotificationStatus LocalNotificationCenter::CheckScheduledNotificationStatus(int id) {
    NotificationStatus status = NotificationStatus::Unavailable;
    Guard("read the schedule", [&] {
        const auto entry = store_.Find(id);
        status = !entry             ? NotificationStatus::Unknown
                 : entry->delivered ? NotificationStatus::Delivered
                                    : NotificationStatus::Scheduled;
    });
    return status;
}

void LocalNotificationCenter::CancelNotification(int id) {
    Guard("cancel a notification", [&] {
        const auto entry = store_.Find(id);
        if (!entry) return;
        // Removed before the tray is touched: if the removal throws, the entry and its tray id
        // stay for another cancel.
        store_.Remove(id);
        if (entry->trayId) poster_.Close(*entry->trayId);
    });
}

// The store's Put replaces an entry of the same id, so sending and updating share this path: an
// update of an unknown id adds it.
void LocalNotificationCenter::Schedule(int id, const NotificationRecord& record,
                                       std::string_view channel) {
    const UtcTime fireUtc = LocalToUtc(clock_, record.fireTime);
    Guard("schedule a notification", [&] { store_.Put(id, channel, record, fireUtc); });
}

void LocalNotificationCenter::UpdateScheduledNotification(int id, const NotificationRecord& record,
                                                          std::string_view channel) {
    Schedule(id, record, channel);
}

void LocalNotificationCenter::SendNotification(const NotificationRecord& record,
                                               std::string_view channel, int id) {
    Schedule(id, record, channel);
}

void LocalNotificationCenter::BeginBatch() {
    if (batchDepth_++ == 0) batchFailed_ = false;
    // When the begin fails the depth goes back. At depth 0 the writes that follow stand alone, and
    // a commit does nothing.
    if (!Guard("start writing the schedule", [&] { store_.BeginBatch(); })) --batchDepth_;
}

void LocalNotificationCenter::CommitBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ > 0) return;
    if (batchFailed_) {
        store_.AbortBatch();
        return;
    }
    Guard("write the schedule", [&] { store_.CommitBatch(); });
}

void LocalNotificationCenter::AbortBatch() {
    if (batchDepth_ == 0) return;
    batchDepth_ = 0;
    store_.AbortBatch();
}

PermissionStatus LocalNotificationCenter::permission() const {
    if (pending_) return PermissionStatus::Pending;
    PermissionStatus status = PermissionStatus::NotRequested;
    Guard("read the permission", [&] { status = store_.Permission().status; });
    return status;
}

// While a prompt is open, a further call gets the same request. Without screens, or with a status
// that is not asked about, the request holds the stored status at once.
std::shared_ptr<const PermissionRequest> LocalNotificationCenter::RequestPermission() {
    if (pending_) return pending_;
    const PermissionStatus stored = permission();
    const bool ask = stored == PermissionStatus::NotRequested || stored == PermissionStatus::Denied;
    if (!ask || screens_ == nullptr) return std::make_shared<Request>(stored);
    pending_ = std::make_shared<Request>(PermissionStatus::Pending);
    screens_->ShowPermissionPrompt([this, alive = std::weak_ptr<const int>(life_)](bool allow) {
        if (!alive.expired()) Answer(allow);
    });
    return pending_;
}

void LocalNotificationCenter::Answer(bool allow) {
    StoredPermission p;
    Guard("read the permission", [&] { p = store_.Permission(); });
    if (allow) {
        p.status = PermissionStatus::Allowed;
    } else {
        // Starting from 0, the first refusal gives 1 and Denied, the second 2 and DeniedForGood,
        // after which RequestPermission no longer asks.
        ++p.refusals;
        p.status = p.refusals >= 2 ? PermissionStatus::DeniedForGood : PermissionStatus::Denied;
    }
    SetPermission(p);
    if (pending_) {
        pending_->Set(p.status);
        pending_.reset();
    }
}

void LocalNotificationCenter::SetPermission(const StoredPermission& p) {
    Guard("store the permission", [&] { store_.SetPermission(p); });
    if (background_ == nullptr) return;
    if (p.status == PermissionStatus::Allowed) {
        background_->Enable();
    } else {
        background_->Disable();
    }
}

bool LocalNotificationCenter::HasUserAuthorizedPermission(std::string_view permission) const {
    if (permission != kPostNotificationsPermission) return false;
    bool allowed = false;
    Guard("read the permission",
          [&] { allowed = store_.Permission().status == PermissionStatus::Allowed; });
    return allowed;
}

void LocalNotificationCenter::Tick() {
    poster_.Poll();
    const UtcTime now = clock_.UtcNow();
    // At 60 frames a second the store is read for due entries once, not 60 times. The test is for
    // a change, so a clock set back also starts a check.
    if (now == lastCheck_) return;
    lastCheck_ = now;
    DeliverDue();
}

int LocalNotificationCenter::DeliverDue() {
    if (!HasUserAuthorizedPermission(kPostNotificationsPermission)) return 0;
    const UtcTime now = clock_.UtcNow();
    std::vector<ScheduledEntry> due;
    Guard("read the schedule", [&] { due = store_.Due(now); });
    int handed = 0;
    for (const ScheduledEntry& entry : due) {
        // Stays false when the claim throws, so nothing is posted without a claim. An entry
        // claimed at second 100 is left out of Due until 130 (kAttemptLimit), unless a reply comes
        // first.
        bool claimed = false;
        // Another process (the timer's run while the game is open) may be
        // showing the same entry: whoever claims it first shows it.
        Guard("claim a notification",
              [&] { claimed = store_.Claim(entry, now, now + kAttemptLimit); });
        if (!claimed) continue;
        DesktopNotification shown{entry.record.title, entry.record.text,
                                  icons_ ? icons_(entry.record.smallIcon) : std::string(),
                                  icons_ ? icons_(entry.record.largeIcon) : std::string()};
        ++handed;
        // The callback holds its own copy of the entry, since `due` is gone when a later reply
        // comes. The revision in it makes the store ignore the reply if the entry was scheduled
        // anew meanwhile.
        poster_.Post(shown, [this, entry, alive = std::weak_ptr<const int>(life_)](
                                std::optional<std::uint32_t> trayId) {
            if (alive.expired()) return;
            const UtcTime at = clock_.UtcNow();
            if (trayId) {
                ++shown_;
                Guard("mark a notification delivered",
                      [&] { store_.MarkDelivered(entry, at, trayId); });
            } else {
                // An attempt that fails at second 101 is due again at 161; this replaces the limit
                // set by the claim.
                Guard("put a notification back", [&] { store_.Release(entry, at + kRetryAfter); });
            }
        });
    }
    return handed;
}

NotificationSettingsView LocalNotificationCenter::SettingsView() const {
    NotificationSettingsView view;
    view.appName = appName_;
    view.status = permission();
    view.enabled = view.status == PermissionStatus::Allowed;
    view.channels = channels_;
    Guard("read the schedule", [&] { view.entries = store_.All(); });
    return view;
}

void LocalNotificationCenter::OpenSettingsPage() {
    if (screens_ == nullptr) return;
    std::weak_ptr<const int> alive = life_;
    screens_->ShowSettingsPage(
        [this, alive]() { return alive.expired() ? NotificationSettingsView{} : SettingsView(); },
        [this, alive](bool on) {
            if (alive.expired()) return;
            StoredPermission p;
            Guard("read the permission", [&] { p = store_.Permission(); });
            // Blocked is not among the statuses RequestPermission asks about, so a player who
            // switched notifications off here is not prompted again.
            p.status = on ? PermissionStatus::Allowed : PermissionStatus::Blocked;
            SetPermission(p);
        });
}

}  // namespace vornel
