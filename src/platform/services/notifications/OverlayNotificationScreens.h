#pragma once

// The notification service's screens, drawn in the platform's overlay layer:
//
//   "Notification Permission"           scrim over the whole window
//   └ "Permission Panel"                520 x 290, centred
//     ├ "Title"  "Allow notifications?"
//     ├ "Body"
//     ├ "Don't Allow"  "Allow"          text buttons, bottom right
//
//   "Notification Settings"             a full-window page
//   ├ "App Bar" with "Title" and "Close"
//   ├ "App Row"        icon and app name
//   ├ "Switch Row"     "Allow notifications" and "Notifications Switch" (On / Off)
//   ├ "Channel Row"    the channel's name, description and importance
//   └ "Scheduled"      one line per entry: local fire time, state, title

#include <functional>

#include "platform/engine/Math.h"
#include "platform/services/notifications/LocalNotificationCenter.h"

namespace vornel {

class Engine;
class Node;

class OverlayNotificationScreens final : public NotificationScreens {
  public:
    // `windowSize` gives the window's size in design units when a screen opens.
    OverlayNotificationScreens(Engine& engine, Node& overlay, const WallClock& clock,
                               std::function<Vec2()> windowSize);

    void ShowPermissionPrompt(std::function<void(bool allow)> answer) override;
    void ShowSettingsPage(std::function<NotificationSettingsView()> view,
                          std::function<void(bool on)> toggle) override;

  private:
    void BuildSettingsPage(Node& page, const std::function<NotificationSettingsView()>& view,
                           const std::function<void(bool on)>& toggle);

    Engine& engine_;
    Node& overlay_;
    const WallClock& clock_;
    std::function<Vec2()> windowSize_;
};

}  // namespace vornel
