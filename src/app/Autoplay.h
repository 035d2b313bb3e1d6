#pragma once

// The soak player of --autoplay SPINS: plays the game as a patient, cautious
// player would, through the same clicks as --press (a pointer down and up at
// a button's centre, in the input step), so it meets every popup and platform
// screen a player meets. It reads what a player sees: the screen on top, a
// dialog's title, whether a button is enabled, an ad's countdown, and from the
// machine whether its spin is over and the balance.
//
// On the machine, once the spin before is over: SPIN at the current bet; with
// a balance above 0 but below the bet, BET ONE first (a spin would only open
// the free-credits popup); at 0 SPIN all the same, which opens that popup.
// On any other screen, the answer of its row in the table of Autoplay.cpp:
// the cautious one (no consent, no notifications, no sign-in, "Later", alerts
// acknowledged, ads closed once their countdown is over); in the free-credits
// popup the bonuses that are ready are collected, the video is watched only at
// a balance of 0 (waiting for it when it is not ready), and otherwise the popup
// is closed.
//
// It stops the run, with one line on standard error, when a screen it has no
// answer for comes on top, or when no spin has ended for kStallSeconds of game
// time (naming what is on top), so that neither can hang a soak in silence.

#include <chrono>
#include <map>
#include <string>

namespace vornel {

class Engine;
class Game;
class Node;
class PointerInput;

class Autoplay {
  public:
    // Longer than any wait a patient player meets between two spins: the
    // video's minute at a balance of 0 and its 15 s, then a spin with the
    // count-up of its win.
    static constexpr double kStallSeconds = 180.0;

    Autoplay(Engine& engine, PointerInput& input, const Game& game, int spins,
             double stallSeconds = kStallSeconds);

    // Call before each frame: the look at the screen, and the press it leads
    // to, happen in that frame's input step.
    void BeforeFrame();
    // Call after each frame: counts the spins that ended; the stall guard.
    void AfterFrame();

    // Every spin asked for has ended, or the run was stopped.
    bool finished() const { return finished_; }
    // 0 once every spin has ended; 1 when stopped (said on stderr then).
    int exitCode() const { return failure_.empty() ? 0 : 1; }
    const std::string& failure() const { return failure_; }
    int settled() const { return settled_; }
    // How often each answer was given, by its name ("review prompt: Later").
    const std::map<std::string, int>& answers() const { return answers_; }
    // Stops the run, saying why on stderr with how many spins had ended.
    void Stop(const std::string& why);
    // "N spins in S s: X spins/s", S in real time since the first frame.
    std::string Report() const;
    // The answers given, "answers: consent form: Do Not Consent 1, ...".
    std::string AnswersReport() const;

  private:
    void Act();
    void OnMachine();
    void OnFreeCredits(Node& screen);
    // Presses the enabled button `name` of `screen`; false when there is none.
    bool Press(Node& screen, std::string_view name, const std::string& answer);
    std::string OnTop();

    Engine& engine_;
    PointerInput& input_;
    const Game& game_;
    int spins_;
    double stallSeconds_;

    int settled_ = 0;
    bool spinning_ = false;
    bool finished_ = false;
    double lastEnded_ = 0.0;  // game time of the last spin's end (or the start)
    // A video that was not ready is asked for again only after a pause.
    double videoNotBefore_ = 0.0;
    std::string failure_;
    std::map<std::string, int> answers_;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point ended_{};
};

}  // namespace vornel
