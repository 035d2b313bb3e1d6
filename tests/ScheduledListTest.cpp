// The notification settings page's list of what is scheduled: every row at
// one readable size, a title too long for three lines cut with "…", and a
// list longer than the page that scrolls by the wheel, by a drag and by the
// pad's focus walking its rows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/GamepadControls.h"
#include "app/GamepadFocus.h"
#include "app/ScriptedPresses.h"
#include "app/StateDump.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/input/PadEvent.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScrollView.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "support/QuietGame.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

using nlohmann::json;

// Runs a whole game in a scratch directory and looks at the notification page through its nodes. A
// test calls Open() before it uses Rows(), InView(), list or view, since both pointers are null
// until then. They point into the app's node tree and own nothing.
class ScheduledList : public testing::ScratchDirTest {
  protected:
    ScheduledList() : ScratchDirTest("vornel-notification-page-") {
        app = std::make_unique<GameApp>(testing::QuietGame(dir, 5));  // 540 x 960
        app->RunFrames(2);
    }
    // Destroys the app before the base class, which holds the directory the app was given.
    ~ScheduledList() override { app.reset(); }

    // The page is found by its node name after one frame. A notification that should be in the
    // list has to be sent before this call, as the long one below is.
    void Open() {
        app->notifications().OpenSettingsPage();
        app->RunFrames(1);
        list = FindTopmostNamed(app->engine().root(), "Scheduled");
        ASSERT_NE(list, nullptr);
        view = list->GetBehaviour<ScrollView>();
        ASSERT_NE(view, nullptr);
    }
    // The rows in order, top to bottom.
    std::vector<Node*> Rows() const {
        std::vector<Node*> rows;
        for (const auto& row : list->FindChild("Entries")->children()) rows.push_back(row.get());
        return rows;
    }
    // Wholly in the list's view.
    bool InView(const Node& row) const {
        // Y grows upwards, so a row is inside when its top is no higher and its bottom no lower
        // than the list's. The 0.01 absorbs float rounding for a row that sits exactly on an edge.
        const WorldRect r = WorldRectOf(row);
        const WorldRect v = WorldRectOf(*list);
        return r.top() <= v.top() + 0.01f && r.bottom() >= v.bottom() - 0.01f;
    }
    // One step of the pad and one frame, after which the focus and the scroll offset can be read.
    void Pad(PadDirection direction) {
        PadEvent move;
        move.kind = PadEvent::Kind::Move;
        move.direction = direction;
        app->PadInput(move);
        app->RunFrames(1);
    }
    // Gives an empty name when nothing has the focus, so a comparison fails with a readable
    // message instead of following a null pointer.
    std::string Focused() {
        GamepadFocus* focus = app->gamepad().focus();
        Node* button = focus != nullptr ? focus->focused() : nullptr;
        return button != nullptr ? button->name() : "";
    }

