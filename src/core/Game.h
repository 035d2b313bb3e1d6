#pragma once

// The controller of the machine screen. It owns every piece of game state and
// the layout values the screen is built from, and runs the start-up that
// restores the stored state and starts the platform services.
//
// One class, many rooms: the members are defined in the file of the subsystem
// they belong to (core/ for state, start-up, outcome and pay table;
// presentation/ for the builders and sound; freecredits/, notifications/,
// online/, ads/ for the services).
//
// Lifecycle on the engine: construction (colours, achievement ids) ->
// Awake = the creation step (layout, pacing, ads, audio, channel) -> Start = the
// start step, before the first tick (restore state, build the screen, services)
// -> Update every frame -> OnApplicationPause on background and foreground.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ReelStrips.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Math.h"
#include "platform/engine/Parts.h"
#include "platform/engine/Screen.h"
#include "platform/services/SystemLanguage.h"

namespace vornel {

class AdsScript;
class Blink;
class Effect;
class Engine;
class Node;
class Number;
class Reel;
class ResourceCatalog;
class LinkOpener;
class NotificationService;
class GamesService;
class HttpClient;
class CacheWriter;
struct FreeCreditsPopup;
struct InfoPopup;
struct PixelImage;
class VideoAdsScript;

using NodeTemplate = std::function<std::unique_ptr<Node>()>;

// What comes with the scene: the sound clips, the two ad controllers and the
// big-win title template.
struct GameScene {
    AudioClipRef buttonSound;
    AudioClipRef stopSound;
    AudioClipRef winSound;
    AudioClipRef creditSound;
    std::vector<AudioClipRef> reelSound;  // at least one
    AdsScript* ads = nullptr;
    VideoAdsScript* videoAds = nullptr;
    // Makes a fresh big-win title (a node with its PopAnimation and animation).
    NodeTemplate resultTitle;
    // The platform's local-notification service (the creation step registers
    // the channel on it); none: nothing is scheduled.
    NotificationService* notifications = nullptr;
    // The platform's games service; none: the player is never signed in.
    GamesService* games = nullptr;
    // The platform's HTTP client; none: nothing is fetched.
    HttpClient* http = nullptr;
    // Encodes and writes the cached pictures off the frame; none: in the frame.
    CacheWriter* cacheWriter = nullptr;
    // The app's temporary-cache directory (the promotion pictures).
    std::string temporaryCachePath;
    SystemLanguage systemLanguage = SystemLanguage::English;
};

// The per-build settings the controller reads.
struct GameSettings {
    std::string APPLE_ID;
    // The server's address with its path and first query field,
    // "https://host/cross/?title=vornel"; empty: no cross-promotion server.
    std::string CROSS_URL;
};

class Game : public Behaviour {
  public:
    static constexpr const char* PROJECT_NAME = "Vornel SLOTS";
    static constexpr const char* PROJECT_ID = "vornel";
    static constexpr const char* PROJECT_VERSION = "1.2.1";
    static constexpr const char* COMMON_FONT = "Fonts/Rambla-Bold";
    static constexpr const char* NUMBER_FONT = "Fonts/Digital-7MonoA";
    static constexpr const char* APP_ID = "com.dorvik.vornel";
    static constexpr const char* REVIEW_URL = "market://details?id=com.dorvik.vornel";
    static constexpr const char* DEVELOPER_URL = "market://search?q=pub:Dorvik";
    static constexpr std::int64_t CREDITS = 300;
    static constexpr int HOURLY_REWARD = 75;
    static constexpr int DAILY_REWARD = 250;
    static constexpr int AD_REWARD = 30;
    static constexpr int REEL_COUNT = kReelCount;
    static constexpr int PAYLINES = 1;
    static constexpr int MAXBET = 2;
    static constexpr int MULTIPLE = 50;

    // The design screen the layout is fitted to.
    static constexpr float kDesignWidth = 640.0f;
    static constexpr float kDesignHeight = 1136.0f;

    Game(Engine& engine, const ScreenMetrics& screen, AudioOutput& audio, GameScene scene,
         GameSettings settings = {});
    ~Game() override;

    // Per-build settings.
    const std::string APPLE_ID;
    const std::string CROSS_URL;

