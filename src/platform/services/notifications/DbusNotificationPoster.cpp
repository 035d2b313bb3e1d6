// Notify and CloseNotification of the freedesktop notification service,
// called asynchronously with sd-bus: a post queues the call and returns; the
// next Poll sends it and a later one handles the reply, so a slow server (or a
// bus that accepts the connection and never answers) never holds up a frame.
// Nothing here waits on the bus but WaitIdle, and that within its limit:
// sd_bus_flush would wait for the connection to be set up first, and on a bus
// that never answers that is sd-bus's own 90 s.

#include <systemd/sd-bus.h>

#include <cstring>
#include <map>
#include <string_view>

#include "platform/log/PlatformLog.h"
#include "platform/services/notifications/NotificationPoster.h"

namespace vornel {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

std::string ErrnoText(int negative) {
    return std::string(strerror(-negative));
}

class DbusNotificationPoster final : public NotificationPoster {
  public:
    explicit DbusNotificationPoster(std::string appName) : appName_(std::move(appName)) {}

    ~DbusNotificationPoster() override {
        for (auto& [slot, pending] : pending_) sd_bus_slot_unref(slot);
        if (bus_) {
            // What is queued goes out only on a connection that is up.
            if (sd_bus_is_ready(bus_) > 0) sd_bus_flush(bus_);
            sd_bus_close_unref(bus_);
        }
    }

    void Post(const DesktopNotification& n, Done done) override {
        if (!Connect()) {
            done(std::nullopt);
            return;
        }
        sd_bus_message* m = nullptr;
        int r = sd_bus_message_new_method_call(bus_, &m, kService, kPath, kInterface, "Notify");
        const std::string title = DropControls(n.title);
        const std::string body = EscapeBodyMarkup(DropControls(n.body));
        const std::string icon = n.smallIconFile.empty() ? "" : FileUri(n.smallIconFile);
        if (r >= 0) {
            r = sd_bus_message_append(m, "susss", appName_.c_str(), 0u, icon.c_str(), title.c_str(),
                                      body.c_str());
        }
        if (r >= 0) r = sd_bus_message_append_strv(m, nullptr);  // no actions
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0 && !n.largeIconFile.empty()) {
            const std::string image = FileUri(n.largeIconFile);
            r = sd_bus_message_append(m, "{sv}", "image-path", "s", image.c_str());
        }
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "urgency", "y", std::uint8_t{1});
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "desktop-entry", "s", "vornel-slots");
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_append(m, "i", -1);
        sd_bus_slot* slot = nullptr;
        if (r >= 0) r = sd_bus_call_async(bus_, &slot, m, &OnReply, this, kCallTimeoutUsec);
        sd_bus_message_unref(m);
        if (r < 0) {
            Report("cannot send a notification: " + ErrnoText(r));
            done(std::nullopt);
            return;
        }
        pending_.emplace(slot, std::move(done));
    }

    void Close(std::uint32_t trayId) override {
        if (!Connect()) return;
        // A floating call: nobody waits for its answer.
        sd_bus_call_method_async(bus_, nullptr, kService, kPath, kInterface, "CloseNotification",
                                 nullptr, nullptr, "u", trayId);
    }

    // Sends what is queued, as far as the connection takes it, and handles
    // the replies that have come.
    void Poll() override {
        if (!bus_) return;
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
    }

    void WaitIdle(std::chrono::milliseconds limit) override {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (bus_ && !pending_.empty() && std::chrono::steady_clock::now() < until) {
            Poll();
            if (pending_.empty()) break;
            sd_bus_wait(bus_, 50'000);
        }
    }

  private:
    static int OnReply(sd_bus_message* reply, void* self, sd_bus_error* /*error*/) {
        auto& poster = *static_cast<DbusNotificationPoster*>(self);
        sd_bus_slot* slot = sd_bus_get_current_slot(poster.bus_);
        auto it = poster.pending_.find(slot);
        if (it == poster.pending_.end()) return 0;
        Done done = std::move(it->second);
        poster.pending_.erase(it);
        sd_bus_slot_unref(slot);

        std::optional<std::uint32_t> id;
        if (sd_bus_message_is_method_error(reply, nullptr)) {
            const sd_bus_error* e = sd_bus_message_get_error(reply);
            poster.Report(std::string("the notification server refused a notification: ") +
                          (e && e->message ? e->message : (e && e->name ? e->name : "error")));
        } else {
            std::uint32_t value = 0;
            if (sd_bus_message_read(reply, "u", &value) >= 0) id = value;
        }
        done(id);
        return 0;
    }

    bool Connect() {
        if (bus_) return true;
        const int r = sd_bus_open_user(&bus_);
        if (r < 0) {
            bus_ = nullptr;
            Report("no session bus for desktop notifications: " + ErrnoText(r));
            return false;
        }
        return true;
    }

    // One line, the first time: a missing server is not worth a line a second.
    void Report(const std::string& line) {
        if (reported_) return;
        reported_ = true;
        platform_log::Error("notifications: " + line +
                            " (they stay scheduled and are tried again)");
    }

    std::string appName_;
    sd_bus* bus_ = nullptr;
    std::map<sd_bus_slot*, Done> pending_;
    bool reported_ = false;
};

}  // namespace

std::unique_ptr<NotificationPoster> MakeDbusNotificationPoster(std::string appName) {
    return std::make_unique<DbusNotificationPoster>(std::move(appName));
}

std::string EscapeBodyMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string DropControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') out += c;
    }
    return out;
}

std::string FileUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace vornel
