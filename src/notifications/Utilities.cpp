/*
 * Starts Android's notification settings page through the host activity; a missing bridge or a
 * thrown exception ends in a log line instead.
 */
#include "notifications/Utilities.h"

#include <exception>

#include "platform/log/PlatformLog.h"
#include "platform/services/HostBridge.h"

namespace vornel {

void Utilities::OpenNotificationSettings() {
    if (bridge == nullptr) {
        platform_log::Error("notification settings: no host activity to open them from");
        return;
    }
    try {
        HostActivity& activity = bridge->CurrentActivity(mainActivityClassName);
        Intent intent;
        const std::string packageName = activity.getPackageName();
        intent.setAction("android.settings.APP_NOTIFICATION_SETTINGS");
        // Opens the page in a task apart from the game's own.
        intent.setFlags(Intent::FLAG_ACTIVITY_NEW_TASK);
        // Tells the settings page which app to show; the name comes from the running activity.
        intent.putExtra("android.provider.extra.APP_PACKAGE", packageName);
        activity.startActivity(intent);
    } catch (const std::exception& e) {
        // The page is a convenience: the game goes on without it.
        platform_log::Error(std::string("notification settings cannot be opened: ") + e.what());
    }
}

}  // namespace vornel