    // ---- Fields, in the order the system declares them ----
    Color TEXT_COLOR;
    Color SHADOW_COLOR;
    Vec2 SAFE_SIZE;
    Vec2 SAFE_POSITION;
    Vec2 WIN_SIZE;
    float BANNER_HEIGHT = 0.0f;

    AudioClipRef buttonSound, stopSound, winSound, creditSound;
    std::vector<AudioClipRef> reelSound;
    std::unique_ptr<AudioSource> audioSource;
    std::unique_ptr<AudioSource> reelSource;

    Node* gameView = nullptr;
    Node* coverView = nullptr;

    bool isSound = true;
    bool isReview = false;
    bool isSpinning = false;
    bool isFreeView = false;
    bool isBanner = false;
    bool isRunLineEffect = false;

    std::int32_t _spinCount = 0;
    std::int32_t _luckyTimer = 0;

    Number* creditNumber = nullptr;
    Node* winNumber = nullptr;
    Node* betNumber = nullptr;
    Blink* freeCreditBlink = nullptr;
    std::vector<Effect*> _reelCovers;
    std::vector<Reel*> _reels;

    UtcTime hourly{};
    UtcTime daily{};
    UtcTime video{};
    bool isHourly = false;
    bool isDaily = false;
    bool isVideo = false;
    bool isAdWatched = false;

    std::int64_t _credit = 0;
    // The balance before the spin under way, for undoing one the store could not keep.
    std::int64_t _creditBeforeSpin = 0;
    // The store failed to keep a spin: spins wait until a write succeeds again.
    bool storeFailing = false;
    std::int32_t _bet = 2;
    std::int32_t _win = 0;

    std::array<Strip, kReelCount> REEL{};
    std::vector<PaylineRows> PAYLINE;

    std::array<int, kReelCount> _reelIndex{};
    // The 3-row window of each reel: the entry before the stop, the stop, the
    // entry after (wrapping around the strip).
    std::array<std::array<int, 3>, kReelCount> _reelItem{};
    std::vector<int> _winType;
    std::vector<std::array<int, 3>> _paylineWin;
    std::array<int, kReelCount> _reelStatus{};

    std::array<std::string, 8> achievementID;

    VideoAdsScript* _videoAds = nullptr;
    AdsScript* _ads = nullptr;
    NodeTemplate _resultTitle;

    // ---- Engine callbacks ----
    void Awake() override;  // the creation step
    void Start() override;  // the start step
    void Update(const FrameTime& time) override;
    void OnApplicationPause(bool paused) override;

    // ---- Spin ----
    void StartSpin();
    void GetWin(const std::array<std::array<int, 3>, kReelCount>& reel_item, int payline, int bet);
    void SpinReels();
    void OnReelBroken(int gap, int index);
    void OnReelStopped(int tag);
    void AdjustReel(int index);
    void StopSpin();
    // Pays the win and stores the settled spin; false when the store could
    // not keep it (the spin is then undone and the player told).
    bool UpdateResult();
    void RunLineEffect(int payline);
    void OnMaxBet();
    void OnBetOne();
    // The big-win title for the settled win, or empty for none.
    std::string ResultTitleName() const;

    // ---- Builders: each makes one node for the caller to attach ----
    using Callback = std::function<void()>;
    // A requested size counts as zero (take the picture's own size) below 0.00001.
    static bool IsZeroSize(Vec2 size);
    static std::unique_ptr<Node> CreateImage(std::string_view name, std::string_view file,
                                             Vec2 size,
                                             DrawMode type);  // A
    static std::unique_ptr<Node> CreateImage(std::string_view name, std::string_view file,
                                             Vec2 size, Color color, DrawMode type);  // B
    static std::unique_ptr<Node> CreateImage(std::string_view name, std::string_view file,
                                             Vec2 size, Color32 color, DrawMode type);  // C
    static std::unique_ptr<Node> CreateImage(std::string_view name, const SpriteRef& sprite,
                                             Vec2 size, DrawMode type);  // D
    static std::unique_ptr<Node> CreateImage(std::string_view name, const SpriteRef& sprite,
                                             Vec2 size, Color color, DrawMode type);  // E
    static std::unique_ptr<Node> CreateLabel(std::string_view name, std::string_view font,
                                             std::string_view label, int font_size, Color color,
                                             Vec2 label_size, TextAnchor anchor,
                                             float line_space);  // F
    static std::unique_ptr<Node> CreateLabel(std::string_view name, std::string_view font,
                                             std::string_view label, int font_size, Color color,
                                             bool bestFit, TextAnchor anchor,
                                             float line_space);  // G
    static std::unique_ptr<Node> CreateButton(std::string_view name, std::string_view file,
                                              Vec2 size, Callback callback,
                                              std::string_view pressed,
                                              std::string_view disabled);  // H
    static std::unique_ptr<Node> CreateButton(std::string_view name, const SpriteRef& sprite,
                                              Vec2 size, Callback callback,
                                              std::string_view pressed,
                                              std::string_view disabled);  // I
    // The sprite at a resource path, or none.
    static SpriteRef LoadSprite(std::string_view path);

