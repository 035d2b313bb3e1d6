#pragma once

// The notification service's screens, drawn in the platform's overlay layer:
//
//   "Notification Permission"           scrim over the whole window
//   └ "Permission Panel"                centred in the safe area, as high as its texts
//     ├ "Title"  "Allow notifications?"
//     ├ "Body"
//     ├ "Don't Allow"  "Allow"          text buttons, bottom right
//
//   "Notification Settings"             a full-window page
//   ├ "App Bar" with "Title" and "Close"
//   ├ "App Row"        icon and app name
//   ├ "Switch Row"     "Allow notifications" and "Notifications Switch" (On / Off)
//   ├ "Channel Row"    the channel's name, description and importance
//   ├ "Scheduled Title"
//   └ "Scheduled"      the list: one row "Entry <id>" per entry, its local
//                      fire time (and "shown") beside its title, all rows
//                      at one size; a long title wraps, past three lines it
//                      ends with "…". It scrolls when it does not fit: the
//                      wheel, a drag, or the pad's focus moving row by row.

#include <functional>

#include "platform/engine/Math.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {

class Engine;
class Node;
class TextMetrics;

class OverlayNotificationScreens final : public NotificationScreens {
  public:
    // Each row of the list, in design units: the title's font size and the
    // fire time's.
    static constexpr int kRowFontSize = 22;
    static constexpr int kTimeFontSize = 20;

    // `area` gives the window and its safe area in design units when a screen
    // opens; `metrics` measures the texts it lays out.
    OverlayNotificationScreens(Engine& engine, Node& overlay, const WallClock& clock,
                               system_ui::ScreenAreaSource area, TextMetrics& metrics);

    void ShowPermissionPrompt(std::function<void(bool allow)> answer) override;
    void ShowSettingsPage(std::function<NotificationSettingsView()> view,
                          std::function<void(bool on)> toggle) override;

  private:
    void BuildSettingsPage(Node& overlay, const std::function<NotificationSettingsView()>& view,
                           const std::function<void(bool on)>& toggle);

    Engine& engine_;
    Node& overlay_;
    const WallClock& clock_;
    system_ui::ScreenAreaSource area_;
    TextMetrics& metrics_;
};

}  // namespace vornel
