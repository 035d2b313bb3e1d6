// Game: the confirm dialog, the alert and the review prompt.
//
//   coverView
//   └ "Confirm Popup" / "Alert Popup"   the dimmer: whole window, black at 0.5, swallows input
//     └ "Popup"                         540 x 400 panel at the popup centre
//       ├ "Title"    (0, 130)           title, 40
//       ├ "Title"    (0, 0)             body, 30; lowered when there is an icon
//       ├ "Icon"     (0, 50)            only with an icon
//       ├ "Ok Button"     (120, -125) confirm, (0, -125) alert
//       └ "Cancel Button" (-120, -125)  confirm only
//
// A button runs the caller's callback first and then destroys the dimmer, so a
// callback that opens another dialog does so while this one still exists.

#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/LinkOpener.h"

namespace vornel {

namespace {

constexpr Color kWhite{1, 1, 1, 1};

struct DialogPanel {
    Node* dimmer;
    Node* panel;
    Node* body;
};

// The dimmer, the panel, the title and the body, as both dialogs make them.
DialogPanel BuildPanel(Game& game, const char* dimmerName, std::string_view title,
                       std::string_view body, std::string_view icon, float iconBodyY) {
    Node& dimmer = game.AddDimmer(dimmerName);
    Node& panel = game.AddPopupPanel(dimmer, {540, 400});

    Node& titleLabel =
        panel.AddChild(Game::CreateLabel("Title", Game::COMMON_FONT, title, 40, game.TEXT_COLOR,
                                         Vec2{500, 200}, TextAnchor::MiddleCenter, 1.0f));
    titleLabel.localPosition = {0, 130, 0};

    Node& bodyLabel =
        panel.AddChild(Game::CreateLabel("Title", Game::COMMON_FONT, body, 30, game.TEXT_COLOR,
                                         Vec2{500, 200}, TextAnchor::MiddleCenter, 1.0f));
    bodyLabel.localPosition = {0, 0, 0};

    if (!icon.empty()) {
        bodyLabel.localPosition = {0, iconBodyY, 0};
        Node& iconNode =
            panel.AddChild(Game::CreateImage("Icon", icon, {90, 90}, kWhite, DrawMode::Sliced));
        iconNode.localPosition = {0, 50, 0};
    }
    return {&dimmer, &panel, &bodyLabel};
}

void AddButton(Node& panel, const char* name, const char* labelName, const char* file,
               std::string_view text, Vec3 position, Game::Callback action) {
    Node& button =
        panel.AddChild(Game::CreateButton(name, file, {220, 60}, std::move(action), "", ""));
    button.localPosition = position;
    Node& label =
        button.AddChild(Game::CreateLabel(labelName, Game::COMMON_FONT, text, 35, kWhite,
                                          Vec2{400, 100}, TextAnchor::MiddleCenter, 1.0f));
    label.outline.emplace();
    label.outline->color = {0, 0, 0, 1};
    label.localPosition = {0, 0, 0};
}

// Runs the callback, then takes the dialog away at once, unless the callback
// already did (a callback may end the whole screen).
template <class Call>
Game::Callback CloseAfter(Engine& engine, Node& dimmer, Call call) {
    return [&engine, dimmerNode = &dimmer, alive = dimmer.lifetime(), call]() {
        if (alive.expired()) return;
        call();
        if (!alive.expired()) engine.DestroyNow(*dimmerNode);
    };
}

}  // namespace

Vec2 Game::PopupCenter() const {
    return {SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT * 0.5f};
}

Node& Game::AddDimmer(std::string_view name, float alpha) {
    Node& dimmer = coverView->AddChild(
        CreateImage(name, "", WIN_SIZE, Color{0, 0, 0, alpha}, DrawMode::Sliced));
    dimmer.localPosition = {0, 0, 0};
    return dimmer;
}

Node& Game::AddPopupPanel(Node& dimmer, Vec2 size) {
    Node& panel = dimmer.AddChild(
        CreateImage("Popup", "Images/popup_empty", size, kWhite, DrawMode::Sliced));
    const Vec2 centre = PopupCenter();
    panel.localPosition = {centre.x, centre.y, 0};
    return panel;
}

void Game::ShowConfirm(std::string_view title, std::string_view body, std::string_view ok,
                       std::string_view cancel, std::function<void(bool)> callback,
                       std::string_view icon) {
    if (coverView == nullptr) return;
    const DialogPanel d = BuildPanel(*this, "Confirm Popup", title, body, icon, -35.0f);
    AddButton(*d.panel, "Ok Button", "Ok Label", "Images/bt_green", ok, {120, -125, 0},
              CloseAfter(engine_, *d.dimmer, [callback] {
                  if (callback) callback(true);
              }));
    AddButton(*d.panel, "Cancel Button", "Cancel Label", "Images/bt_gray", cancel, {-120, -125, 0},
              CloseAfter(engine_, *d.dimmer, [callback] {
                  if (callback) callback(false);
              }));
}

void Game::ShowAlert(std::string_view title, std::string_view body, std::string_view ok,
                     Callback callback, std::string_view icon) {
    if (coverView == nullptr) return;
    const DialogPanel d = BuildPanel(*this, "Alert Popup", title, body, icon, -30.0f);
    AddButton(*d.panel, "Ok Button", "Ok Label", "Images/bt_green", ok, {0, -125, 0},
              CloseAfter(engine_, *d.dimmer, [callback] {
                  if (callback) callback();
              }));
}

void Game::ShowReviewAlert(bool condition) {
    if (!condition) return;
    const std::string name = PROJECT_NAME;
    ShowConfirm(
        "Enjoying " + name + "?",
        "Are your enjoying '" + name + "'? Please rate and review '" + name +
            "'!\n\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F\u2B50\uFE0F",
        "Rate Now", "Later",
        [this, alive = node().lifetime()](bool ok) {
            if (!ok || alive.expired()) return;
            isReview = true;
            // Not kept (a full disk), the worst is being asked again next time.
            KeepOrLog({{std::string("isReview") + PROJECT_VERSION, "True"}});
            if (linkOpener != nullptr) linkOpener->Open(REVIEW_URL);
        },
        "");
}

}  // namespace vornel
