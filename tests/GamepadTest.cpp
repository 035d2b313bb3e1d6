// The game pad. The platform's part: SDL's controllers (a virtual one, on the
// dummy video driver) become PadEvents as pads come and go. The game's part,
// fed PadEvents the way the keyboard's keys are fed: the focus over the
// buttons of the screen on top, drawn around its button, and the pad's
// buttons pressing as clicks do.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "app/GamepadControls.h"
#include "app/GamepadFocus.h"
#include "app/ScriptedPresses.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Node.h"
#include "platform/input/Gamepads.h"
#include "platform/input/VirtualGamepad.h"
#include "platform/render/GameWindow.h"
#include "platform/render/OffscreenCanvas.h"
#include "support/RunProgram.h"
#include "support/QuietGame.h"

namespace vornel {
namespace {

using Dir = PadDirection;
using std::nullopt;

std::string Name(std::optional<PadDirection> d) {
    return d ? std::string(PadDirectionName(*d)) : std::string("none");
}

PadEvent ButtonEvent(PadButton button) {
    PadEvent e;
    e.kind = PadEvent::Kind::Button;
    e.button = button;
    return e;
}

PadEvent MoveEvent(PadDirection direction) {
    PadEvent e;
    e.kind = PadEvent::Kind::Move;
    e.direction = direction;
    return e;
}

std::string Describe(const PadEvent& e) {
    switch (e.kind) {
        case PadEvent::Kind::Connected:
            return "connected";
        case PadEvent::Kind::Disconnected:
            return "disconnected";
        case PadEvent::Kind::Button:
            return std::string(PadButtonName(e.button));
        case PadEvent::Kind::Move:
            return std::string(e.repeat ? "again " : "") +
                   std::string(PadDirectionName(e.direction));
    }
    return "?";
}

// ---- The stick and the repeat, without SDL ----

TEST(StickDirection, ADeadZoneAndAMarginBeforeLettingGo) {
    struct Case {
        float x, y;
        std::optional<Dir> held, want;
    };
    const Case cases[] = {
        {0.0f, 0.0f, nullopt, nullopt},
        {0.45f, -0.3f, nullopt, nullopt},  // inside the dead zone
        {0.55f, 0.0f, nullopt, Dir::Right},
        {-0.6f, 0.2f, nullopt, Dir::Left},
        {0.1f, 0.7f, nullopt, Dir::Up},
        {0.2f, -0.9f, nullopt, Dir::Down},
        {0.35f, 0.1f, Dir::Right, Dir::Right},  // held: kept above kRelease
        {0.25f, 0.0f, Dir::Right, nullopt},     // under it: let go
        {0.35f, 0.8f, Dir::Right, Dir::Up},     // the other axis takes over
        {-0.7f, 0.0f, Dir::Right, Dir::Left},   // pushed across
        {0.0f, -0.32f, Dir::Down, Dir::Down},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StickDirection(c.x, c.y, c.held), c.want)
            << "stick (" << c.x << ", " << c.y << ") held " << Name(c.held) << ": got "
            << Name(StickDirection(c.x, c.y, c.held)) << ", want " << Name(c.want);
    }
}

TEST(DirectionRepeat, MovesAtOnceThenAfterADelayThenAtAPace) {
    const std::uint64_t delay = DirectionRepeat::kFirstDelayMs;
    const std::uint64_t pace = DirectionRepeat::kIntervalMs;
    DirectionRepeat r;
    EXPECT_EQ(r.nextDueMs(), nullopt);
    EXPECT_TRUE(r.Push(Dir::Down, 1000));
    EXPECT_FALSE(r.Push(Dir::Down, 1010)) << "still held: no second move";
    EXPECT_EQ(r.Due(1000 + delay - 1), nullopt);
    EXPECT_EQ(r.Due(1000 + delay), Dir::Down);
    EXPECT_EQ(r.Due(1000 + delay + pace - 1), nullopt);
    EXPECT_EQ(r.Due(1000 + delay + pace), Dir::Down);
    // A stall of a second sends one repeat, not a burst, and the pace goes on from there.
    const std::uint64_t late = 1000 + delay + pace + 1000;
    EXPECT_EQ(r.Due(late), Dir::Down);
    EXPECT_EQ(r.Due(late + 1), nullopt);
    EXPECT_EQ(r.nextDueMs(), late + pace);
    // Another direction moves at once and waits the delay again.
    EXPECT_TRUE(r.Push(Dir::Left, 5000));
    EXPECT_EQ(r.Due(5000 + pace), nullopt);
    EXPECT_EQ(r.Due(5000 + delay), Dir::Left);
    // What stays held when the other is let go repeats without a move of its own.
    r.Continue(Dir::Up, 6000);
    EXPECT_EQ(r.Due(6000 + delay - 1), nullopt);
    EXPECT_EQ(r.Due(6000 + delay), Dir::Up);
    EXPECT_FALSE(r.Push(nullopt, 7000));
    EXPECT_EQ(r.Due(9000), nullopt);
    EXPECT_EQ(r.nextDueMs(), nullopt);
}

// ---- The nearest button that way ----

WorldRect Rect(float x, float y, float w, float h) {
    return {{x, y}, {w, h}};
}

TEST(NearestInDirection, GoesToTheNearestRectangleThatWay) {
    // The machine's shape, y up: a row of five with the spin button widest,
    // the gear at the top right, the banner's button below the row.
    const std::vector<WorldRect> machine{
        Rect(-250, -400, 100, 80),  // 0 free credits
        Rect(-140, -400, 100, 80),  // 1 leaderboard
        Rect(-30, -400, 100, 80),   // 2 bet one
        Rect(80, -400, 100, 80),    // 3 bet max
        Rect(200, -395, 130, 90),   // 4 spin
        Rect(280, 520, 55, 55),     // 5 gear
        Rect(230, -520, 110, 40),   // 6 the banner's "Open"
    };
    struct Case {
        std::size_t from;
        Dir direction;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {2, Dir::Right, 3},       {2, Dir::Left, 1},       {0, Dir::Left, nullopt},
        {4, Dir::Right, nullopt},  // the end of the row: the gear is too high above
        {0, Dir::Up, 5},           // the only one up there, however far
        {1, Dir::Up, 5},          {5, Dir::Down, 4},  // the spin button, in its column
        {4, Dir::Up, 5},          {4, Dir::Down, 6},       {6, Dir::Up, 4},
        {6, Dir::Left, 3},                                  // not the spin button above it
        {3, Dir::Down, 6},        {0, Dir::Down, nullopt},  // the banner's button is too far to the
                                                            // side
    };
    for (const Case& c : cases) {
        std::vector<WorldRect> others = machine;
        const WorldRect from = machine[c.from];
        others.erase(others.begin() + static_cast<long>(c.from));
        auto got = NearestInDirection(from, others, c.direction);
        if (got && *got >= c.from) ++*got;  // back to the index in `machine`
        EXPECT_EQ(got, c.want) << "from " << c.from << " " << PadDirectionName(c.direction);
    }

    const WorldRect a = Rect(0, 0, 100, 50);
    // In the same row beats a little nearer off to the side; a tie goes to
    // the one more in line.
    EXPECT_EQ(NearestInDirection(a, {Rect(150, 120, 100, 50), Rect(200, 0, 100, 50)}, Dir::Right),
              1u);
    EXPECT_EQ(NearestInDirection(a, {Rect(200, 60, 100, 50), Rect(220, 0, 100, 50)}, Dir::Right),
              1u);
    // Level with it is not beyond it.
    EXPECT_EQ(NearestInDirection(a, {Rect(0, 100, 100, 50)}, Dir::Right), nullopt);
    EXPECT_EQ(NearestInDirection(a, {}, Dir::Up), nullopt);
}

// ---- The game, fed as the keyboard feeds it ----

// Within a rounding error: the outline may touch the screen's edge.
bool Encloses(const WorldRect& outer, const WorldRect& inner) {
    constexpr float e = 0.01f;
    return inner.left() >= outer.left() - e && inner.right() <= outer.right() + e &&
           inner.bottom() >= outer.bottom() - e && inner.top() <= outer.top() + e;
}

class PadGame : public testing::ScratchDirTest {
  protected:
    PadGame() : ScratchDirTest("vornel-pad-") {}

