#include "app/Autoplay.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "app/GamepadFocus.h"
#include "app/ScriptedPresses.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/log/PlatformLog.h"

namespace vornel {

namespace {

enum class When {
    Enabled,      // as soon as the button is there and enabled
    AdOver,       // a full-screen ad: once its countdown is over
    FreeCredits,  // the free-credits popup's own rule
};

// When this screen is on top (with this title, for the game's dialogs), press
// that. The cautious answer to every question: nothing given away, nothing
// signed up for, nothing opened outside the game.
struct Answer {
    std::string_view screen;  // the node name of the screen on top
    std::string_view title;   // a dialog's title (as written, with its markup); empty: any
    std::string_view press;   // the button pressed
    When when;
    std::string_view name;  // the answer, as counted and reported
};

constexpr std::array kAnswers{
    // The platform's screens.
    Answer{"Consent Form", {}, "Do Not Consent", When::Enabled, "consent form: Do Not Consent"},
    Answer{"Notification Permission",
           {},
           "Don't Allow",
           When::Enabled,
           "notification question: Don't Allow"},
    Answer{"Sign In Dialog", {}, "Cancel", When::Enabled, "sign-in: Cancel"},
    Answer{"Notification Settings", {}, "Close", When::Enabled, "notification settings: Close"},
    Answer{"Leaderboard", {}, "Close", When::Enabled, "leaderboard: Close"},
    Answer{"Achievements", {}, "Close", When::Enabled, "achievements: Close"},
    // A rewarded video is closed only once it has earned its reward.
    Answer{"Interstitial Ad", {}, "Close Ad", When::AdOver, "interstitial: Close Ad"},
    Answer{"Video Ad", {}, "Close Ad", When::AdOver, "second network's video: Close Ad"},
    Answer{"Rewarded Ad", {}, "Close Ad", When::AdOver, "rewarded video: Close Ad"},
    Answer{"Rewarded Video Ad",
           {},
           "Close Ad",
           When::AdOver,
           "second network's rewarded video: Close Ad"},
    // The game's dialogs and popups.
    Answer{"Confirm Popup", "Enjoying Vornel SLOTS?", "Cancel Button", When::Enabled,
           "review prompt: Later"},
    Answer{"Confirm Popup", "Free Credits Alarm<i>!</i>", "Cancel Button", When::Enabled,
           "reminder question: CLOSE"},
    Answer{"Alert Popup", "Earned Credits", "Ok Button", When::Enabled, "earned credits: COLLECT"},
    Answer{"Alert Popup", "Ads Not Ready", "Ok Button", When::Enabled, "ads not ready: OK"},
    Answer{"Alert Popup", "Progress Not Saved", "Ok Button", When::Enabled,
           "progress not saved: OK"},
    Answer{"Free Credits Popup", {}, {}, When::FreeCredits, {}},
    Answer{"Banner Popup", {}, "Close Button", When::Enabled, "cross-promotion: Close"},
    Answer{"Info Popup", {}, "Close Button", When::Enabled, "settings: Close"},
    Answer{"Pay Table", {}, "Pay Table Close Button", When::Enabled, "pay table: Close"},
};

// What a full-screen ad's countdown says once it is over.
constexpr std::array<std::string_view, 2> kAdOver{"Reward earned!", "Thanks for watching"};

// A pause before asking again for a video that was not ready.
constexpr double kVideoRetrySeconds = 2.0;

bool Shown(const Node& node) {
    return node.active && !node.destroyed() && !node.pendingDestroy();
}

// The title of a game dialog: the first "Title" of its panel (the body that
// follows has the same name). Empty for a screen without one.
std::string_view TitleOf(const Node& screen) {
    const Node* panel = screen.FindChild("Popup");
    if (panel == nullptr) return {};
    for (const auto& child : panel->children()) {
        if (child->name() == "Title" && child->text) return child->text->text;
    }
    return {};
}

std::string Describe(const Node& screen) {
    std::string out = "\"" + platform_log::Excerpt(screen.name()) + "\"";
    if (const std::string_view title = TitleOf(screen); !title.empty()) {
        out += " titled \"" + platform_log::Excerpt(std::string(title)) + "\"";
    }
    return out;
}

const Answer* AnswerFor(const Node& screen) {
    const std::string_view title = TitleOf(screen);
    for (const Answer& a : kAnswers) {
        if (a.screen == screen.name() && (a.title.empty() || a.title == title)) return &a;
    }
    return nullptr;
}

Node* EnabledButton(Node& screen, std::string_view name) {
    Node* node = FindTopmostNamed(screen, name);
    if (node == nullptr || !node->button || !node->button->interactable) return nullptr;
    return node;
}

bool AdOver(Node& screen) {
    const Node* countdown = FindTopmostNamed(screen, "Countdown");
    if (countdown == nullptr || !countdown->text) return false;
    for (std::string_view over : kAdOver) {
        if (countdown->text->text == over) return true;
    }
    return false;
}

}  // namespace

Autoplay::Autoplay(Engine& engine, PointerInput& input, const Game& game, int spins,
                   double stallSeconds)
    : engine_(engine), input_(input), game_(game), spins_(spins), stallSeconds_(stallSeconds) {}

void Autoplay::BeforeFrame() {
    if (finished_) return;
    if (started_ == std::chrono::steady_clock::time_point{}) {
        started_ = std::chrono::steady_clock::now();
        lastEnded_ = engine_.time();
    }
    engine_.PostEvent([this] { Act(); });
}

void Autoplay::AfterFrame() {
    if (finished_) return;
    if (game_.isSpinning) {
        spinning_ = true;
    } else if (spinning_) {
        spinning_ = false;
        ++settled_;
        lastEnded_ = engine_.time();
        if (settled_ >= spins_) {
            finished_ = true;
            ended_ = std::chrono::steady_clock::now();
            return;
        }
    }
    if (engine_.time() - lastEnded_ > stallSeconds_) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.0f", stallSeconds_);
        Stop(std::string("no spin ended in ") + seconds + " s of game time; on top: " + OnTop());
    }
}

