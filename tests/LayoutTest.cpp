// Every screen a player can reach, at a phone's, a tall notched phone's and a
// tablet's shape, laid out well (tests/support/LayoutCheck.h says what that
// is): the real game headless, its --dump nodes checked screen by screen.
// VORNEL_LAYOUT_PICTURES=DIR also writes each screen's picture there.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/AdsScript.h"
#include "app/Gallery.h"
#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "app/StateDump.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/render/OffscreenCanvas.h"
#include "platform/services/ads/DemoAdNetwork.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "support/LayoutCheck.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

using testing::LayoutException;
using testing::Rule;
using testing::Shape;

// Each with its reason; everything else on every screen keeps every rule.
const std::vector<LayoutException> kExceptions = {
    {Rule::TextsOverlap, "Bet Shadow", "Bet Number", "",
     "the unlit segments of the seven-segment counter, under its digits"},
    {Rule::TextsOverlap, "Win Shadow", "Win Number", "", "the same for the winnings"},
    {Rule::TextsOverlap, "Credit Shadow", "Credit Number", "", "the same for the credits"},
    {Rule::TextsOverlap, "Dashboard/Bet/Bet Label", "Dashboard/Bet", "",
     "a counter's caption and its digits, whose lines (the font's ascent and descent) touch "
     "by a few pixels where the glyphs are apart"},
    {Rule::TextsOverlap, "Dashboard/Winnings/Win Label", "Dashboard/Winnings", "", "the same"},
    {Rule::TextsOverlap, "Dashboard/Credits/Credit Label", "Dashboard/Credits", "", "the same"},
    {Rule::LeavesPanel, "Dashboard/Bet/Bet Label", "", "Dashboard",
     "a counter's caption stands above its number box, on the dashboard"},
    {Rule::LeavesPanel, "Dashboard/Winnings/Win Label", "", "Dashboard", "the same"},
    {Rule::LeavesPanel, "Dashboard/Credits/Credit Label", "", "Dashboard", "the same"},
    {Rule::LeavesPanel, "Free Credits Popup/Popup/Credit/Credit Label", "", "Popup",
     "the popup's credit counter has its caption above its box too"},
    {Rule::TextsOverlap, "Free Credits Popup/Loading", "", "",
     "\"LOADING...\" lies behind the panel until the panel goes"},
    {Rule::TextOverButton, "Free Credits Popup/Loading", "", "", "the same"},
    {Rule::TextsOverlap, "Free Credits Popup/Popup/Credit/Credit Label",
     "Free Credits Popup/Popup/Credit", "", "the same on the free-credits popup's counter"},
    {Rule::LeavesPanel, "Close Button", "", "",
     "a popup's close button sits on its panel's top-right corner"},
    {Rule::LeavesPanel, "Pay Table Close Button", "", "", "the same on the pay table"},
    {Rule::LeavesPanel, "Info Popup/Popup/Privacy Options", "", "Info Popup",
     "the two small buttons hang under the settings panel, 455 below its centre"},
    {Rule::LeavesPanel, "Info Popup/Popup/Notifications", "", "Info Popup", "the same"},
    {Rule::ButtonsOverlap, "Pay Table/Pay Table Outside", "", "",
     "the invisible catcher of a click outside the pay table's panel, under it"},
    {Rule::TextOverButton, "Pay Table/Pay Table Outside", "", "", "the same"},
    {Rule::LeavesSafeArea, "Pay Table/Pay Table Outside", "", "", "the same: the whole window"},
    {Rule::UnderBanner, "Pay Table/Pay Table Outside", "", "", "the same"},
    {Rule::LeavesWindow, "Banner Popup/Banner/Close Button", "", "",
     "the promotion's scale and its close button's place are the machine's own rules: a "
     "picture as tall as the safe area lets it be (with 5 % to spare at each end), raised by "
     "half the banner, has its close button's top a few units over a tablet's top edge"},
    {Rule::LeavesSafeArea, "Banner Popup/Banner/Close Button", "", "", "the same"},
    {Rule::PanelLeavesWindow, "GameView/Game BG/Machine", "", "",
     "the machine's frame is 648 wide on a screen 640 wide: the layout's own bleed"},
};