    // No questions over the machine, no full-screen ads after a popup.
    void Start(std::vector<std::string> sets = {
                   "notifications.permission=allowed", "ads.consent_geography=not_eea",
                   "ads.interstitial_fill=0", "ads.second_interstitial_fill=0"}) {
        CommandLine options;
        options.dataDir = dir;
        options.headless = true;
        options.seed = 5;
        options.sets = std::move(sets);
        app = std::make_unique<GameApp>(options);
        app->RunFrames(60);  // the banner has come
    }

    void Pad(PadButton button) {
        app->PadInput(ButtonEvent(button));
        app->RunFrames(1);
    }
    void Move(Dir direction) {
        app->PadInput(MoveEvent(direction));
        app->RunFrames(1);
    }
    std::string Focused() {
        GamepadFocus* focus = app->gamepad().focus();
        Node* button = focus != nullptr ? focus->focused() : nullptr;
        return button != nullptr ? button->name() : std::string();
    }
    Node* Named(std::string_view name) { return FindTopmostNamed(app->engine().root(), name); }
    void Settle() {
        for (int i = 0; i < 1200 && app->game().isSpinning; ++i) app->RunFrames(1);
        ASSERT_FALSE(app->game().isSpinning);
    }

    std::unique_ptr<GameApp> app;
};

TEST_F(PadGame, TheFocusGoesToTheNearestButtonThatWayAndIsDrawnAroundIt) {
    Start();
    EXPECT_EQ(Focused(), "") << "no focus before the pad is used";
    EXPECT_EQ(Named(GamepadFocus::kNodeName), nullptr) << "nothing added to the tree before";
    Move(Dir::Left);
    EXPECT_EQ(Focused(), "Spin Button") << "the first move shows the focus where it starts";
    const std::vector<std::pair<Dir, std::string>> path{
        {Dir::Left, "Bet Max Button"},
        {Dir::Left, "Bet One Button"},
        {Dir::Left, "Leaderboard Button"},
        {Dir::Left, "Free Credits Button"},
        {Dir::Left, "Free Credits Button"},  // the end of the row: it stays
        {Dir::Up, "Setting Button"},
        {Dir::Down, "Spin Button"},
        {Dir::Down, "Open"},  // the banner's button
        {Dir::Up, "Spin Button"},
    };
    for (const auto& [direction, want] : path) {
        Move(direction);
        EXPECT_EQ(Focused(), want) << "after " << PadDirectionName(direction);
        // The outline is around the focused button, over everything, and on
        // the screen: the gear's, in its corner, comes over its edge.
        const Node* outline = Named(GamepadFocus::kNodeName);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(app->engine().root().children().back().get(), outline);
        const WorldRect around =
            WorldRect::FromEdges(WorldRectOf(*outline->FindPath("Outline/Fade/Left")).left(),
                                 WorldRectOf(*outline->FindPath("Outline/Fade/Bottom")).bottom(),
                                 WorldRectOf(*outline->FindPath("Outline/Fade/Right")).right(),
                                 WorldRectOf(*outline->FindPath("Outline/Fade/Top")).top());
        const WorldRect button = WorldRectOf(*Named(want));
        const float halfHeight = app->engine().cameraOrthographicSize();
        const WorldRect screen{{0, 0}, {halfHeight * 2 * 540 / 960, halfHeight * 2}};
        EXPECT_TRUE(Encloses(screen, around)) << want;
        if (want == "Setting Button") {
            EXPECT_TRUE(around.Contains(button.centre));
        } else {
            EXPECT_TRUE(Encloses(around, button)) << want;
            EXPECT_GT(around.size.x, button.size.x + 20) << want;
        }
    }
}

TEST_F(PadGame, TheButtonsPressAsClicksDo) {
    Start();
    Game& game = app->game();
    const auto credit = game._credit;
    Pad(PadButton::X);  // bet one
    EXPECT_EQ(game._bet, 1);
    Pad(PadButton::Y);  // max bet, which spins
    EXPECT_EQ(game._bet, 2);
    EXPECT_TRUE(game.isSpinning);
    EXPECT_EQ(game._credit, credit - 2);
    Pad(PadButton::X);  // a click on bet one during a spin does nothing
    EXPECT_EQ(game._bet, 2);
    ASSERT_NO_FATAL_FAILURE(Settle());

    // With the focus shown A presses the focused button...
    Move(Dir::Left);
    Move(Dir::Left);
    Move(Dir::Left);
    ASSERT_EQ(Focused(), "Bet One Button");
    Pad(PadButton::A);
    EXPECT_EQ(game._bet, 1);
    EXPECT_FALSE(game.isSpinning);
    // ... a disabled one keeps the focus and ignores it ...
    Named("Bet Max Button")->button->interactable = false;
    Move(Dir::Right);
    EXPECT_EQ(Focused(), "Spin Button") << "moves pass over disabled buttons";
    Move(Dir::Left);
    EXPECT_EQ(Focused(), "Bet One Button");
    Named("Bet One Button")->button->interactable = false;
    Named("Bet Max Button")->button->interactable = true;
    Pad(PadButton::A);
    EXPECT_EQ(Focused(), "Bet One Button");
    EXPECT_EQ(game._bet, 1);
    Named("Bet One Button")->button->interactable = true;
    Move(Dir::Left);
    ASSERT_EQ(Focused(), "Leaderboard Button");
    Move(Dir::Right);
    ASSERT_EQ(Focused(), "Bet One Button");
    Pad(PadButton::A);
    EXPECT_EQ(game._bet, 2) << "bet one again: back to 2";

    // ... and a click of the mouse hides it: A spins again.
    app->PointerUsed();
    app->RunFrames(1);
    EXPECT_EQ(Focused(), "");
    EXPECT_EQ(Named(GamepadFocus::kNodeName), nullptr) << "the outline is gone";
    const auto before = game._credit;
    Pad(PadButton::A);
    EXPECT_TRUE(game.isSpinning);
    EXPECT_EQ(game._credit, before - 2);
    Move(Dir::Right);
    EXPECT_EQ(Focused(), "Bet One Button") << "shown again where it was, not moved";
}

TEST_F(PadGame, StartOpensTheSettingsAndBClosesTheTopPopup) {
    Start();
    Node& root = app->engine().root();
    Pad(PadButton::B);
    EXPECT_EQ(TopScreen(root), nullptr) << "B on the machine does nothing";
    EXPECT_FALSE(app->game().isSpinning);

    Move(Dir::Up);
    Move(Dir::Up);
    ASSERT_EQ(Focused(), "Setting Button");
    Pad(PadButton::Start);
    ASSERT_NE(TopScreen(root), nullptr);
    EXPECT_EQ(TopScreen(root)->name(), "Info Popup");
    app->RunFrames(1);
    EXPECT_EQ(Focused(), "Sound") << "the popup's first button";
    Move(Dir::Down);
    EXPECT_EQ(Focused(), "Achievement");
    Move(Dir::Down);
    EXPECT_EQ(Focused(), "Leaderboard");
    Move(Dir::Up);
    EXPECT_EQ(Focused(), "Achievement");
    Pad(PadButton::Start);
    EXPECT_EQ(TopScreen(root)->name(), "Info Popup") << "the gear is under the dimmer";
    Pad(PadButton::Y);
    EXPECT_FALSE(app->game().isSpinning) << "so is max bet";
    Pad(PadButton::B);
    app->RunFrames(2);
    EXPECT_EQ(TopScreen(root), nullptr) << "closed as its close button does";
    EXPECT_EQ(Focused(), "Setting Button") << "back where it was before the popup";

    // A confirm's B is its cancel; an alert's is its only button.
    std::vector<std::string> answers;
    app->game().ShowConfirm(
        "Sure?", "Really?", "Yes", "No", [&](bool ok) { answers.push_back(ok ? "yes" : "no"); },
        "");
    app->game().ShowAlert(
        "Done", "It is done.", "OK", [&] { answers.push_back("ok"); }, "");
    app->RunFrames(1);
    EXPECT_EQ(Focused(), "Ok Button");
    Pad(PadButton::B);
    Pad(PadButton::B);
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "no"}));
    EXPECT_EQ(TopScreen(root), nullptr);
    // The pay table's close button has a longer name.
    app->KeyPressed("f1");
    app->RunFrames(1);
    ASSERT_TRUE(app->game().IsPayTableOpen());
    Pad(PadButton::B);
    EXPECT_FALSE(app->game().IsPayTableOpen());
}

