// Game: the pay table screen. Every line is the evaluator's own (its example
// symbols, and the payouts EvaluateLine gives them at each bet), with the two
// rules the pictures cannot show and the machine's exact return per credit.
// Closed by its close button, Escape, the pad's B or a click outside.

#include <cmath>
#include <cstdio>
#include <string>

#include "core/Game.h"
#include "core/PayTableLines.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/PopupParts.h"

namespace vornel {

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kGold{1.0f, 0.86f, 0.35f, 1.0f};
constexpr Color kStripe{1.0f, 1.0f, 1.0f, 0.07f};
constexpr Vec2 kPanelSize{600, 960};
constexpr float kFirstRowY = 318.0f;
constexpr float kRowStep = 49.0f;
constexpr Vec2 kSymbolSize{78, 37};  // the reel cells' 170 x 80, scaled down
constexpr std::array<float, 3> kSymbolX{-249.0f, -167.0f, -85.0f};  // off the frame too
// The payouts' columns, their numbers clear of the panel's gold frame (14
// units inside its edge at 300) at the widest, "12,500".
constexpr std::array<float, 2> kPayoutX{164.0f, 242.0f};

// Every text of the screen is outlined, as on the settings popup.
Node& Label(Node& parent, std::string_view name, std::string_view text, int fontSize,
            Color colour, Vec2 size, Vec3 at, TextAnchor anchor = TextAnchor::MiddleCenter) {
    Node& l = popup::Label(parent, name, text, fontSize, colour, size, at, anchor);
    popup::Outline(l);
    return l;
}

// As vornel-sim prints it: "2.7008".
std::string Credits(double perCredit) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", perCredit);
    return text;
}

}  // namespace

void Game::ShowPayTable() {
    NoteService("ShowPayTable");
    if (coverView == nullptr || IsPayTableOpen()) return;
    Node& bg = AddDimmer("Pay Table");
    payTable_ = &bg;
    payTableLife_ = bg.lifetime();
    const auto close = [this] {
        PlaySound(buttonSound, 1.0f, 0.0);
        ClosePayTable();
    };
    // A click on the dimmer closes; one on the panel does nothing.
    Node& outside = bg.AddChild(CreateButton("Pay Table Outside", "", WIN_SIZE, close, "", ""));
    outside.image->color = {0, 0, 0, 0};

    Node& panel = bg.AddChild(
        CreateImage("Pay Table Panel", "Images/popup_empty", kPanelSize, kWhite, DrawMode::Sliced));
    const Vec2 centre = PopupCenter();
    panel.localPosition = {centre.x, centre.y, 0};
    Node& shut = panel.AddChild(CreateButton("Pay Table Close Button", "Images/bt_close", {},
                                             close, "", ""));
    // On the corner but a little in: the panel is nearly as wide as a phone,
    // and the whole button stays on the screen.
    shut.localPosition = {kPanelSize.x / 2 - 18, kPanelSize.y / 2 - 18, 0};

    Label(panel, "Pay Table Title", "PAY TABLE", 44, kGold, {400, 60}, {0, 420, 0});
    Label(panel, "Pay Table Bet 1", "BET 1", 22, kWhite, {80, 30}, {kPayoutX[0], 366, 0});
    Label(panel, "Pay Table Bet 2", "BET 2", 22, kWhite, {80, 30}, {kPayoutX[1], 366, 0});

    float y = kFirstRowY;
    int row = 0;
    for (const PayTableLine& line : PayTableLines()) {
        const std::string prefix = "Pay Line " + std::to_string(line.type);
        if (row % 2 == 0) {
            Node& stripe = panel.AddChild(CreateImage(prefix + " Stripe", "",
                                                      {kPanelSize.x - 50, kRowStep}, kStripe,
                                                      DrawMode::Sliced));
            stripe.localPosition = {0, y, 0};
        }
        for (int reel = 0; reel < 3; ++reel) {
            Node& cell = panel.AddChild(CreateImage(
                prefix + " Symbol " + std::to_string(reel),
                "Images/item_" + std::to_string(line.symbols[reel]), kSymbolSize, DrawMode::Simple));
            cell.localPosition = {kSymbolX[reel], y, 0};
        }
        Label(panel, prefix + " Name", line.name, 20, kWhite, {160, 44}, {-38 + 80, y, 0},
              TextAnchor::MiddleLeft);
        for (int bet = 0; bet < 2; ++bet) {
            Label(panel, prefix + " Bet " + std::to_string(bet + 1),
                  text::FormatN0(line.payout[bet]), 26, kGold, {90, 40}, {kPayoutX[bet], y, 0});
        }
        y -= kRowStep;
        ++row;
    }

    Label(panel, "Pay Table Wild Rule", kWildRule, 21, kWhite, {540, 50}, {0, y - 8, 0});
    Label(panel, "Pay Table Multiplier Rule", kMultiplierRule, 21, kWhite, {540, 50},
          {0, y - 56, 0});
    Label(panel, "Pay Table Return",
          "Pays back " + Credits(PayTableReturn(1)) + " per credit at bet 1, " +
              Credits(PayTableReturn(2)) + " at bet 2",
          21, kGold, {540, 40}, {0, y - 104, 0});
}

bool Game::ClosePayTable() {
    if (!IsPayTableOpen()) return false;
    engine_.DestroyNow(*payTable_);
    payTable_ = nullptr;
    return true;
}

}  // namespace vornel