std::string Autoplay::OnTop() {
    if (Node* screen = TopScreen(engine_.root())) return Describe(*screen);
    return game_.isSpinning ? "the machine, its spin under way" : "the machine";
}

void Autoplay::Act() {
    if (finished_) return;
    Node* screen = TopScreen(engine_.root());
    if (screen == nullptr) {
        OnMachine();
        return;
    }
    const Answer* answer = AnswerFor(*screen);
    if (answer == nullptr) {
        Stop("no answer for the screen on top: " + Describe(*screen));
        return;
    }
    switch (answer->when) {
        case When::Enabled:
            Press(*screen, answer->press, std::string(answer->name));
            break;
        case When::AdOver:
            if (AdOver(*screen)) Press(*screen, answer->press, std::string(answer->name));
            break;
        case When::FreeCredits:
            OnFreeCredits(*screen);
            break;
    }
}

void Autoplay::OnMachine() {
    if (game_.isSpinning) return;  // the reels or the count-up of the spin before
    Node& root = engine_.root();
    // SPIN would open the free-credits popup with a balance below the bet; at 0
    // that is where the credits are.
    if (game_._credit > 0 && game_._credit < game_._bet) {
        Press(root, "Bet One Button", "machine: BET ONE (the balance is below the bet)");
        return;
    }
    Press(root, "Spin Button", "machine: SPIN");
}

void Autoplay::OnFreeCredits(Node& screen) {
    // Its panel goes first when it closes: the dimmer and "LOADING..." wait for
    // the interstitial.
    if (FindTopmostNamed(screen, "Close Button") == nullptr) return;
    if (Press(screen, "Hourly Button", "free credits: hourly bonus")) return;
    if (Press(screen, "Daily Button", "free credits: daily bonus")) return;
    if (game_._credit > 0) {
        Press(screen, "Close Button", "free credits: Close");
        return;
    }
    // At 0 the video, when its countdown is over; until then, wait for it.
    if (engine_.time() < videoNotBefore_) return;
    if (Press(screen, "Video Button", "free credits: video")) {
        // Pressed too soon, it says "Ads Not Ready": ask again after a pause.
        videoNotBefore_ = engine_.time() + kVideoRetrySeconds;
    }
}

bool Autoplay::Press(Node& screen, std::string_view name, const std::string& answer) {
    Node* button = EnabledButton(screen, name);
    if (button == nullptr || !Shown(*button)) return false;
    ClickAt(*button, input_);
    ++answers_[answer];
    return true;
}

void Autoplay::Stop(const std::string& why) {
    if (!failure_.empty()) return;
    failure_ =
        why + " (" + std::to_string(settled_) + " of " + std::to_string(spins_) + " spins ended)";
    finished_ = true;
    ended_ = std::chrono::steady_clock::now();
    std::fprintf(stderr, "vornel-slots: --autoplay: %s\n", failure_.c_str());
}

std::string Autoplay::Report() const {
    const double seconds = std::chrono::duration<double>(ended_ - started_).count();
    char line[128];
    std::snprintf(line, sizeof line, "%d spins in %.1f s: %.2f spins/s", settled_, seconds,
                  seconds > 0.0 ? settled_ / seconds : 0.0);
    return line;
}

std::string Autoplay::AnswersReport() const {
    std::string out = "answers:";
    const char* separator = " ";
    for (const auto& [name, count] : answers_) {
        out += separator + name + " " + std::to_string(count);
        separator = ", ";
    }
    return out;
}

}  // namespace vornel