TEST_F(PadGame, BLeavesAQuestionThatWaitsForItsAnswer) {
    Start({"ads.interstitial_fill=0"});  // the consent form and the notification question
    Node& root = app->engine().root();
    ASSERT_NE(TopScreen(root), nullptr);
    EXPECT_EQ(TopScreen(root)->name(), "Consent Form");
    Pad(PadButton::B);
    app->RunFrames(2);
    EXPECT_EQ(TopScreen(root)->name(), "Consent Form");
    Move(Dir::Down);
    EXPECT_EQ(Focused(), "Do Not Consent");
    Move(Dir::Right);
    EXPECT_EQ(Focused(), "Consent");
    Pad(PadButton::A);
    app->RunFrames(30);
    ASSERT_NE(TopScreen(root), nullptr);
    EXPECT_EQ(TopScreen(root)->name(), "Notification Permission");
    EXPECT_EQ(Focused(), "Don't Allow");
}

TEST_F(PadGame, TheOutlineIsInThePicture) {
    Start();
    OffscreenCanvas canvas(540, 960, app->resources());
    Engine& engine = app->engine();
    engine.SetRenderer([&](Node& root) { canvas.Render(root, engine.cameraOrthographicSize()); });
    app->RunFrames(1);
    // Half way across the top of the ring around the spin button.
    const ScreenMapping mapping = canvas.Mapping(engine.cameraOrthographicSize());
    const WorldRect spin = WorldRectOf(*Named("Spin Button"));
    const Vec2 onRing = mapping.ToPixels({spin.centre.x, spin.top() + 5.0f + 2.5f});
    const auto x = static_cast<int>(onRing.x), y = static_cast<int>(onRing.y);
    const OffscreenCanvas::Pixel without = canvas.At(x, y);
    Move(Dir::Up);
    ASSERT_EQ(Focused(), "Spin Button");
    const OffscreenCanvas::Pixel with = canvas.At(x, y);
    EXPECT_EQ(with, (OffscreenCanvas::Pixel{255, 255, 255, 255}));
    EXPECT_NE(without, with);
    app->PointerUsed();
    app->RunFrames(1);
    EXPECT_EQ(canvas.At(x, y), without);
    engine.SetRenderer(nullptr);
}