    // ---- Dialogs ----
    // The point every popup centres its panel on, in the dimmer's coordinates.
    Vec2 PopupCenter() const;
    // A popup's dimmer: the whole window, black at `alpha`, under coverView.
    Node& AddDimmer(std::string_view name, float alpha = 0.5f);
    // Its panel "Popup" ("Images/popup_empty") of `size`, at the popup centre.
    Node& AddPopupPanel(Node& dimmer, Vec2 size);
    void ShowConfirm(std::string_view title, std::string_view body, std::string_view ok,
                     std::string_view cancel, std::function<void(bool)> callback,
                     std::string_view icon);
    void ShowAlert(std::string_view title, std::string_view body, std::string_view ok,
                   Callback callback, std::string_view icon);
    void ShowReviewAlert(bool condition);

    // ---- Sound ----
    void PlaySound(const AudioClipRef& clip, float volumn, double delay);

    // ---- Screens and services started by the start-up ----
    void InitGameView();
    // The machine screen's layout values: frame height H, content top T and
    // bottom M, and the gap S between the reel box, dashboard and buttons.
    struct Layout {
        float H, T, M, S;
    };
    Layout ComputeLayout() const;
    void ShowInfo();
    void OnLeaderBoard();
    void OnAchievement();
    // The games service.
    bool IsSignedIn() const;
    void ReportAchievement(const std::string& id, double progress);
    void ReportScore(std::int64_t score);
    // ---- Free credits and settings ----
    void ShowFreeCredits();
    // A full-screen advertisement (the primary interstitial, else the second
    // network's video, else none); `callback` runs exactly once when it is over.
    void ShowInterstitial(Callback callback);
    // ---- Cross-promotion ----
    // Asks the server and shows the promotion; callers start it and go on.
    void WWWBannerInfo();
    // Downloads the picture, caches it and shows the promotion.
    void WWWBannerImage(const std::string& imageUrl, const std::string& link);
    void ShowBanner(std::shared_ptr<const PixelImage> texture, const std::string& link);
    // The language code the server is asked in.
    std::string Language() const;
    void SignInSilently();
    // ---- Notifications ----
    void RegisterNotificationChannel();
    void RequestNotificationPermission();
    // Rebuilds the whole schedule: at start-up and on going to the background.
    void SendNotifications();
    // By date: "xxxx-12-25" every year, "2024-11-29" once; fires at a random
    // hour from 12:00 to 20:00, local time.
    void SendNotification(int id, std::string_view fireDate, std::string_view title,
                          std::string_view message);
    // By delay: `delaySecond` seconds from now; below 1 nothing happens.
    void SendNotification(int id, std::int64_t delaySecond, std::string_view title,
                          std::string_view message);

    // ---- Ours, beyond the machine itself ----
    // The pay table screen ("Pay Table") over everything: from the settings
    // popup's "Pay Table Button", F1 or "?". One at a time.
    void ShowPayTable();
    // Closes the pay table; false when none is open.
    bool ClosePayTable();
    bool IsPayTableOpen() const { return !payTableLife_.expired(); }
    // Calmer motion: no flashing covers, a steady highlight instead of the
    // pulsing cells, the big-win title without its bounce; the same outcomes
    // and the same timings of payment. Stored under "reduceMotion".
    bool reduceMotion = false;
    void SetReduceMotion(bool on);
    // Quick spin: while it is on, the spin button pressed while the reels
    // move lands them at once on their drawn stops (StopReelsNow); off, such
    // a press is ignored. Stored under "quickSpin".
    bool quickSpin = false;
    void SetQuickSpin(bool on);
    // Lands every reel still moving on its drawn stop now, left to right,
    // through the normal stop (OnReelBroken, OnReelStopped with its sound);
    // the settle wait, payment and storing follow as after any stop. The
    // same draws in the same order: the outcome and the generator after the
    // spin are those of a spin left to stop by itself. Nothing while no
    // reel moves (the settle wait, the count-up).
    void StopReelsNow();

