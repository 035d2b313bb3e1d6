#include "platform/services/notifications/OverlayNotificationScreens.h"

#include <algorithm>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {
namespace {

using namespace system_ui;

const char* ImportanceName(NotificationImportance importance) {
    switch (importance) {
        case NotificationImportance::None:
            return "None";
        case NotificationImportance::Low:
            return "Low";
        case NotificationImportance::Default:
            return "Default";
        case NotificationImportance::High:
            return "High";
    }
    return "Default";
}

// "2026-12-24 14:00" in the zone of `clock`.
std::string LocalMinute(const WallClock& clock, UtcTime utc) {
    const auto local = std::chrono::local_seconds{utc.time_since_epoch() + clock.UtcOffset(utc)};
    std::string text = FormatLocalReading(local);  // 2026-12-24T14:00:00
    text[10] = ' ';
    return text.substr(0, 16);
}

}  // namespace

OverlayNotificationScreens::OverlayNotificationScreens(Engine& engine, Node& overlay,
                                                       const WallClock& clock,
                                                       std::function<Vec2()> windowSize)
    : engine_(engine), overlay_(overlay), clock_(clock), windowSize_(std::move(windowSize)) {}

void OverlayNotificationScreens::ShowPermissionPrompt(std::function<void(bool allow)> answer) {
    const Vec2 window = windowSize_();
    Node& screen = OpenScreen(overlay_, "Notification Permission", window);
    const Vec2 panelSize{std::min(520.0f, window.x - 40.0f), 290.0f};
    Node& panel = AddBox(screen, "Permission Panel", panelSize, {0.0f, 0.0f}, kSurface);
    const float left = -panelSize.x * 0.5f + 30.0f;
    const float textWidth = panelSize.x - 60.0f;
    AddText(panel, "Title", "Allow notifications?", 34, kText, {textWidth, 50.0f},
            TextAnchor::MiddleLeft, {left + textWidth * 0.5f, 100.0f});
    AddText(panel, "Body",
            "Vornel Slots would like to send you notifications: holiday greetings, come-back "
            "reminders and free credits that are ready.",
            24, kSecondaryText, {textWidth, 110.0f}, TextAnchor::UpperLeft,
            {left + textWidth * 0.5f, 10.0f});

    // Both buttons answer, then the question goes; the answer may open more.
    auto reply = [this, &screen, answer = std::move(answer), life = screen.lifetime()](bool allow) {
        if (life.expired()) return;
        if (answer) answer(allow);
        engine_.DestroyNow(screen);
    };
    const Vec2 buttonSize{170.0f, 64.0f};
    const float y = -panelSize.y * 0.5f + 48.0f;
    const float right = panelSize.x * 0.5f - 20.0f - buttonSize.x * 0.5f;
    AddButton(panel, "Don't Allow", "Don't Allow", buttonSize, {right - buttonSize.x - 16.0f, y},
              kSurface, kAccent, [reply] { reply(false); });
    AddButton(panel, "Allow", "Allow", buttonSize, {right, y}, kAccentSoft, kAccent,
              [reply] { reply(true); });
}

void OverlayNotificationScreens::ShowSettingsPage(std::function<NotificationSettingsView()> view,
                                                  std::function<void(bool on)> toggle) {
    Node& page = OpenScreen(overlay_, "Notification Settings", windowSize_(), kSurface);
    BuildSettingsPage(page, view, toggle);
}