// ---- SDL's pads, through the window ----

// The dummy driver gives no window the keyboard focus, and SDL holds back a
// pad's events from a window without it unless told otherwise.
class PadWindow : public testing::ScratchDirTest {
  protected:
    PadWindow() : ScratchDirTest("vornel-pad-window-") {
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        window = std::make_unique<GameWindow>("Vornel Slots", 270, 480);
        window->events.pad = [this](const PadEvent& e) { seen.push_back(e); };
    }
    // What the next pump of the window's events brings.
    std::vector<std::string> Pump() {
        seen.clear();
        window->PumpEvents(568.0f);
        std::vector<std::string> out;
        for (const PadEvent& e : seen) out.push_back(Describe(e));
        return out;
    }
    using Seen = std::vector<std::string>;

    std::unique_ptr<GameWindow> window;
    std::vector<PadEvent> seen;
};

TEST_F(PadWindow, PadsComeAndGoWhileTheGameRuns) {
    EXPECT_EQ(Pump(), Seen{});
    auto first = std::make_unique<VirtualGamepad>();
    EXPECT_EQ(Pump(), Seen{"connected"});
    const int firstId = seen.at(0).pad;
    for (PadButton b : {PadButton::A, PadButton::B, PadButton::X, PadButton::Y, PadButton::Start}) {
        first->Tap(b);
        EXPECT_EQ(Pump(), Seen{std::string(PadButtonName(b))});
    }
    first->TapDpad(Dir::Down);
    EXPECT_EQ(Pump(), Seen{"down"});
    EXPECT_FALSE(seen.at(0).repeat);
    first->SetStick(0.3f, 0.0f);
    EXPECT_EQ(Pump(), Seen{}) << "inside the dead zone";
    first->SetStick(0.9f, 0.1f);
    EXPECT_EQ(Pump(), Seen{"right"});
    first->SetStick(0.0f, 0.0f);
    EXPECT_EQ(Pump(), Seen{});

    // A second pad beside it, each known by its own number.
    auto second = std::make_unique<VirtualGamepad>();
    EXPECT_EQ(Pump(), Seen{"connected"});
    const int secondId = seen.at(0).pad;
    EXPECT_NE(secondId, firstId);
    second->Tap(PadButton::A);
    first->Tap(PadButton::B);
    EXPECT_EQ(Pump(), (Seen{"a", "b"}));
    EXPECT_EQ(seen.at(0).pad, secondId);
    EXPECT_EQ(seen.at(1).pad, firstId);

    // Pulled out, and plugged in again.
    first.reset();
    EXPECT_EQ(Pump(), Seen{"disconnected"});
    EXPECT_EQ(seen.at(0).pad, firstId);
    first = std::make_unique<VirtualGamepad>();
    EXPECT_EQ(Pump(), Seen{"connected"});
    first->Tap(PadButton::Y);
    second->TapDpad(Dir::Left);
    EXPECT_EQ(Pump(), (Seen{"y", "left"}));
    second.reset();
    first.reset();
    EXPECT_EQ(Pump(), (Seen{"disconnected", "disconnected"}));
}

