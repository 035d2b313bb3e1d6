#pragma once

// The local-notification service as the app sets it up, and the two commands
// that use it without starting the game:
//   vornel-slots --notifications [--json]        the schedule
//   vornel-slots --deliver-due-notifications     shows what is due, then exits

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/notifications/LocalNotificationCenter.h"

namespace vornel {

struct CommandLine;
class NotificationPoster;
class ResourceCatalog;
class Settings;

inline constexpr const char* kNotificationAppName = "Vornel Slots";

enum class NotificationBackend { Desktop, Quiet };

// [notifications] backend = desktop | quiet; empty: desktop for a window and the
// delivery command, quiet for headless runs. Throws naming the key for any
// other value.
NotificationBackend ChooseNotificationBackend(const Settings& settings, bool desktopByDefault);
std::unique_ptr<NotificationPoster> MakeNotificationPoster(NotificationBackend backend);
// Icon resources ("icon_0") to the absolute paths of their PNGs.
LocalNotificationCenter::IconFiles NotificationIconFiles(const ResourceCatalog& catalog);

// [{"id", "state", "channel", "title", "text", "fire_utc", "fire_local"}, ...],
// soonest first; fire_local in the zone of `clock`.
nlohmann::json ScheduleJson(const std::vector<ScheduledEntry>& entries, const WallClock& clock);
// A stored text as the listing prints it: control characters (C0, DEL, C1)
// and the backslash written as JSON writes them ("\u001b", "\n", "\\"), so
// no text can move the cursor, retitle the terminal or start a line of its own.
std::string EscapeControls(std::string_view text);

// The exit codes of the two commands.
int RunNotificationsCommand(const CommandLine& options);
int RunDeliverDueCommand(const CommandLine& options);

}  // namespace vornel
