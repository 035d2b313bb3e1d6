#pragma once

// Small helpers of the platform glue: the system's notification settings page
// for this app.

#include <string>

namespace vornel {

class HostBridge;

class Utilities {
  public:
    // The class through which the bridge reaches the host activity.
    static constexpr const char* mainActivityClassName = "com.dorvik.vornel.GameActivity";

    // Opens the system's notification settings page for this app. A failure on
    // the way is written to the error log; it never reaches the button that
    // asked.
    static void OpenNotificationSettings();

    // The bridge to the host activity; set by the app. None: nothing opens.
    static inline HostBridge* bridge = nullptr;
};

}  // namespace vornel
