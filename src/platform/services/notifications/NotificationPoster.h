#pragma once

// Where a due notification is shown: the desktop's notification server over
// the session D-Bus, or nowhere (quiet runs write down what they would show).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornel {

struct DesktopNotification {
    // Both shown as written, less the C0 control characters other than a line
    // break, which go on the way; the body's markup characters are escaped.
    std::string title;
    std::string body;
    std::string smallIconFile;  // absolute paths of the PNGs; empty: none
    std::string largeIconFile;
};

class NotificationPoster {
  public:
    // The desktop's id of the shown notification, or none when it failed.
    using Done = std::function<void(std::optional<std::uint32_t> trayId)>;

    virtual ~NotificationPoster() = default;
    // Hands the notification on. `done` runs at most once, on the caller's
    // thread: at once or from a later Poll; a poster that goes first drops it
    // uncalled (the entry stays scheduled and is tried again later).
    virtual void Post(const DesktopNotification& notification, Done done) = 0;
    // Takes a shown notification away from the tray; best effort.
    virtual void Close(std::uint32_t trayId) = 0;
    // Sends what was handed on and handles the replies that have arrived;
    // never blocks.
    virtual void Poll() {}
    // Waits up to `limit` for every posted notification's answer.
    virtual void WaitIdle(std::chrono::milliseconds limit) { (void)limit; }
};

// Shows nothing; keeps what it was asked to show.
class RecordingNotificationPoster final : public NotificationPoster {
  public:
    void Post(const DesktopNotification& notification, Done done) override {
        posted.push_back(notification);
        done(static_cast<std::uint32_t>(posted.size()));
    }
    void Close(std::uint32_t trayId) override { closed.push_back(trayId); }
    std::vector<DesktopNotification> posted;
    std::vector<std::uint32_t> closed;
};

// org.freedesktop.Notifications on the session bus, with `appName`. Connects
// on the first post; without a session bus or a server every post fails (and
// the first failure is reported on the error log), so the entry stays scheduled.
std::unique_ptr<NotificationPoster> MakeDbusNotificationPoster(std::string appName);

// "a < b & c" -> "a &lt; b &amp; c": the body may be read as markup.
std::string EscapeBodyMarkup(std::string_view text);
// The text without its C0 control characters (U+0000 to U+001F) other than
// the line break: an escape sequence or a carriage return means nothing to a
// notification server, and some pass them on to a terminal or a log.
std::string DropControls(std::string_view text);
// "file:///a%20b.png" for "/a b.png".
std::string FileUri(std::string_view absolutePath);

}  // namespace vornel