// A game at one shape, driven to one screen after another.
class Session {
  public:
    // Boots the real GameApp without a window on its own data directory. Seed and start time are
    // fixed, so a screen that fails the check can be brought up again the same way. The sets are
    // key=value settings passed on as they are; a test uses them to choose which questions, ads
    // and permissions its screens meet.
    Session(const Shape& shape, const std::filesystem::path& dir, std::vector<std::string> sets)
        : shape_(shape), dir_(dir) {
        CommandLine options;
        options.dataDir = dir;
        options.headless = true;
        options.seed = 5;
        options.screen = shape.Metrics();
        options.now =
            std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} + std::chrono::hours{10};
        options.sets = std::move(sets);
        app = std::make_unique<GameApp>(options);
    }

    void Frames(int n) { app->RunFrames(n); }
    Game& game() { return app->game(); }
    Node& root() { return app->engine().root(); }

    // The two frames let the press take effect before the next check. A name that is not found is
    // a fatal failure, but ASSERT returns from this helper alone: the calling test goes on with
    // its next line.
    void Press(std::string_view name) {
        ASSERT_TRUE(app->Press(name)) << name << " is not on screen";
        Frames(2);
    }

    // Whatever is over the machine goes, but the banner.
    void Clear() {
        Engine& engine = app->engine();
        // Takes the last child each time until none is left. This relies on DestroyNow removing
        // the node from its parent at once; with a deferred removal the loop would not end.
        Node* cover = root().FindChild("CoverView");
        while (cover != nullptr && !cover->children().empty()) {
            engine.DestroyNow(*cover->children().back());
        }
        if (Node* overlay = root().FindChild(kSystemOverlayName)) {
            // Counts down, so that removing a child does not shift the ones still to be visited.
            // The banner layer is spared because later screens must still be checked against the
            // banner.
            for (std::size_t i = overlay->children().size(); i-- > 0;) {
                Node& screen = *overlay->children()[i];
                if (screen.name() != kBannerLayerName) engine.DestroyNow(screen);
            }
        }
        // The screens were destroyed rather than closed through their own buttons, so these two
        // flags are lowered by hand before the next screen is opened.
        game().isBanner = false;
        game().isFreeView = false;
        Frames(1);
    }

    // The layout check of what is on screen now.
    void Check(const std::string& screen) {
        SCOPED_TRACE(screen + " at " + shape_.name);
        const nlohmann::json dump = StateDump(*app);
        // Problems are added as non-fatal failures, so one run lists all that is wrong with a
        // screen and the test still goes on to the screens after it.
        for (const std::string& problem : testing::CheckLayout(dump, shape_, kExceptions)) {
            ADD_FAILURE() << screen << " at " << shape_.name << ": " << problem;
        }
        ++checked;
        if (const char* pictures = std::getenv("VORNEL_LAYOUT_PICTURES")) {
            OffscreenCanvas canvas(shape_.width, shape_.height, app->resources());
            // Uses the engine camera's own orthographic size, so the picture shows the scene at
            // the scale the game is using at that moment.
            canvas.Render(root(), app->engine().cameraOrthographicSize());
            std::string file = screen + "-" + std::to_string(shape_.width) + "x" +
                               std::to_string(shape_.height) + ".png";
            // Turns the screen's title into a plain file name, keeping letters, digits and the dot
            // of the extension: "alert with an icon" at 540 x 960 becomes
            // "alert-with-an-icon-540x960.png". A comma and a space become two hyphens. The cast
            // is needed because isalnum is undefined for a negative char.
            for (char& c : file) {
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '-';
            }
            canvas.SavePng(std::filesystem::path(pictures) / file);
        }
    }

    std::unique_ptr<GameApp> app;
    int checked = 0;

  private:
    // A reference, not a copy: the Shape given to the constructor has to outlive the session. The
    // tests pass GetParam(), which lasts for the whole test.
    const Shape& shape_;
    std::filesystem::path dir_;
};