TEST_F(PadWindow, TheFramePaceWakesForAPad) {
    VirtualGamepad pad;
    Pump();
    // An idle pace of 1 frame a second sleeps a second: a press wakes it.
    window->Pace(1);
    std::thread presser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pad.SetButton(PadButton::A, true);
    });
    const auto start = std::chrono::steady_clock::now();
    window->Pace(1);
    const auto waited = std::chrono::steady_clock::now() - start;
    presser.join();
    EXPECT_LT(waited, std::chrono::milliseconds(700));
    EXPECT_EQ(Pump(), Seen{"a"});

    // A direction held down wakes it when it is due to move again.
    pad.SetDpad(Dir::Up, true);
    EXPECT_EQ(Pump(), Seen{"up"});
    window->Pace(1);
    window->Pace(1);
    EXPECT_EQ(Pump(), Seen{"again up"});
    pad.SetDpad(Dir::Up, false);
    EXPECT_EQ(Pump(), Seen{});
}

TEST_F(PadWindow, APadPlaysTheGameThroughTheWindow) {
    {
        GameApp app(testing::QuietGame(dir, 5));
        window->events.pad = [&](const PadEvent& e) { app.PadInput(e); };
        const auto frame = [&] {
            window->PumpEvents(app.engine().cameraOrthographicSize());
            app.Step(1.0 / 60.0);
        };
        for (int i = 0; i < 30; ++i) frame();
        const auto focused = [&] {
            GamepadFocus* focus = app.gamepad().focus();
            Node* b = focus != nullptr ? focus->focused() : nullptr;
            return b != nullptr ? b->name() : std::string();
        };

        // Plugged in after the start.
        auto pad = std::make_unique<VirtualGamepad>();
        frame();
        pad->TapDpad(Dir::Left);
        frame();
        EXPECT_EQ(focused(), "Spin Button");
        pad->TapDpad(Dir::Left);
        frame();
        pad->TapDpad(Dir::Left);
        frame();
        EXPECT_EQ(focused(), "Bet One Button");
        pad->Tap(PadButton::A);
        frame();
        EXPECT_EQ(app.game()._bet, 1);

        // Out and in again: the new pad goes on where the focus was.
        pad.reset();
        frame();
        pad = std::make_unique<VirtualGamepad>();
        frame();
        pad->Tap(PadButton::Start);
        frame();
        ASSERT_NE(TopScreen(app.engine().root()), nullptr);
        EXPECT_EQ(TopScreen(app.engine().root())->name(), "Info Popup");
        frame();
        EXPECT_EQ(focused(), "Sound");
        pad->Tap(PadButton::B);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(TopScreen(app.engine().root()), nullptr);
        EXPECT_EQ(focused(), "Bet One Button");
    }
}

}  // namespace
}  // namespace vornel
