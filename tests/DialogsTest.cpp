/*
 * Checks the confirm, alert and review dialogs by opening them on a launched game and reading the
 * nodes they add under the cover view. Buttons are pressed by calling their click listeners
 * directly, so a dialog's callback and its removal can be checked without running a frame. Links
 * go to a recorder that the fixture owns, which lets the review test compare the store address.
 * The last two tests need no game and cover how link addresses are translated and which are
 * accepted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/LinkOpener.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

using testing::GameFixture;

class Dialogs : public GameFixture {
  protected:
    // Tests that follow a link must start here, since a plain Launch leaves the game without the
    // recorder.
    Game& Open() {
        Game& g = Launch();
        g.linkOpener = &links;
        return g;
    }
    // Looks only at direct children of the cover view, so null means that no dialog of that name
    // is open.
    Node* Dimmer(const char* name) { return game->coverView->FindChild(name); }
    static void Press(Node* button) {
        ASSERT_NE(button, nullptr);
        // The list is copied because a listener closes its own dialog, and the button that holds
        // the list goes with it while the loop is still running.
        const auto listeners = button->button->clickListeners;
        for (const auto& l : listeners) l();
    }
    RecordingLinkOpener links;
};

TEST_F(Dialogs, ConfirmBuildsItsTreeAndLowersTheBodyForAnIcon) {
    Game& g = Open();
    g.ShowConfirm("T", "B", "Yes", "No", nullptr, "");
    g.ShowConfirm("T", "B", "Yes", "No", nullptr, "Images/icon_alarm");
    g.ShowAlert("T", "B", "Ok", nullptr, "Images/icon_cherry");
    // Dialogs stack up in the order they were opened, so indexes 0, 1 and 2 below are the plain
    // confirm, the confirm with an icon and the alert.
    ASSERT_EQ(g.coverView->children().size(), 3u);

    const Node& plain = *g.coverView->children()[0];
    EXPECT_EQ(plain.name(), "Confirm Popup");
    EXPECT_EQ(plain.size, g.WIN_SIZE);
    EXPECT_EQ(plain.image->color, (Color{0, 0, 0, 0.5f}));
    const Node* panel = plain.FindChild("Popup");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size, (Vec2{540, 400}));
    EXPECT_EQ(panel->FindChild("Icon"), nullptr);
    ASSERT_EQ(panel->children().size(), 4u);  // title, body, two buttons
    EXPECT_EQ(panel->children()[1]->localPosition, (Vec3{0, 0, 0}));
    EXPECT_EQ(panel->FindPath("Ok Button/Ok Label")->outline->color, (Color{0, 0, 0, 1}));
    // Two buttons stand 120 to either side of the middle. The alert below has only one, which sits
    // at x = 0 on the same height.
    EXPECT_EQ(panel->FindChild("Ok Button")->localPosition, (Vec3{120, -125, 0}));
    EXPECT_EQ(panel->FindChild("Cancel Button")->localPosition, (Vec3{-120, -125, 0}));

    const Node* withIcon = g.coverView->children()[1]->FindChild("Popup");
    // An icon lowers the body by 35 in a confirm but by 30 in an alert, so the two offsets are
    // checked separately.
    EXPECT_EQ(withIcon->children()[1]->localPosition, (Vec3{0, -35, 0}));
    EXPECT_EQ(withIcon->FindChild("Icon")->localPosition, (Vec3{0, 50, 0}));

    const Node& alert = *g.coverView->children()[2];
    EXPECT_EQ(alert.name(), "Alert Popup");
    const Node* alertPanel = alert.FindChild("Popup");
    EXPECT_EQ(alertPanel->children()[1]->localPosition, (Vec3{0, -30, 0}));
    EXPECT_EQ(alertPanel->FindChild("Ok Button")->localPosition, (Vec3{0, -125, 0}));
    EXPECT_EQ(alertPanel->FindChild("Cancel Button"), nullptr);
}

TEST_F(Dialogs, PanelFollowsTheSafeAreaRaisedByHalfTheBanner) {
    // 1080 x 2280 with the safe area 40 px above the bottom: not centred.
    Game& g = Launch({1080, 2280, {0, 40, 1080, 2160}, 420});
    g.ShowAlert("T", "B", "Ok", nullptr, "");
    const Vec3 p = Dimmer("Alert Popup")->FindChild("Popup")->localPosition;
    EXPECT_NEAR(p.x, g.SAFE_POSITION.x, 1e-4);
    EXPECT_NEAR(p.y, g.SAFE_POSITION.y + g.BANNER_HEIGHT * 0.5f, 1e-4);
    // Guards the setup: the safe area runs from 40 to 2200, so its middle is 1120 against 1140 for
    // the screen. Were the offset zero, the checks above would also pass for a panel that ignores
    // it.
    EXPECT_NE(g.SAFE_POSITION.y, 0.0f);
}

TEST_F(Dialogs, CallbackRunsOnceBeforeTheDialogGoes) {
    Game& g = Open();
    std::vector<std::string> seen;
    g.ShowConfirm(
        "T", "B", "Yes", "No",
        [&](bool ok) {
            seen.push_back(ok ? "ok" : "cancel");
            // Still there while the callback runs; a dialog opened here stays.
            EXPECT_NE(Dimmer("Confirm Popup"), nullptr);
            // Opening a dialog from inside the callback shows that closing removes the pressed
            // dialog itself and not simply whichever is on top.
            g.ShowAlert("Next", "B", "Ok", nullptr, "");
        },
        "");
    Node* cancel = Dimmer("Confirm Popup")->FindPath("Popup/Cancel Button");
    Press(cancel);
    // One entry in the list proves both that the cancel button passes false and that the callback
    // ran a single time.
    EXPECT_EQ(seen, std::vector<std::string>{"cancel"});
    EXPECT_EQ(Dimmer("Confirm Popup"), nullptr);
    ASSERT_NE(Dimmer("Alert Popup"), nullptr);

    // No callback: the button only closes its own dialog.
    g.ShowConfirm("T", "B", "Yes", "No", nullptr, "");
    Press(Dimmer("Confirm Popup")->FindPath("Popup/Ok Button"));
    EXPECT_EQ(Dimmer("Confirm Popup"), nullptr);
    EXPECT_NE(Dimmer("Alert Popup"), nullptr);
    engine->RunFrame(1.0 / 60.0);  // nothing freed too early
}

TEST_F(Dialogs, ReviewPromptStoresTheAnswerAndOpensTheStorePage) {
    Game& g = Open();
    g.ShowReviewAlert(false);
    EXPECT_TRUE(g.coverView->children().empty());

    g.ShowReviewAlert(true);
    Node* prompt = Dimmer("Confirm Popup");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->FindPath("Popup/Title")->text->text, "Enjoying Vornel SLOTS?");
    EXPECT_EQ(prompt->FindPath("Popup/Ok Button/Ok Label")->text->text, "Rate Now");
    EXPECT_EQ(prompt->FindPath("Popup/Cancel Button/Cancel Label")->text->text, "Later");
    EXPECT_EQ(prompt->FindChild("Popup")->children()[1]->text->text,
              "Are your enjoying 'Vornel SLOTS'? Please rate and review 'Vornel SLOTS'!\n"
              "\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F");

    // "Later" stores nothing and leaves the flag unset, so the prompt can be shown again, as
    // happens just below.
    Press(prompt->FindPath("Popup/Cancel Button"));
    EXPECT_FALSE(g.isReview);
    EXPECT_EQ(Stored("isReview1.2.1"), "");
    EXPECT_TRUE(links.opened.empty());

    g.ShowReviewAlert(true);
    Press(Dimmer("Confirm Popup")->FindPath("Popup/Ok Button"));
    EXPECT_TRUE(g.isReview);
    EXPECT_EQ(Stored("isReview1.2.1"), "True");
    EXPECT_EQ(links.opened, std::vector<std::string>{"market://details?id=com.dorvik.vornel"});
    EXPECT_TRUE(Launch().isReview);  // read back after a restart
}

// The query is kept and only the front changes. Details pages gain an extra "apps/" in the path,
// search pages do not, and an ordinary web address passes through unchanged.
TEST(LinkOpenerRules, StoreAddressesBecomeWebPagesOnTheDesktop) {
    EXPECT_EQ(LinkOpener::DesktopAddress("market://details?id=com.dorvik.vornel"),
              "https://play.google.com/store/apps/details?id=com.dorvik.vornel");
    EXPECT_EQ(LinkOpener::DesktopAddress("market://search?q=pub:Dorvik"),
              "https://play.google.com/store/search?q=pub:Dorvik");
    EXPECT_EQ(LinkOpener::DesktopAddress("https://example.org/a"), "https://example.org/a");
}

TEST(LinkOpenerRules, OnlyTheSchemesTheGameUses) {
    for (const char* ok :
         {"https://example.org/x", "http://a.b", "market://details?id=com.dorvik.vornel"}) {
        EXPECT_TRUE(LinkOpener::IsAllowed(ok)) << ok;
    }
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "https://",
                            "-x https://a", "https://a b", "https://a\n--help", "HTTPS://a"}) {
        EXPECT_FALSE(LinkOpener::IsAllowed(bad)) << bad;
    }
}

}  // namespace
}  // namespace vornel