// A picture as the promotion server sends one, of that size.
std::shared_ptr<const PixelImage> Picture(int w, int h) {
    auto picture = std::make_shared<PixelImage>();
    picture->width = w;
    picture->height = h;
    // One flat colour with full alpha. The width is widened before the multiplication, so the
    // pixel count is computed as size_t and not as int.
    picture->argb.assign(static_cast<std::size_t>(w) * h, 0xff3070c0u);
    return picture;
}

// Players of this machine on the board, the one of this data directory
// signed in with the longest name there is.
void SeedTheBoard(const std::filesystem::path& dir) {
    // Has to run before the Session on the same directory is made, so that the game starts with
    // the board already filled. The store is a local, so it is gone before the game opens the
    // file.
    std::filesystem::create_directories(dir);
    GamesStore store(dir / GamesStore::kFileName);
    const UtcTime now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1};
    const std::pair<const char*, int> players[] = {{"Maya Okafor", 12850}, {"Lukas B.", 9420},
                                                   {"Jin-woo", 4310},      {"Sofía", 2750},
                                                   {"Pat", 820},           {"Ann", 15}};
    for (const auto& [name, score] : players) {
        store.ReportScore(store.ProfileNamed(name, now), "leaderboard_total_wins", score);
    }
    // Twenty characters, to test the width of a row and of the signed-in name. The score of 5980
    // falls between 9420 and 4310, so this player is neither first nor last on the board.
    const std::int64_t me = store.ProfileNamed("Maximilian Alexander", now);
    store.ReportScore(me, "leaderboard_total_wins", 5980);
    store.Unlock(me, "achievement_triple_7", now);
    // With this profile signed in, the silent sign-in at start-up succeeds and the leaderboard
    // opens without a dialog, which ThePlatformsScreens relies on.
    store.SetSignedIn(me);
}

// ---- The check itself, on dumps made by hand (540 x 960, all safe) ----

struct Made {
    // Builds a dump in the form CheckLayout reads. The adding methods return the object itself, so
    // a whole screen can be written as one chain.
    nlohmann::json nodes = nlohmann::json::array();
    // A node at `path` (its parents added before it), rect [x, y, w, h].
    Made& Add(const std::string& path, std::vector<int> rect, nlohmann::json extra = {}) {
        nlohmann::json n{{"path", path},
                         {"name", path.substr(path.rfind('/') + 1)},
                         {"visible", true},
                         {"rect", rect},
                         {"picture", nullptr}};
        // The default extra is a JSON null, which update would reject, hence the test. Keys in
        // extra replace the ones set above: the popup case puts its own picture in place of the
        // null.
        if (extra.is_object()) n.update(extra);
        nodes.push_back(std::move(n));
        return *this;
    }
    // Opaque white makes the node visible, and so a panel for what lies inside it; the case with
    // alpha 0 shows that an invisible box does not count.
    Made& Box(const std::string& path, std::vector<int> rect) {
        return Add(path, rect, {{"image_color", {1, 1, 1, 1}}});
    }
    // The node's rect is made larger than its drawn lines on purpose: lines {120, 120, 100, 30}
    // give the rect {70, 110, 200, 50}. A check that compared node rects instead of text_rect
    // would report texts that merely touch.
    Made& Text(const std::string& path, std::vector<int> lines, int px = 20) {
        return Add(path, {lines[0] - 50, lines[1] - 10, lines[2] + 100, lines[3] + 20},
                   {{"text_rect", lines}, {"font_px", px}});
    }
    Made& Button(const std::string& path, std::vector<int> rect) {
        return Add(path, rect, {{"image_color", {1, 1, 1, 1}}, {"interactable", true}});
    }
    std::vector<std::string> Check(const std::vector<LayoutException>& exceptions = {},
                                   const Shape& shape = testing::kPhone) const {
        return testing::CheckLayout(nlohmann::json{{"nodes", nodes}}, shape, exceptions);
    }
};