    // Where the builders load pictures from; set by the app before the scene is
    // made. None: every picture loads as none.
    static inline const ResourceCatalog* resources = nullptr;

    // Opens store pages and links; none: nothing opens.
    LinkOpener* linkOpener = nullptr;
    // The local-notification service; none: nothing is scheduled.
    NotificationService* notifications = nullptr;
    // The games service; none: the player is never signed in.
    GamesService* games = nullptr;
    // The HTTP client, the cache directory and the system's language.
    HttpClient* http = nullptr;
    CacheWriter* cacheWriter = nullptr;
    std::string temporaryCachePath;
    SystemLanguage systemLanguage = SystemLanguage::English;
    bool isIOS = false;

    // The engine the controller runs on.
    Engine& engine() const { return engine_; }
    const ScreenMetrics& screen() const { return screen_; }

    // What the controller has asked of the platform services, in order
    // ("InitAds", "WWWBannerInfo", ...). A diagnostic the headless run prints
    // and the tests read; a service that is not wired yet shows up only here.
    std::vector<std::string> serviceLog;
    // Appends to serviceLog, keeping the latest kServiceLogSize entries.
    void NoteService(std::string call);
    static constexpr std::size_t kServiceLogSize = 256;

  private:
    // A spin the store could not keep (KeepTogether said so): undone in memory.
    void UndoUnsavedSpin();
    // Whether the store keeps a write again (after a failure).
    bool StoreWorksAgain();
    // The alert of a write the store could not keep.
    void ShowStoreAlert(const std::string& why);
    // Stores the texts under their keys as one batch; false (and said) when
    // the store could not keep them: the caller then undoes what they stood for.
    bool KeepTogether(std::initializer_list<std::pair<std::string_view, std::string>> values);
    // Every write of the game: the texts under their keys as one batch, after
    // the start's own batch while the store has not kept it; false (with
    // `why`) when the store could not keep them.
    bool Keep(std::initializer_list<std::pair<std::string_view, std::string>> values,
              std::string* why);
    // The same without the alert, for a write that keeps no progress (a time
    // stamp, a flag that is asked again): not kept, it is one line on
    // standard error (KeepTogether adds the alert).
    bool KeepOrLog(std::initializer_list<std::pair<std::string_view, std::string>> values,
                   std::string* why = nullptr);
    // Stores and shows a new bet; false (and said) when the store could not
    // keep it: the old bet stays.
    bool ChangeBet(std::int32_t bet);
    // The free-credits popup's actions and ways out.
    void CollectBonus(const std::shared_ptr<FreeCreditsPopup>& popup, bool isDailyBonus);
    void WatchVideo(const std::shared_ptr<FreeCreditsPopup>& popup);
    void CountUpPopupCredits(const std::shared_ptr<FreeCreditsPopup>& popup);
    void CloseFreeCredits(const std::shared_ptr<FreeCreditsPopup>& popup);
    void PauseBlinkWhenNothingIsReady();
    void AskAboutReminders();
    // The player has let the game post notifications.
    bool NotificationsGranted() const;
    // The info popup's.
    void ToggleSound(InfoPopup& popup);
    void CloseInfo(const std::shared_ptr<InfoPopup>& popup);

    // The start-up values that depend on the store.
    void RestoreState();
    UtcTime ReadDeadline(const char* key, UtcTime fallback);
    void ReadReelIndex();

    // The launch count the start could not keep yet (0: kept), see Keep.
    std::int32_t unkeptLaunch_ = 0;
    Node* payTable_ = nullptr;
    std::weak_ptr<const void> payTableLife_;

    Engine& engine_;
    ScreenMetrics screen_;
    AudioOutput& audio_;
};

}  // namespace vornel