void OverlayNotificationScreens::BuildSettingsPage(
    Node& page, const std::function<NotificationSettingsView()>& view,
    const std::function<void(bool on)>& toggle) {
    const NotificationSettingsView v = view ? view() : NotificationSettingsView{};
    const Vec2 window = page.size;
    const float top = window.y * 0.5f;
    const float width = std::min(window.x, 640.0f);
    const float left = -width * 0.5f + 28.0f;
    const float inner = width - 56.0f;
    auto row = [&](float y) { return Vec2{left + inner * 0.5f, y}; };

    Node& bar = AddBox(page, "App Bar", {window.x, 110.0f}, {0.0f, top - 55.0f}, kAccent);
    AddText(bar, "Title", "Notification Settings", 36, kWhite, {inner - 150.0f, 60.0f},
            TextAnchor::MiddleLeft, {-window.x * 0.5f + 28.0f + (inner - 150.0f) * 0.5f, 0.0f});
    AddButton(bar, "Close", "Close", {130.0f, 64.0f}, {width * 0.5f - 28.0f - 65.0f, 0.0f}, kAccent,
              kWhite, [this, &page, life = page.lifetime()] {
                  if (!life.expired()) engine_.DestroyNow(page);
              });

    float y = top - 110.0f - 60.0f;
    Node& app = AddBox(page, "App Row", {width, 100.0f}, {0.0f, y}, kSurface);
    AddText(app, "App Name", v.appName, 32, kText, {inner, 50.0f}, TextAnchor::MiddleLeft,
            {0.0f, 10.0f});
    AddText(app, "Package", "Notifications from this game", 22, kSecondaryText, {inner, 36.0f},
            TextAnchor::MiddleLeft, {0.0f, -28.0f});
    AddBox(page, "Divider", {width, 2.0f}, {0.0f, y - 52.0f}, kDivider);

    y -= 100.0f;
    Node& switchRow = AddBox(page, "Switch Row", {width, 90.0f}, {0.0f, y}, kSurface);
    AddText(switchRow, "Label", "Allow notifications", 28, kText, {inner - 140.0f, 50.0f},
            TextAnchor::MiddleLeft, {-70.0f, 0.0f});
    const bool on = v.enabled;
    // A press flips the setting and draws the page again with the new state.
    AddButton(switchRow, "Notifications Switch", on ? "On" : "Off", {110.0f, 52.0f},
                         {inner * 0.5f - 55.0f, 0.0f}, on ? kAccent : kOff, kWhite,
                         [this, &page, view, toggle, on, life = page.lifetime()] {
                             if (life.expired()) return;
                             if (toggle) toggle(!on);
                             const Vec2 size = page.size;
                             Node& overlay = *page.parent();
                             engine_.DestroyNow(page);
                             Node& fresh =
                                 OpenScreen(overlay, "Notification Settings", size, kSurface);
                             BuildSettingsPage(fresh, view, toggle);
                         });
    AddBox(page, "Divider", {width, 2.0f}, {0.0f, y - 46.0f}, kDivider);

    y -= 110.0f;
    Node& channels = AddBox(page, "Channel Row", {width, 120.0f}, {0.0f, y}, kSurface);
    for (const NotificationChannel& c : v.channels) {
        AddText(channels, "Channel Name", c.name, 28, kText, {inner, 40.0f}, TextAnchor::MiddleLeft,
                {0.0f, 34.0f});
        AddText(channels, "Channel Description", c.description, 22, kSecondaryText, {inner, 32.0f},
                TextAnchor::MiddleLeft, {0.0f, 0.0f});
        AddText(channels, "Channel Importance",
                std::string("Importance: ") + ImportanceName(c.importance) +
                    (v.enabled ? "" : "  (notifications are off)"),
                20, kSecondaryText, {inner, 30.0f}, TextAnchor::MiddleLeft, {0.0f, -32.0f});
        break;  // one channel is all this game has
    }
    AddBox(page, "Divider", {width, 2.0f}, {0.0f, y - 62.0f}, kDivider);

    y -= 100.0f;
    AddText(page, "Scheduled Title", "Scheduled (" + std::to_string(v.entries.size()) + ")", 26,
            kAccent, {inner, 40.0f}, TextAnchor::MiddleLeft, row(y));
    y -= 36.0f;
    // The rest of the page, shared by the entries; the text shrinks to fit.
    const float bottom = -window.y * 0.5f + 20.0f;
    const float lineHeight =
        v.entries.empty() ? 30.0f : std::min(32.0f, (y - bottom) / float(v.entries.size()));
    Node& list = AddBox(page, "Scheduled", {width, y - bottom + lineHeight},
                        {0.0f, (y + bottom) * 0.5f}, kSurface);
    const float listTop = list.size.y * 0.5f - lineHeight * 0.5f;
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
        const ScheduledEntry& e = v.entries[i];
        const std::string line =
            LocalMinute(clock_, e.fireUtc) + (e.delivered ? "  shown  " : "  ") + e.record.title;
        AddText(list, "Entry " + std::to_string(e.id), line, 20,
                e.delivered ? kSecondaryText : kText, {inner, lineHeight}, TextAnchor::MiddleLeft,
                {0.0f, listTop - lineHeight * float(i)});
    }
    if (v.entries.empty()) {
        AddText(list, "Empty", "Nothing scheduled", 22, kSecondaryText, {inner, lineHeight},
                TextAnchor::MiddleLeft, {0.0f, listTop});
    }
}

}  // namespace vornel