// Each rule on a pair that breaks it by a pixel or two, and the same pair a
// pixel inside the line (the rounding a pixel is allowed).
TEST(LayoutCheck, EachRuleCatchesItsFaultAndLetsTheNeighbourPass) {
    // A null found means that the dump must pass without any problem.
    struct Case {
        const char* what;
        Made dump;
        const char* found;  // the rule's words in the one problem, or none
    };
    // The deduced return type is Made, not Made&, so the caller gets a copy and not a reference to
    // the local m. Each case therefore starts from its own fresh screen, with a panel reaching
    // from 100 to 400 both ways.
    const auto panel = [] {
        Made m;
        m.Add("CoverView", {0, 0, 540, 960}).Box("CoverView/P", {0, 0, 540, 960});
        return m.Box("CoverView/P/Panel", {100, 100, 300, 300});
    };
    // The numbers sit close to each limit. Text A ends at 120 + 30 = 150, so B at 149 overlaps it
    // by one pixel and B at 150 only touches. A text ending at 402 leaves the panel's edge at 400,
    // while 401 is within the allowed pixel. On the popup picture 395 is already too far, although
    // the node itself reaches 400: the frame counts as outside. The masked text starts at 250,
    // below the mask's end at 200, so nothing of it shows and the text in the same place does not
    // collide with it.
    Case cases[] = {
        {"texts overlap",
         panel()
             .Text("CoverView/P/Panel/A", {120, 120, 100, 30})
             .Text("CoverView/P/Panel/B", {120, 149, 100, 30}),
         "texts overlap"},
        {"texts touch",
         panel()
             .Text("CoverView/P/Panel/A", {120, 120, 100, 30})
             .Text("CoverView/P/Panel/B", {120, 150, 100, 30}),
         nullptr},
        {"texts of two screens",
         panel()
             .Text("CoverView/P/Panel/A", {120, 120, 100, 30})
             .Box("CoverView/Q", {0, 0, 540, 960})
             .Text("CoverView/Q/B", {120, 120, 100, 30}),
         nullptr},
        {"a text over a button",
         panel()
             .Text("CoverView/P/Panel/A", {120, 120, 100, 30})
             .Button("CoverView/P/Panel/B", {200, 140, 80, 40}),
         "a text over a button"},
        {"a label on its button",
         panel()
             .Button("CoverView/P/Panel/B", {200, 140, 80, 40})
             .Text("CoverView/P/Panel/B/Label", {210, 150, 60, 20}),
         nullptr},
        {"a label off its button",
         panel()
             .Button("CoverView/P/Panel/B", {200, 140, 80, 40})
             .Text("CoverView/P/Panel/B/Label", {210, 150, 72, 20}),
         "leaves its panel"},
        {"buttons overlap",
         panel()
             .Button("CoverView/P/Panel/A", {120, 120, 80, 40})
             .Button("CoverView/P/Panel/B", {199, 120, 80, 40}),
         "buttons overlap"},
        {"out of its panel", panel().Text("CoverView/P/Panel/A", {300, 120, 102, 30}),
         "leaves its panel"},
        {"on its panel's edge", panel().Text("CoverView/P/Panel/A", {300, 120, 101, 30}), nullptr},
        {"on a popup's frame",
         panel()
             .Add("CoverView/P/Popup", {100, 100, 300, 300},
                  {{"image_color", {1, 1, 1, 1}}, {"picture", "Images/popup_empty"}})
             .Text("CoverView/P/Popup/A", {300, 120, 95, 30}),
         "leaves its panel"},
        {"an invisible box is no panel",
         panel()
             .Add("CoverView/P/Panel/Clear", {150, 150, 50, 50}, {{"image_color", {0, 0, 0, 0}}})
             .Text("CoverView/P/Panel/Clear/A", {150, 150, 90, 30}),
         nullptr},
        {"off the window", panel().Button("CoverView/B", {500, 900, 60, 40}),
         "leaves the window"},
        {"clipped away by a mask",
         panel()
             .Add("CoverView/P/Panel/List", {100, 100, 300, 100},
                  {{"image_color", {1, 1, 1, 1}}, {"mask", true}})
             .Text("CoverView/P/Panel/List/A", {120, 250, 100, 30})
             .Text("CoverView/P/Panel/B", {120, 250, 100, 30}),
         nullptr},
        {"too small", panel().Text("CoverView/P/Panel/A", {120, 120, 100, 10}, 11),
         "too small to read"},
        {"under the banner",
         Made()
             .Add("GameView", {0, 0, 540, 960})
             .Text("GameView/A", {10, 900, 100, 30})
             .Add("System Overlay", {0, 0, 540, 960})
             .Add("System Overlay/Banner Layer", {0, 0, 540, 960})
             .Box("System Overlay/Banner Layer/Banner Ad", {0, 906, 540, 54}),
         "under the banner ad"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = c.dump.Check();
        if (c.found == nullptr) {
            // front() is safe on an empty list here, because gtest evaluates the streamed message
            // only when the expectation fails.
            EXPECT_TRUE(found.empty()) << c.what << ": " << found.front();
            continue;
        }
        // Exactly one problem is required, so a case also shows that its fault does not set off a
        // second rule. The message is built with a test for an empty list, since this assert can
        // fail either way.
        ASSERT_EQ(found.size(), 1u) << c.what << (found.empty() ? "" : ": " + found.front());
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // problem starts with the rule's words.
        EXPECT_EQ(found.front().rfind(c.found, 0), 0u) << c.what << ": " << found.front();
    }

    // Out of the safe area of a notched phone, inside its window.
    Made notch;
    notch.Add("CoverView", {0, 0, 1080, 2400}).Box("CoverView/P", {0, 0, 1080, 2400});
    // The button spans x 10 to 110 and y 50 to 150, well inside 1080 x 2400, so the window rule
    // has nothing to report.
    notch.Button("CoverView/P/B", {10, 50, 100, 100});
    const auto found = notch.Check({}, testing::kTallPhone);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().rfind("leaves the safe area", 0), 0u) << found.front();
}

