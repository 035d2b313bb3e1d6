// Game: the machine screen, built once at start-up.
//
//   gameView
//   └ Game BG (tiled pattern, whole window)
//     ├ Machine (frame, 648 x H, at the safe area's centre)
//     │ ├ Reel Box: Panel i (masked) > Reel_i;  ReelCover_i;  Line
//     │ ├ Dashboard: Bet, Winnings, Credits (each: shadow "8"s, red number, label)
//     │ └ Buttons: Spin, Bet Max, Bet One, Leaderboard, Free Credits
//     └ Setting Button (35 in from the safe area's top-right corner)
//
// From the top of the content: gap S, reel box (300), gap S, dashboard (90),
// gap S, buttons (90), whose bottom lies on M.

#include <algorithm>
#include <string>

#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Blink.h"
#include "presentation/Effect.h"
#include "presentation/Number.h"
#include "reels/Reel.h"

namespace vornel {

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kNumberOutline{150.0f / 255.0f, 0, 0, 1};
const Color kDigitShadow = Color::FromBytes(100, 90, 90, 128);

// The parent takes ownership of the child, and the position is in the parent's own coordinates.
// The returned reference is borrowed from the tree, so it must not outlive the node.
Node& Place(Node& parent, std::unique_ptr<Node> child, float x, float y) {
    Node& n = parent.AddChild(std::move(child));
    n.localPosition = {x, y, 0.0f};
    return n;
}

// A counter's shadow and number both come through here, so they share font, size 45 and the offset
// (0, 5). The red digits fall on the unlit ones as long as both get the same box and anchor.
Node& NumberLabel(Node& holder, const char* name, const std::string& text, Color color, Vec2 size,
                  TextAnchor anchor) {
    return Place(holder,
                 Game::CreateLabel(name, Game::NUMBER_FONT, text, 45, color, size, anchor, 1.0f), 0,
                 5);
}

// One counter window on the dashboard: the unlit "8"s, the red number over
// them and the word above.
struct Counter {
    // Also the key that Prefix looks up, so renaming a holder can change the names of its child
    // nodes.
    const char* holder;  // "Bet", "Winnings", "Credits"
    Vec2 size;
    float x;
    const char* shadow;
    Color shadowColor;
    Vec2 labelSize;
    TextAnchor anchor;
    std::string number;
    const char* word;
    Vec2 wordSize;
};

// The holder's node names: "Bet Shadow", "Win Number", "Credit Label"...
std::string Prefix(const char* holder) {
    const std::string h = holder;
    if (h == "Winnings") return "Win";
    if (h == "Credits") return "Credit";
    return h;
}

Node& AddCounter(Node& dashboard, const Counter& c) {
    Node& holder =
        Place(dashboard,
              Game::CreateImage(c.holder, "Images/number_bg_s", c.size, kWhite, DrawMode::Sliced),
              c.x, -10);
    const std::string prefix = Prefix(c.holder);
    // The shadow goes in before the number so that the red digits are drawn over it; swapped, the
    // "8"s would cover the count.
    NumberLabel(holder, (prefix + " Shadow").c_str(), c.shadow, c.shadowColor, c.labelSize,
                c.anchor);
    Node& number =
        NumberLabel(holder, (prefix + " Number").c_str(), c.number, kRed, c.labelSize, c.anchor);
    number.outline.emplace();
    number.outline->color = kNumberOutline;
    Place(holder,
          Game::CreateLabel(prefix + " Label", Game::COMMON_FONT, c.word, 25, kWhite, c.wordSize,
                            TextAnchor::MiddleCenter, 1.0f),
          0, 40);
    return number;
}

}  // namespace

// Heights are measured from the machine's centre: T is the top of the content, M its bottom, and S
// the gap left when reel box, dashboard and buttons (300 + 90 + 90 = 480) are taken out and the
// rest is split in three. With SAFE_SIZE.y = 1336, H is 1236, T is 98 and the first term of M is
// -508; if that term is the larger, S = (98 + 508 - 480) / 3 = 42.
Game::Layout Game::ComputeLayout() const {
    Layout l;
    l.H = (SAFE_SIZE.y + 1136.0f) * 0.5f;
    l.T = l.H * 0.5f - 520.0f;
    // The higher limit wins: 110 above the machine's lower edge, or BANNER_HEIGHT above the safe
    // area's, so the buttons clear both.
    l.M = std::max(110.0f - l.H * 0.5f, BANNER_HEIGHT - SAFE_SIZE.y * 0.5f);
    l.S = (l.T - l.M - 480.0f) / 3.0f;
    return l;
}

