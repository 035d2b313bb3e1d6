#pragma once

// Puts the game together: settings, data directory, store, the engine and the
// scene with the controller, then runs frames.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace vornel {

class AudioOutput;
class Autoplay;
class Engine;
class DemoAdNetwork;
class Game;
class CacheWriter;
class CurlHttpClient;
class LocalGamesService;
class LocalNotificationCenter;
class PointerInput;
class GamepadControls;
struct PadEvent;
class Settings;
class WallClock;
struct ScreenMetrics;
class ResourceCatalog;
class TextMeasure;

// The settings a desktop run uses when no settings file is found.
extern const char* const kBuiltInSettings;

// The built-in settings, then the settings file (--settings, else the
// installed or source one), then the --set overrides. Throws naming the file
// or the key when one is broken.
Settings LoadSettings(const CommandLine& options);

// The layer above the game's popups where the platform draws its own screens.
inline constexpr const char* kSystemOverlayName = "System Overlay";
// Its first layer: the banner advertisement, under every other screen.
inline constexpr const char* kBannerLayerName = "Banner Layer";

class GameApp {
  public:
    explicit GameApp(const CommandLine& options);
    ~GameApp();

    // Runs one frame that lasted `duration` seconds, with the presses the
    // command line scheduled for it.
    void Step(double duration);
    // Runs `frames` frames of the command line's lengths (--fps, 60 by
    // default, and --long-frame).
    void RunFrames(int frames);
    // The length the command line gives the next frame of a headless run.
    double NextFrameLength() const;
    // The pointer over the node tree: the window's events and scripted presses.
    PointerInput& input();
    // Presses a node by name as a click at its centre would, in the next
    // frame's input step. False when no such node is on screen now.
    bool Press(std::string_view name);
    // Background and foreground.
    void Pause(bool paused);

    Engine& engine();
    Game& game();
    LocalNotificationCenter& notifications();
    DemoAdNetwork& adNetwork();
    LocalGamesService& games();
    CurlHttpClient& http();
    CacheWriter& cacheWriter();
    // The links a headless run was asked to open (a window opens them instead).
    std::vector<std::string> openedLinks() const;
    const WallClock& clock() const;
    const ScreenMetrics& screen() const;
    const ResourceCatalog& resources() const;
    // Texts measured as the renderer draws them, at the window's start size.
    TextMeasure& textMeasure();
    // The sound the game plays through: silent when headless.
    AudioOutput& audio();

    // A key the player pressed, by name ("space", "b", "m"). It reaches
    // `keyHandler` in the input step of the next frame, like the pointer.
    void KeyPressed(std::string_view name);
    std::function<void(std::string_view)> keyHandler;
    // Escape: closes the screen of ours over the machine (the pay table) in
    // the next frame's input step; false when there is none (Escape quits).
    bool CloseTopScreen();
    // Text the keyboard typed (UTF-8), for the text field that has the focus;
    // it arrives in the next frame's input step. "?" with no field opens the
    // pay table; other text with none is reported, unless `fromKeyboard`.
    void TypeText(std::string_view utf8, bool fromKeyboard = false);
    // What a game pad did (the window's pads, or a test's). Like a key, it
    // reaches the pad's controls in the input step of the next frame.
    void PadInput(const PadEvent& event);
    // The player clicked or touched the window: the pad's focus hides until
    // the pad moves it again.
    void PointerUsed();
    // What the pad's buttons do, and its focus.
    GamepadControls& gamepad();
    // The player of --autoplay, or none.
    Autoplay* autoplay();
    // The --press presses that pressed nothing and the --type texts that no
    // text field took, and those the run never reached (each reported on
    // stderr).
    int MissedPresses() const;
    // One line of the state, for the headless run.
    std::string Summary() const;

  private:
    // A pointer down and up at the node's centre, now (in an input step).
    void PressNow(std::string_view name);
    // Text for the focused field, now (in an input step); "?" with no field
    // opens the pay table. False when nothing took it.
    bool TakeText(const std::string& text);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