TEST(LayoutCheck, AnExceptionWaivesItsOwnPairOnly) {
    Made m;
    m.Add("CoverView", {0, 0, 540, 960}).Box("CoverView/P", {0, 0, 540, 960});
    // Shadow and Number share one rectangle and Other crosses both, which makes three overlapping
    // pairs. The exception removes the pair it names, and both problems left must mention Other.
    m.Text("CoverView/P/Shadow", {100, 100, 100, 30})
        .Text("CoverView/P/Number", {100, 100, 100, 30});
    m.Text("CoverView/P/Other", {150, 110, 100, 30});
    // The end of a path is enough to name a node: "P/Shadow" stands for CoverView/P/Shadow.
    const std::vector<LayoutException> pair = {
        {Rule::TextsOverlap, "P/Shadow", "P/Number", "", "the pair"}};
    EXPECT_EQ(m.Check().size(), 3u);
    const auto left = m.Check(pair);
    ASSERT_EQ(left.size(), 2u) << "the other one still overlaps both";
    for (const auto& line : left) EXPECT_NE(line.find("CoverView/P/Other"), std::string::npos);
    // A panel named instead: checked against it, not waived.
    Made caption;
    caption.Add("CoverView", {0, 0, 540, 960}).Box("CoverView/P", {0, 0, 540, 960});
    caption.Box("CoverView/P/Dash", {100, 100, 300, 100})
        .Box("CoverView/P/Dash/Box", {150, 150, 50, 40});
    // The caption covers y 120 to 145, above its box at 150 to 190 but inside Dash at 100 to 200.
    // Against the box it is one problem; measured against Dash, as the exception asks, it is none.
    caption.Text("CoverView/P/Dash/Box/Caption", {150, 120, 50, 25});
    const std::vector<LayoutException> moved = {
        {Rule::LeavesPanel, "Box/Caption", "", "Dash", "a caption above its box"}};
    EXPECT_EQ(caption.Check().size(), 1u);
    EXPECT_TRUE(caption.Check(moved).empty());
    // This text covers y 195 to 220, below the box and also past the end of Dash at 200, so naming
    // Dash as its panel does not help it. The list used with it has no entry for the caption,
    // which is measured against its box again: two problems in all.
    caption.Text("CoverView/P/Dash/Box/Low", {150, 195, 50, 25});
    const std::vector<LayoutException> low = {
        {Rule::LeavesPanel, "Box/Low", "", "Dash", "moved, still checked"}};
    EXPECT_EQ(caption.Check(low).size(), 2u) << "the caption, and the low one off the dash";
}