    std::unique_ptr<GameApp> app;
    Node* list = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(ScheduledList, EveryRowAtOneReadableSizeAndALongTitleCutAfterThreeLines) {
    std::string endless;
    // 40 times 39 characters, 1560 in all, far more than three lines can take.
    for (int i = 0; i < 40; ++i) endless += "Free credits and a big win are waiting ";
    app->game().SendNotification(777, 600, endless, "Play Vornel Slots!");
    Open();

    const json dump = StateDump(*app);
    std::vector<int> sizes;
    const json* cut = nullptr;
    for (const json& n : dump["nodes"]) {
        const std::string path = n["path"];
        // Other nodes of the dump may be called Title too, so the path has to lead through the
        // list's entries as well.
        if (path.find("Notification Settings/Scheduled/Entries/Entry ") == std::string::npos ||
            n["name"] != "Title") {
            continue;
        }
        sizes.push_back(n["font_px"].get<int>());
        // Points into dump, which therefore must stay alive and unchanged while cut is used.
        if (path.find("/Entry 777/") != std::string::npos) cut = &n;
    }
    ASSERT_GE(sizes.size(), 16u) << "the schedule and the long one";
    for (const int px : sizes) EXPECT_EQ(px, sizes.front()) << "one size for every row";
    EXPECT_GE(sizes.front(), 17) << "22 units at 540 x 960, not shrunk";

    ASSERT_NE(cut, nullptr);
    const std::string shown = (*cut)["text"];
    // The ellipsis is three bytes in UTF-8. With at least four bytes there is some text in front
    // of it, and size() - 3 below cannot wrap around.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;
    // rfind from position 0 matches only at the very start, so this asks whether the shown text
    // without its ellipsis is a prefix of the full title.
    EXPECT_EQ(endless.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "its start, cut";
    // Three lines: three times the lines of one row's one-line title, at most.
    const int lines = (*cut)["text_rect"][3].get<int>();
    int oneLine = 0;
    for (const json& n : dump["nodes"]) {
        if (n["path"].get<std::string>().find("/Entry 1001/Title") != std::string::npos) {
            oneLine = n["text_rect"][3].get<int>();
        }
    }
    ASSERT_GT(oneLine, 0);
    // With a one-line height of 20 the cut title must measure 41 to 63: more than two lines, so
    // the space is used, and no more than three, with 3 pixels left for rounding.
    EXPECT_GT(lines, 2 * oneLine);
    EXPECT_LE(lines, 3 * oneLine + 3);
}

TEST_F(ScheduledList, TheListScrollsByTheWheel) {
    Open();
    ASSERT_GT(view->maxOffset(), 0.0f) << "fifteen entries do not fit at 540 x 960";
    // One point serves for the whole test, because scrolling moves the rows and not the list's own
    // rectangle.
    const Vec2 over = WorldRectOf(*list).centre;
    app->input().Wheel(over, -1.0f);
    EXPECT_FLOAT_EQ(view->offset(), ScrollView::kWheelStep) << "a notch down";
    app->input().Wheel(over, 0.5f);
    EXPECT_FLOAT_EQ(view->offset(), ScrollView::kWheelStep * 0.5f) << "half a notch back";
    // Far more notches than the list is long, so the offset has to be held at its end; the
    // opposite turn below has to stop at 0.
    app->input().Wheel(over, -100.0f);
    EXPECT_FLOAT_EQ(view->offset(), view->maxOffset()) << "no further than its end";
    EXPECT_TRUE(InView(*Rows().back()));
    app->input().Wheel(over, 100.0f);
    EXPECT_FLOAT_EQ(view->offset(), 0.0f);
    // Over the page but not the list: nothing moves.
    const Node* bar = FindTopmostNamed(app->engine().root(), "App Bar");
    app->input().Wheel(WorldRectOf(*bar).centre, -1.0f);
    EXPECT_FLOAT_EQ(view->offset(), 0.0f);
}

TEST_F(ScheduledList, TheListScrollsByADragThatClicksNothing) {
    Open();
    Node& row = *Rows()[3];  // still in sight when the list has moved
    int clicks = 0;
    // Counts clicks on this row through its own button, to tell a tap from a drag that began on
    // the same spot.
    row.button->clickListeners.push_back([&] { ++clicks; });
    PointerInput& input = app->input();
    const Vec2 at = WorldRectOf(row).centre;

    // A tap is a click, and scrolls nothing.
    input.PointerDown(at);
    input.PointerUp(at);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(view->offset(), 0.0f);

    // Up by 100: the list follows the pointer, the row is let go.
    input.PointerDown(at);
    EXPECT_TRUE(row.button->pressed);
    // Half the slop is too little to count as a drag, so the list must not move yet.
    input.PointerMove({at.x, at.y + PointerInput::kDragSlop * 0.5f});
    EXPECT_FLOAT_EQ(view->offset(), 0.0f) << "within the slop it is still a press";
    input.PointerMove({at.x, at.y + 100.0f});
    // The offset is the pointer's whole way from where it was pressed, slop included. Moving back
    // to 40 therefore gives 40, not a sum of the moves.
    EXPECT_FLOAT_EQ(view->offset(), 100.0f);
    EXPECT_FALSE(row.button->pressed);
    input.PointerMove({at.x, at.y + 40.0f});
    EXPECT_FLOAT_EQ(view->offset(), 40.0f) << "and back";
    input.PointerUp({at.x, at.y + 40.0f});
    EXPECT_EQ(clicks, 1) << "a drag is no click";
    // Down past its start: it stays at the start.
    const Vec2 now = WorldRectOf(*list).centre;
    input.PointerDown(now);
    // The list is still at offset 40 here, so 500 downwards would lead to -460; it is held at 0.
    input.PointerMove({now.x, now.y - 500.0f});
    input.PointerUp({now.x, now.y - 500.0f});
    EXPECT_FLOAT_EQ(view->offset(), 0.0f);
}

TEST_F(ScheduledList, ThePadsFocusWalksTheRowsAndTheListScrollsToShowEach) {
    Open();
    const std::vector<Node*> rows = Rows();
    Pad(PadDirection::Down);  // shows the focus on the page's first button
    EXPECT_EQ(Focused(), "Notifications Switch");
    // Each press must move by exactly one row, and the row must be wholly visible after that
    // single frame, including rows that began below the view.
    for (Node* row : rows) {
        Pad(PadDirection::Down);
        ASSERT_EQ(Focused(), row->name());
        EXPECT_TRUE(InView(*row)) << row->name() << " at offset " << view->offset();
    }
    EXPECT_FLOAT_EQ(view->offset(), view->maxOffset()) << "the last row at the bottom";
    Pad(PadDirection::Down);
    EXPECT_EQ(Focused(), rows.back()->name()) << "nothing further down";
    // The focus is already on the last row, so the way up begins with the one before it.
    for (auto it = rows.rbegin() + 1; it != rows.rend(); ++it) {
        Pad(PadDirection::Up);
        ASSERT_EQ(Focused(), (*it)->name());
        EXPECT_TRUE(InView(**it)) << (*it)->name();
    }
    EXPECT_FLOAT_EQ(view->offset(), 0.0f) << "back at the start";
    // From the first row the focus leaves the list for the button above it, so a pad player is not
    // caught among the rows.
    Pad(PadDirection::Up);
    EXPECT_EQ(Focused(), "Notifications Switch") << "and out of the list";
}

}  // namespace
}  // namespace vornel
