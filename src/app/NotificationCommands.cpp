/*
 * Sets up local notifications for the app and runs two commands on the stored schedule without the
 * game: one lists it, the other shows what is due. Both find the schedule file in the data
 * directory and take their clock from the options. Delivery asks the store whether anything is
 * due, then builds a poster and a center around that store and waits for the answers before
 * counting what was shown.
 */
#include "app/NotificationCommands.h"

#include "platform/store/DataDirLock.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "platform/resources/ResourceCatalog.h"
#include "platform/services/notifications/NotificationPoster.h"
#include "platform/settings/Settings.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

// How long the delivery command waits for the notification server's answers.
constexpr std::chrono::milliseconds kDeliveryWait{5000};

std::unique_ptr<WallClock> CommandClock(const CommandLine& options) {
    if (options.now) return std::make_unique<ShiftedWallClock>(UtcTicks{*options.now}, true);
    return std::make_unique<SystemWallClock>();
}

// The offset is asked for the instant being printed, not for now, so an entry beyond a
// daylight-saving change still shows the local time of that day. With an offset of two hours,
// 12:00 UTC reads 14:00.
std::string LocalText(const WallClock& clock, UtcTime utc) {
    return FormatLocalReading(
        std::chrono::local_seconds{utc.time_since_epoch() + clock.UtcOffset(utc)});
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The texts are UTF-8: U+0080 to U+009F come as C2 80 to C2 9F, and a
        // lone byte of 80 to 9F is the tail of another character.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // In the pairs C2 80 to C2 9F the second byte equals the code point, so C2 9B gives code
        // 0x9B, and the ++i keeps that byte from being handled again. C3 9B is no such pair, and
        // both its bytes are copied unchanged.
        const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
        // Tested before the printable range, which contains the backslash and would let it through
        // single, making a stored backslash and n look like an escaped line break.
        if (code == '\\') {
            out += "\\\\";
        } else if (!c1 && code >= 0x20 && code != 0x7F) {
            out += static_cast<char>(c);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\b') {
            out += "\\b";
        } else if (code == '\f') {
            out += "\\f";
        } else {
            // Codes here are below 0x20, 0x7F, or 0x80 to 0x9F, so two digits after the zeros
            // suffice: 0x1B splits into 1 and 11 and ends in 001b.
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        }
    }
    return out;
}

NotificationBackend ChooseNotificationBackend(const Settings& settings, bool desktopByDefault) {
    const std::string value = settings.GetOr("notifications", "backend", "");
    if (value.empty())
        return desktopByDefault ? NotificationBackend::Desktop : NotificationBackend::Quiet;
    if (value == "desktop") return NotificationBackend::Desktop;
    if (value == "quiet") return NotificationBackend::Quiet;
    throw std::runtime_error("setting notifications.backend: \"" + value +
                             "\" is neither desktop nor quiet");
}

std::unique_ptr<NotificationPoster> MakeNotificationPoster(NotificationBackend backend) {
    if (backend == NotificationBackend::Desktop)
        return MakeDbusNotificationPoster(kNotificationAppName);
    return std::make_unique<RecordingNotificationPoster>();
}

LocalNotificationCenter::IconFiles NotificationIconFiles(const ResourceCatalog& catalog) {
    // Holds the catalog by reference, so the catalog must outlive the returned function. An empty
    // string means no sprite or no file behind it; if the absolute path cannot be formed, the
    // sprite's own path is returned as it is.
    return [&catalog](std::string_view icon) -> std::string {
        const SpriteRef sprite = catalog.LoadSprite(icon);
        if (!sprite || sprite->file.empty()) return {};
        std::error_code ec;
        const fs::path file = fs::absolute(sprite->file, ec);
        return ec ? sprite->file : file.string();
    };
}

nlohmann::json ScheduleJson(const std::vector<ScheduledEntry>& entries, const WallClock& clock) {
    nlohmann::json out = nlohmann::json::array();
    for (const ScheduledEntry& e : entries) {
        out.push_back({{"id", e.id},
                       {"state", e.delivered ? "delivered" : "scheduled"},
                       {"channel", e.channel},
                       {"title", e.record.title},
                       {"text", e.record.text},
                       {"fire_utc", FormatUtcIso(e.fireUtc)},
                       {"fire_local", LocalText(clock, e.fireUtc)}});
    }
    return out;
}

int RunNotificationsCommand(const CommandLine& options) {
    const fs::path dataDir = ResolveDataDir(options.dataDir);
    const auto clock = CommandClock(options);
    std::vector<ScheduledEntry> entries;
    const fs::path file = dataDir / NotificationScheduleStore::kFileName;
    std::error_code ec;
    // Without a file the list stays empty, which prints as an empty array with --json and as one
    // sentence otherwise. A path that cannot be checked counts as missing, since this overload
    // reports through ec instead of throwing.
    if (fs::exists(file, ec)) entries = NotificationScheduleStore(file).All();
    if (options.json) {
        std::printf("%s\n", ScheduleJson(entries, *clock).dump(2).c_str());
        return 0;
    }
    if (entries.empty()) {
        std::printf("Nothing is scheduled (%s).\n", file.string().c_str());
        return 0;
    }
    std::printf("%-5s  %-9s  %-19s  %-20s  %s\n", "id", "state", "fires (local time)",
                "fires (UTC)", "title / text");
    for (const ScheduledEntry& e : entries) {
        std::printf("%-5d  %-9s  %-19s  %-20s  %s / %s\n", e.id,
                    e.delivered ? "delivered" : "scheduled", LocalText(*clock, e.fireUtc).c_str(),
                    FormatUtcIso(e.fireUtc).c_str(), EscapeControls(e.record.title).c_str(),
                    EscapeControls(e.record.text).c_str());
    }
    return 0;
}

int RunDeliverDueCommand(const CommandLine& options) {
    const fs::path dataDir = ResolveDataDir(options.dataDir);
    const fs::path file = dataDir / NotificationScheduleStore::kFileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) return 0;  // the game never ran here
    // A running game shows what is due itself, within a second.
    if (DataDirLock::HeldByAnother(dataDir)) return 0;
    const auto clock = CommandClock(options);
    NotificationScheduleStore store(file);
    // The common case, every few minutes from the timer: nothing to do.
    if (!store.AnyDue(clock->UtcNow())) return 0;

    // Settings, poster and catalog are loaded after the early returns, so a timer run with nothing
    // due does not pay for them.
    const Settings settings = LoadSettings(options);
    const auto poster =
        MakeNotificationPoster(ChooseNotificationBackend(settings, /*desktopByDefault=*/true));
    const ResourceCatalog catalog =
        ResourceCatalog::Load(options.assetsDir.value_or(ResourceCatalog::DefaultDirectory()));
    LocalNotificationCenter center(store, *poster, *clock, NotificationIconFiles(catalog),
                                   kNotificationAppName);
    center.DeliverDue();
    // Stands between DeliverDue and shown() because the count depends on the server's answers.
    poster->WaitIdle(kDeliveryWait);
    // What the server answered as shown: a refused or unanswered one stays
    // scheduled (the poster has said why) and is not counted.
    const int shown = center.shown();
    if (shown > 0) std::printf("%d notification(s) handed to the desktop\n", shown);
    return 0;
}

}  // namespace vornel