// Each test below runs once for each entry of kShapes, read through GetParam(). The scratch base
// supplies dir, and the sessions keep their data in a subdirectory of it.
class LayoutTest : public testing::ScratchDirTest, public ::testing::WithParamInterface<Shape> {
  protected:
    LayoutTest() : ScratchDirTest("vornel-layout-") {}
};

// The first start: the consent form and, over it, the notification question.
TEST_P(LayoutTest, TheFirstStartsQuestions) {
    // No settings are given, so neither question has been answered in advance and both come up.
    Session s(GetParam(), dir / "first", {});
    s.Frames(60);
    // The layout check judges whatever is on screen, so a screen that failed to open would pass
    // unnoticed as the bare machine. Asserting on its node first rules that out, here and in the
    // tests below.
    ASSERT_NE(s.root().FindPath("System Overlay/Consent Form"), nullptr);
    ASSERT_NE(s.root().FindPath("System Overlay/Notification Permission"), nullptr);
    s.Check("consent form and notification question");
}

TEST_P(LayoutTest, TheMachineAndEveryPopup) {
    SeedTheBoard(dir / "game");
    Session s(GetParam(), dir / "game",
              {"ads.consent_geography=eea", "ads.consent_status=obtained",
               "notifications.permission=denied_for_good", "ads.interstitial_seconds=1"});
    s.Frames(60);
    // Without a banner the under-the-banner rule would have nothing to measure against on the
    // screens that follow.
    ASSERT_GT(s.app->adNetwork().bannerHeightInPixels(), 0) << "the banner is there";
    s.Check("machine");
    // The banner's texts on one line each, however narrow the band.
    const nlohmann::json dump = StateDump(*s.app);
    for (const char* line : {"Headline", "Body"}) {
        const nlohmann::json* n = testing::DumpedNode(
            dump, std::string("System Overlay/Banner Layer/Banner Ad/") + line);
        ASSERT_NE(n, nullptr) << line;
        // One line is taller than the font size but well short of twice it, so the limit is one
        // and a half times: at 20 px a text may be up to 29 high, and two lines of about 40 fail.
        EXPECT_LT((*n)["text_rect"][3].get<int>(), (*n)["font_px"].get<int>() * 3 / 2) << line;
    }

    s.Press("Free Credits Button");
    s.Check("free credits counting down");
    s.Clear();
    Game& g = s.game();
    // Puts all three times a second into the past, so each of the free credits is due when the
    // popup opens again. The session's own clock is used because it starts at the date given in
    // Session, not at the machine's.
    g.hourly = g.daily = g.video = s.app->clock().UtcNow() - std::chrono::seconds{1};
    s.Press("Free Credits Button");
    s.Check("free credits all ready");
    s.Clear();

    s.Press("Setting Button");
    ASSERT_NE(FindTopmostNamed(s.root(), "Privacy Options"), nullptr);
    ASSERT_NE(FindTopmostNamed(s.root(), "Notifications"), nullptr);
    s.Check("settings");
    // There is no Clear before this press: the pay table is meant to open on top of the settings
    // and be checked there.
    s.Press("Pay Table Button");
    s.Check("pay table over the settings");
    s.Clear();

    // From here on the popups are opened by calling the game directly, which spares the test from
    // playing up to the moment each would appear.
    g.ShowReviewAlert(true);
    s.Check("review prompt");
    s.Clear();
    // A null callback is enough, as the alert is removed by Clear and its button is never pressed.
    g.ShowAlert("Ads Not Ready", "Ad is not ready yet. Please try a little later.", "OK", nullptr,
                "");
    s.Check("alert");
    s.Clear();
    g.ShowAlert("Earned Credits", "You've earned 30 credits!", "COLLECT", nullptr,
                "Images/icon_cherry");
    s.Check("alert with an icon");
    s.Clear();
    g.ShowConfirm("Free Credits Alarm<i>!</i>",
                  "You can get notified when the next Free Credits are available.", "TURN ON",
                  "CLOSE", nullptr, "Images/icon_alarm");
    s.Check("reminder question");
    s.Clear();
    g.ShowAlert("Progress Not Saved",
                "Progress cannot be saved: the game's data cannot be written.", "OK", nullptr, "");
    s.Check("progress not saved");
    s.Clear();

    // The tall picture brings out the case described in kExceptions, where the close button's top
    // passes a tablet's top edge. The small one tries the placement with a picture that is wider
    // than it is high.
    g.ShowBanner(Picture(800, 1200), "https://example.com/");
    s.Check("cross-promotion, a tall picture shrunk");
    s.Clear();
    g.ShowBanner(Picture(500, 400), "https://example.com/");
    s.Check("cross-promotion, a small picture");
    s.Clear();
}

