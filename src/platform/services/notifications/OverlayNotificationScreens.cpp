/*
 * Draws two screens on the overlay node: a question whether notifications are allowed, and a
 * settings page with a switch, a channel and the list of entries. Neither holds notification state
 * itself: the question hands its answer to a callback, the page reads a snapshot through one
 * callback and reports a flipped switch through another. After a flip the page is destroyed and
 * built again, which is how the new state gets on screen. Positions are centres with y growing
 * upwards, so a row's height must be known before it can be placed.
 */
#include "platform/services/notifications/OverlayNotificationScreens.h"

#include <algorithm>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TextMetrics.h"
#include "platform/input/ScrollView.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {
namespace {

using namespace system_ui;

// The enum has gaps: a value without an enumerator, such as 1, leaves the switch and reads
// "Default".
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
    // The offset is asked for the entry's own instant, not for now, so a time beyond a clock
    // change shows the reading that will hold then.
    const auto local = std::chrono::local_seconds{utc.time_since_epoch() + clock.UtcOffset(utc)};
    std::string text = FormatLocalReading(local);  // 2026-12-24T14:00:00
    // Years are kept to 1 to 9999, so the date fills ten characters and index 10 is the T; the
    // first 16 characters then drop ":00", the seconds.
    text[10] = ' ';
    return text.substr(0, 16);
}

}  // namespace

// The area is kept as a source and asked again for each screen built, so a rebuilt page can follow
// a changed window.
OverlayNotificationScreens::OverlayNotificationScreens(Engine& engine, Node& overlay,
                                                       const WallClock& clock,
                                                       system_ui::ScreenAreaSource area,
                                                       TextMetrics& metrics)
    : engine_(engine),
      overlay_(overlay),
      clock_(clock),
      area_(std::move(area)),
      metrics_(metrics) {}

void OverlayNotificationScreens::ShowPermissionPrompt(std::function<void(bool allow)> answer) {
    const ScreenArea area = area_();
    Node& screen = OpenScreen(overlay_, "Notification Permission", area.window);
    // At most 520 wide, with 20 left free on each side: a safe width of 400 gives a panel of 360.
    const float width = std::min(520.0f, area.safe.size.x - 40.0f);
    Node& panel = AddBox(screen, "Permission Panel", {width, 0.0f}, area.safe.centre, kSurface);
    Column column(panel, metrics_, width - 60.0f, 0.0f, 30.0f);
    column.Text("Title", "Allow notifications?", 34, kText);
    column.Gap(12.0f);
    column.Text("Body",
                "Vornel Slots would like to send you notifications: holiday greetings, come-back "
                "reminders and free credits that are ready.",
                24, kSecondaryText);
    column.Gap(24.0f);

    // Both buttons answer, then the question goes; the answer may open more.
    auto reply = [this, &screen, answer = std::move(answer), life = screen.lifetime()](bool allow) {
        // A press that comes after the screen is gone must not answer again or touch the node.
        // Without a callback the question just closes.
        if (life.expired()) return;
        if (answer) answer(allow);
        engine_.DestroyNow(screen);
    };
    const Vec2 buttonSize{170.0f, 64.0f};
    // The buttons are added to the panel directly, so the column has to set aside their height;
    // both are centred on the y it returns.
    const float y = column.Block(buttonSize.y);
    // Worked from the right edge: at width 520, Allow is centred at 155 and Don't Allow at -31,
    // which leaves 16 between them.
    const float right = width * 0.5f - 20.0f - buttonSize.x * 0.5f;
    AddButton(panel, "Don't Allow", "Don't Allow", buttonSize, {right - buttonSize.x - 16.0f, y},
              kSurface, kAccent, [reply] { reply(false); });
    AddButton(panel, "Allow", "Allow", buttonSize, {right, y}, kAccentSoft, kAccent,
              [reply] { reply(true); });
    column.Finish(16.0f);
}