// Builds the tree from back to front and keeps borrowed pointers to the reels, covers, counters
// and blink. _reelIndex, _bet, _win and _credit must hold their starting values by now, since
// reels and counters are filled from them here. The callbacks capture this, so the Game has to
// outlive the nodes.
void Game::InitGameView() {
    NoteService("InitGameView");
    if (gameView == nullptr) return;
    const Layout layout = ComputeLayout();

    // 1-3.
    Node& bg =
        Place(*gameView,
              CreateImage("Game BG", "Images/pattern", WIN_SIZE, kWhite, DrawMode::Tiled), 0, 0);
    // Centred on the safe area, so its children can use the heights from ComputeLayout as local
    // positions.
    Node& machine =
        Place(bg, CreateImage("Machine", "Images/bg", {648, layout.H}, kWhite, DrawMode::Sliced),
              SAFE_POSITION.x, SAFE_POSITION.y);
    // Hangs on the background and not on the machine, so it follows the safe area's corner
    // whatever H is. In a safe area 640 wide it sits 320 - 35 = 285 right of the centre.
    Place(bg,
          CreateButton(
              "Setting Button", "Images/bt_setting", {},
              [this] {
                  // With a delay of 0 PlaySound takes its one-shot path and leaves the source's
                  // own clip alone.
                  PlaySound(buttonSound, 1.0f, 0.0);
                  ShowInfo();
              },
              "", ""),
          SAFE_POSITION.x + SAFE_SIZE.x * 0.5f - 35.0f,
          SAFE_POSITION.y + SAFE_SIZE.y * 0.5f - 35.0f);

    // 4-8: the reel box with its masked panels, the covers over them, the payline on top.
    Node& box = Place(machine,
                      CreateImage("Reel Box", "Images/box", {615, 298}, Color32{16, 166, 166, 255},
                                  DrawMode::Sliced),
                      0, layout.T - layout.S - 150.0f);
    // Filled in reel order, so _reels[i] is reel i; the nodes own the reels and this list borrows
    // them.
    _reels.clear();
    for (int i = 0; i < REEL_COUNT; ++i) {
        Node& panel = Place(box, CreateImage("Panel", "Images/reel", {}, kWhite, DrawMode::Simple),
                            -200.0f + 200.0f * static_cast<float>(i), 0);
        // InitReel lays out the whole strip as one tall column; without the mask its other cells
        // would show above and below the panel.
        panel.mask.emplace();
        panel.mask->showGraphic = true;
        Node& reelNode = Place(panel, std::make_unique<Node>("Reel_" + std::to_string(i)), 0, 0);
        reelNode.size = {200, 200};
        Reel& reel = reelNode.AddBehaviour<Reel>(engine_);
        // InitReel names the cells after this node, as in "Reel_0_5", so the node has its name
        // before this call.
        reel.InitReel(i, REEL[i], _reelIndex[i]);
        // The third callback may stay empty because Reel tests it before calling.
        reel.SetCallbacks([this](int gap, int index) { OnReelBroken(gap, index); },
                          [this](int tag) { OnReelStopped(tag); }, nullptr);
        _reels.push_back(&reel);
    }
    _reelCovers.clear();
    // A loop of its own adds the covers after all the panels, so they lie over the reels. They use
    // the same x as the panels: -200, 0 and 200 for i = 0, 1 and 2.
    for (int i = 0; i < REEL_COUNT; ++i) {
        Node& cover = Place(box,
                            CreateImage("ReelCover_" + std::to_string(i), "Images/reel_cover", {},
                                        kWhite, DrawMode::Simple),
                            -200.0f + 200.0f * static_cast<float>(i), 0);
        cover.image->catchesInput = false;
        _reelCovers.push_back(&cover.AddBehaviour<Effect>(engine_));
    }
    Place(box, CreateImage("Line", "Images/line_0", {}, kWhite, DrawMode::Simple), 0, 0)
        .image->catchesInput = false;

    // 9-12: the dashboard with its three counters.
    Node& dashboard = Place(
        machine,
        CreateImage("Dashboard", "Images/dashboard_pattern", {606, 100}, kWhite, DrawMode::Tiled),
        0, layout.T - 2.0f * layout.S - 345.0f);

    betNumber = &AddCounter(dashboard, {"Bet",
                                        {74, 55},
                                        240,
                                        "8",
                                        SHADOW_COLOR,
                                        {40, 100},
                                        TextAnchor::MiddleCenter,
                                        std::to_string(_bet),
                                        "BET",
                                        {200, 100}});
    winNumber = &AddCounter(dashboard, {"Winnings",
                                        {151, 55},
                                        90,
                                        "8,888",
                                        kDigitShadow,
                                        {100, 80},
                                        TextAnchor::MiddleRight,
                                        text::FormatN0(_win),
                                        "WINNINGS",
                                        {150, 80}});
    Node& creditText = AddCounter(dashboard, {"Credits",
                                              {253, 55},
                                              -150,
                                              "888,888,888",
                                              kDigitShadow,
                                              {210, 80},
                                              TextAnchor::MiddleRight,
                                              text::FormatN0(_credit),
                                              "CREDITS",
                                              {250, 80}});
    creditNumber = &creditText.AddBehaviour<Number>();
    // Sets the shown value and the target together, so no count-up from zero starts. From here
    // Number writes the text, in plain digits: 12500 where FormatN0 gave "12,500".
    creditNumber->SetNumber(_credit);

    // 13-18: the button row.
    Node& buttons =
        Place(machine, std::make_unique<Node>("Buttons"), 0, layout.T - 3.0f * layout.S - 435.0f);
    // The row is filled from right to left, in steps of 110 except for 120 between Spin and Bet
    // Max.
    Place(
        buttons,
        CreateButton(
            "Spin Button", "Images/bt_spin", {}, [this] { StartSpin(); }, "Images/bt_spin_on", ""),
        220, 5);
    Place(buttons,
          CreateButton(
              "Bet Max Button", "Images/bt_betmax", {}, [this] { OnMaxBet(); },
              "Images/bt_betmax_on", ""),
          100, 0);
    Place(buttons,
          CreateButton(
              "Bet One Button", "Images/bt_betone", {}, [this] { OnBetOne(); },
              "Images/bt_betone_on", ""),
          -10, 0);
    Place(buttons,
          CreateButton(
              "Leaderboard Button", "Images/bt_leader", {}, [this] { OnLeaderBoard(); },
              "Images/bt_leader_on", ""),
          -120, 0);
    Node& free = Place(buttons,
                       CreateButton(
                           "Free Credits Button", "Images/bt_free", {},
                           [this] {
                               PlaySound(buttonSound, 1.0f, 0.0);
                               ShowFreeCredits();
                           },
                           "Images/bt_free_on", ""),
                       -230, 0);

    freeCreditBlink = &free.AddBehaviour<Blink>();
    freeCreditBlink->StartBlink("Images/bt_free_fire");
}

}  // namespace vornel