TEST_P(LayoutTest, ThePlatformsScreens) {
    SeedTheBoard(dir / "game");
    Session s(GetParam(), dir / "game",
              {"ads.consent_geography=eea", "ads.consent_status=obtained",
               "notifications.permission=allowed", "ads.interstitial_seconds=1"});
    s.Frames(60);

    s.app->notifications().OpenSettingsPage();
    s.Frames(1);
    s.Check("notification settings");
    s.Clear();

    s.game()._ads->ShowPrivacyOptionsForm();
    s.Frames(45);
    ASSERT_NE(s.root().FindPath("System Overlay/Consent Form"), nullptr);
    s.Check("privacy options");
    // Answers the form through its own button, so the request ends in the normal way before Clear
    // removes what is left.
    s.Press("Consent");
    s.Clear();

    s.Press("Leaderboard Button");
    s.Frames(30);
    ASSERT_NE(s.root().FindPath("System Overlay/Leaderboard"), nullptr) << "signed in silently";
    s.Check("leaderboard");
    // Pressed while the leaderboard is still open, so this also covers the way from one screen to
    // the other.
    s.Press("Achievements Button");
    s.Check("achievements");
    // Signing out here makes the same Leaderboard Button lead to the sign-in dialog instead of the
    // board, so the order of these steps matters.
    s.Press("Sign Out");
    s.Press("Leaderboard Button");
    s.Frames(30);
    ASSERT_NE(s.root().FindPath("System Overlay/Sign In Dialog"), nullptr);
    s.Check("sign-in");
    // The dialog is checked once empty and once with a name typed in, since the text is part of
    // the layout. Cancel then ends the sign-in before the screen is cleared.
    s.app->TypeText("Ann Lee");
    s.Frames(1);
    s.Check("sign-in with a name");
    s.Press("Cancel");
    s.Clear();

    ShowGallery(s.game(), "interstitial");
    // The ad needs some frames to come up, and the assert confirms that it is still showing after
    // these 90.
    s.Frames(90);
    ASSERT_NE(s.root().FindPath("System Overlay/Interstitial Ad"), nullptr);
    s.Check("interstitial");
    s.Clear();
    ShowGallery(s.game(), "rewarded");
    s.Frames(60);
    ASSERT_NE(s.root().FindPath("System Overlay/Rewarded Ad"), nullptr);
    s.Check("rewarded video");
    s.Clear();
}

TEST_P(LayoutTest, TheSecondNetworksVideos) {
    // A fill of 0 leaves the first network without an ad of either kind, so the requests fall
    // through to the second. The node names tell them apart: "Video Ad" and "Rewarded Video Ad"
    // here, "Interstitial Ad" and "Rewarded Ad" in the test above.
    Session s(GetParam(), dir / "second",
              {"ads.consent_geography=not_eea", "notifications.permission=allowed",
               "ads.interstitial_fill=0", "ads.rewarded_fill=0", "ads.interstitial_seconds=1"});
    s.Frames(60);
    ShowGallery(s.game(), "interstitial");
    s.Frames(90);
    ASSERT_NE(s.root().FindPath("System Overlay/Video Ad"), nullptr);
    s.Check("second network's video");
    s.Clear();
    ShowGallery(s.game(), "rewarded");
    s.Frames(60);
    ASSERT_NE(s.root().FindPath("System Overlay/Rewarded Video Ad"), nullptr);
    s.Check("second network's rewarded video");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(testing::kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // which "540x960" satisfies and a free-form shape name might not. The
                             // names must also differ, so two shapes of the same pixel size would
                             // clash.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace vornel