void OverlayNotificationScreens::ShowSettingsPage(std::function<NotificationSettingsView()> view,
                                                  std::function<void(bool on)> toggle) {
    BuildSettingsPage(overlay_, view, toggle);
}

// The references only need to last for this call, since the switch's handler keeps its own copies
// of both callbacks for the next build.
void OverlayNotificationScreens::BuildSettingsPage(
    Node& overlay, const std::function<NotificationSettingsView()>& view,
    const std::function<void(bool on)>& toggle) {
    // Read once per build: the page shows this snapshot until it is built again. Without a
    // callback it shows the defaults.
    const NotificationSettingsView v = view ? view() : NotificationSettingsView{};
    const Page page =
        OpenPage(overlay, metrics_, area_(), "Notification Settings", "Notification Settings",
                 kSurface, [this](Node& shown) { engine_.DestroyNow(shown); });
    Node& root = page.node;
    const float inner = page.width - 56.0f;
    float y = page.top;
    // Rows go one under the other, each as high as it came out.
    const auto place = [&](Node& row) {
        // y is the top edge of the next row. With y at 300, a row 90 high is centred at 255 and y
        // moves to 210.
        row.localPosition = {page.x, y - row.size.y * 0.5f, 0.0f};
        y -= row.size.y;
    };
    const auto divider = [&] {
        AddBox(root, "Divider", {page.width, 2.0f}, {page.x, y - 1.0f}, kDivider);
        y -= 2.0f;
    };

    Node& app = AddBox(root, "App Row", {page.width, 0.0f}, {}, kSurface);
    Column appText(app, metrics_, inner, 0.0f, 16.0f);
    appText.Text("App Name", v.appName, 32, kText);
    appText.Text("Package", "Notifications from this game", 22, kSecondaryText);
    // Finish has to come before place: the box starts with height 0, and place reads the height to
    // move y.
    appText.Finish(16.0f);
    place(app);
    divider();

    Node& switchRow = AddBox(root, "Switch Row", {page.width, 90.0f}, {}, kSurface);
    // The shift of -70 keeps the narrowed label at the left edge: with inner at 600 it spans -300
    // to 160, and the button 190 to 300.
    AddLine(switchRow, metrics_, "Label", "Allow notifications", 28, kText, inner - 140.0f,
            TextAnchor::MiddleLeft, {-70.0f, 0.0f});
    const bool on = v.enabled;
    // A press flips the setting and draws the page again with the new state.
    AddButton(switchRow, "Notifications Switch", on ? "On" : "Off", {110.0f, 52.0f},
              {inner * 0.5f - 55.0f, 0.0f}, on ? kAccent : kOff, kWhite,
              [this, &overlay, &root, view, toggle, on, life = root.lifetime()] {
                  // The toggle runs before the rebuild, because the rebuild calls view again and
                  // must find the changed setting.
                  if (life.expired()) return;
                  if (toggle) toggle(!on);
                  engine_.DestroyNow(root);
                  BuildSettingsPage(overlay, view, toggle);
              });
    place(switchRow);
    divider();

    Node& channels = AddBox(root, "Channel Row", {page.width, 0.0f}, {}, kSurface);
    Column channelText(channels, metrics_, inner, 0.0f, 14.0f);
    for (const NotificationChannel& c : v.channels) {
        channelText.Text("Channel Name", c.name, 28, kText);
        channelText.Text("Channel Description", c.description, 22, kSecondaryText);
        channelText.Gap(2.0f);
        channelText.Text("Channel Importance",
                         std::string("Importance: ") + ImportanceName(c.importance) +
                             (v.enabled ? "" : "  (notifications are off)"),
                         20, kSecondaryText);
        break;  // one channel is all this game has
    }
    channelText.Finish(14.0f);
    place(channels);
    divider();

    y -= 14.0f;
    place(AddLine(root, metrics_, "Scheduled Title",
                  "Scheduled (" + std::to_string(v.entries.size()) + ")", 26, kAccent, inner,
                  TextAnchor::MiddleLeft, {}));
    y -= 4.0f;

    // The list takes the rest of the page, down to the safe area's bottom.
    const float viewHeight = std::max(80.0f, y - (page.bottom + 12.0f));
    Node& list = AddBox(root, "Scheduled", {page.width, viewHeight}, {}, kSurface);
    list.mask.emplace();
    place(list);
    Node& entries = AddBox(list, "Entries", {page.width, 0.0f}, {}, kSurface);

    // Every row at one size: the fire time in a column of its own, the title
    // beside it wrapped to its width.
    constexpr float kPad = 8.0f;
    // The sample has the shape LocalMinute returns, so one width serves every row; 6 is slack.
    const float timeWidth = Measure(metrics_, "2026-12-24 16:00", kTimeFontSize, 0.0f).x + 6.0f;
    // With inner at 600 and timeWidth at 184, titles start at -100 and are 400 wide, ending at the
    // right edge of inner.
    const float titleLeft = -inner * 0.5f + timeWidth + 16.0f;
    const float titleWidth = inner * 0.5f - titleLeft;
    float height = 0.0f;
    for (const ScheduledEntry& e : v.entries) {
        const std::string time = LocalMinute(clock_, e.fireUtc) + (e.delivered ? "\nshown" : "");
        // Shortened before it is measured, so the row's height fits the text really drawn.
        const std::string title = Ellipsize(metrics_, e.record.title, kRowFontSize, titleWidth, 3);
        const float timeHeight = Measure(metrics_, time, kTimeFontSize, 0.0f).y + 4.0f;
        const float titleHeight = Measure(metrics_, title, kRowFontSize, titleWidth).y + 4.0f;
        const float rowHeight = std::max(timeHeight, titleHeight) + 2.0f * kPad;
        // Rows hang down from 0 for now, as the total height is known only after the loop: heights
        // 60 and 40 give centres -30 and -80.
        Node& row = AddBox(entries, "Entry " + std::to_string(e.id), {page.width, rowHeight},
                           {0.0f, -(height + rowHeight * 0.5f)}, kSurface);
        // Nothing to do on a press: a row is there for the pad's focus to
        // walk the list by.
        row.button.emplace();
        // Both texts hang from this line by half their own height, so their tops align however
        // many lines each has.
        const float top = rowHeight * 0.5f - kPad;
        AddText(row, "Time", time, kTimeFontSize, kSecondaryText, {timeWidth, timeHeight},
                TextAnchor::UpperLeft, {-inner * 0.5f + timeWidth * 0.5f, top - timeHeight * 0.5f});
        AddText(row, "Title", title, kRowFontSize, e.delivered ? kSecondaryText : kText,
                {titleWidth, titleHeight}, TextAnchor::UpperLeft,
                {titleLeft + titleWidth * 0.5f, top - titleHeight * 0.5f});
        AddBox(row, "Divider", {inner, 2.0f}, {0.0f, -rowHeight * 0.5f + 1.0f}, kDivider);
        height += rowHeight;
    }
    if (v.entries.empty()) {
        const float lineHeight = Measure(metrics_, "Nothing scheduled", 22, 0.0f).y + 4.0f;
        AddText(entries, "Empty", "Nothing scheduled", 22, kSecondaryText, {inner, lineHeight},
                TextAnchor::MiddleLeft, {0.0f, -(kPad + lineHeight * 0.5f)});
        height = lineHeight + 2.0f * kPad;
    }
    // Laid out from the top: the content's top is half its height up.
    for (const auto& child : entries.children()) child->localPosition.y += height * 0.5f;
    // The height is passed along because the entries box itself was made with height 0.
    ScrollView& scroll = list.AddBehaviour<ScrollView>(entries, height);
    Node& thumb = AddBox(list, "Scroll Thumb", {5.0f, 24.0f}, {}, kOff);
    thumb.image->catchesInput = false;
    scroll.SetThumb(thumb);
}

}  // namespace vornel
