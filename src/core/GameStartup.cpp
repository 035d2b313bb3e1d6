// Game: construction, the creation step, the start step, the per-frame rule and
// the background / foreground rule.

#include <algorithm>
#include <charconv>
#include <chrono>

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Game.h"
#include "presentation/Motion.h"
#include "core/Logger.h"
#include "online/GameServiceIds.h"
#include "platform/engine/Engine.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Blink.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

namespace {

using namespace std::chrono_literals;

constexpr const char* kDefaultReel = "0|0|0";

bool ParseBoolOr(const std::string& textValue, bool fallback) {
    // A text that is not a boolean reads as the default rather than stopping
    // the start-up.
    return text::ParseBool(textValue).value_or(fallback);
}

}  // namespace

Game::Game(Engine& engine, const ScreenMetrics& screen, AudioOutput& audio, GameScene scene,
           GameSettings settings)
    : APPLE_ID(std::move(settings.APPLE_ID)),
      CROSS_URL(std::move(settings.CROSS_URL)),
      TEXT_COLOR{0.95f, 0.85f, 0.95f, 1.0f},
      SHADOW_COLOR{100.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f, 0.5f},
      buttonSound(std::move(scene.buttonSound)),
      stopSound(std::move(scene.stopSound)),
      winSound(std::move(scene.winSound)),
      creditSound(std::move(scene.creditSound)),
      reelSound(std::move(scene.reelSound)),
      achievementID{
          GameServiceIds::achievement_super_vornel, GameServiceIds::achievement_triple_wild,
          GameServiceIds::achievement_triple_red_7, GameServiceIds::achievement_triple_purple_7,
          GameServiceIds::achievement_triple_7,     GameServiceIds::achievement_triple_3bar,
          GameServiceIds::achievement_triple_2bar,  GameServiceIds::achievement_triple_1bar},
      _videoAds(scene.videoAds),
      _ads(scene.ads),
      _resultTitle(scene.resultTitle),
      engine_(engine),
      screen_(screen),
      audio_(audio) {
    notifications = scene.notifications;
    games = scene.games;
    http = scene.http;
    cacheWriter = scene.cacheWriter;
    temporaryCachePath = std::move(scene.temporaryCachePath);
    systemLanguage = scene.systemLanguage;
}

Game::~Game() = default;

void Game::NoteService(std::string call) {
    if (serviceLog.size() >= kServiceLogSize) serviceLog.erase(serviceLog.begin());
    serviceLog.push_back(std::move(call));
}

void Game::Awake() {
    // 1. No physics runs, but the scene keeps the setting.
    engine_.SetGravity({0.0f, 0.0f, 0.0f});

    // 2-6. One scale factor maps pixels to design units: the design height is
    // fitted to the safe area on wide screens, the design width on narrow ones.
    const PixelRect safe = screen_.safeArea;
    const float w = safe.width;
    const float h = safe.height;
    const float a = (w / h > kDesignWidth / kDesignHeight) ? kDesignHeight / h : kDesignWidth / w;
    SAFE_SIZE = {w * a, h * a};
    WIN_SIZE = {screen_.width * a, screen_.height * a};
    SAFE_POSITION = Vec2{safe.x * a, safe.y * a} - (WIN_SIZE - SAFE_SIZE) * 0.5f;

    // 7-9. Camera and pacing.
    engine_.SetCameraOrthographicSize(WIN_SIZE.y * 0.5f);
    engine_.SetTargetFrameRate(60);
    engine_.SetFixedTimeStep(0.005f);

    // 10. 90 density-independent pixels, at most 15 % of the screen, at least 100.
    BANNER_HEIGHT =
        std::max(std::min(a * screen_.dpi * 90.0f / 160.0f, WIN_SIZE.y * 0.15f), 100.0f);

    // 11. The real height arrives once the first banner has loaded; what is on
    // screen by then stays where it is.
    if (_ads != nullptr) {
        NoteService("InitAds");
        _ads->InitAds([this, alive = node().lifetime()](float heightInPixels) {
            if (alive.expired()) return;
            BANNER_HEIGHT = WIN_SIZE.y * heightInPixels / screen_.height;
        });
    }

    // 12. Effects and the reel loop.
    audioSource = std::make_unique<AudioSource>(audio_);
    audioSource->playOnAwake = false;
    reelSource = std::make_unique<AudioSource>(audio_);
    reelSource->playOnAwake = false;
    reelSource->volume = 0.5f;
    reelSource->loop = true;
    if (!reelSound.empty()) reelSource->clip = reelSound.front();

    // 13.
    RegisterNotificationChannel();
}

UtcTime Game::ReadDeadline(const char* key, UtcTime fallback) {
    const std::string stored = SecurityPrefs::GetString(key, "");
    if (stored.empty()) return fallback;
    if (auto parsed = text::ParseDateTime(stored)) return *parsed;
    // Unreadable (another regional form, a damaged entry): the start-up
    // default, which the caller writes back.
    Logger::Log(std::string("stored deadline unreadable, using the default: ") + key, "Game");
    return fallback;
}

void Game::ReadReelIndex() {
    const std::string stored = SecurityPrefs::GetString("Reel", kDefaultReel);
    std::array<int, kReelCount> index{};
    bool ok = true;
    std::string_view rest = stored;
    for (int k = 0; k < kReelCount && ok; ++k) {
        const std::size_t bar = rest.find('|');
        const std::string_view part = rest.substr(0, bar);
        const auto value = text::ParseInt32(part);
        ok = value && *value >= 0 && *value < kStripLength;
        if (ok) index[k] = *value;
        if (bar == std::string_view::npos) {
            ok = ok && k == kReelCount - 1;
            rest = {};
        } else {
            rest.remove_prefix(bar + 1);
        }
    }
    if (!ok) {
        // Positions outside the strips would index past them: start from the
        // default and store it, as for a missing entry.
        Logger::Log("stored reel positions unreadable, using 0|0|0", "Game");
        index = {0, 0, 0};
        // Not kept (a full disk): the next start reads the same default.
        KeepOrLog({{"Reel", kDefaultReel}});
    }
    _reelIndex = index;
}

void Game::RestoreState() {
    const UtcTime now = engine_.wallClock().UtcNow();

    // 14-15.
    isSound = ParseBoolOr(SecurityPrefs::GetString("isSound", "True"), true);
    isReview = ParseBoolOr(
        SecurityPrefs::GetString(std::string("isReview") + PROJECT_VERSION, "False"), false);
    // Ours: calmer motion, stored like the sound switch; the environment can ask too.
    reduceMotion = ParseBoolOr(SecurityPrefs::GetString("reduceMotion", "False"), false) ||
                   motion::ReducedByEnvironment();
    motion::reduced = reduceMotion;
    // Ours: the spin button stops the reels early while they move.
    quickSpin = ParseBoolOr(SecurityPrefs::GetString("quickSpin", "False"), false);

    // 16-19. Written back every launch, with the launch count (step 30).
    hourly = ReadDeadline("hourly", now + 10min);
    daily = ReadDeadline("daily", now + 1h);
    video = ReadDeadline("video", now);

    // 20-23.
    _spinCount = SecurityPrefs::GetInt("SpinCount", 0);
    _credit = SecurityPrefs::GetLong("Credit", CREDITS);
    _bet = SecurityPrefs::GetInt("Bet", 2);
    if (_bet < 1 || _bet > MAXBET) {
        // Only 1 and 2 are ever stored; anything else (an edited store) would
        // give free or paying spins and overflow the pay table.
        Logger::Log("stored bet out of range, using 2", "Game");
        _bet = 2;
    }
    _win = 0;
    _luckyTimer = 0;
    isSpinning = false;

    // 24-27.
    _winType.assign(1, 0);
    REEL = kReelStrips;
    PAYLINE.assign(kPaylines.begin(), kPaylines.end());
    ReadReelIndex();
    _reelStatus = {0, 0, 0};
    _reelItem = {};
    _paylineWin.assign(1, {0, 0, 0});
}

void Game::Start() {
    RestoreState();

    // 28.
    gameView = engine_.root().FindDescendant("GameView");
    coverView = engine_.root().FindDescendant("CoverView");

    // 29.
    InitGameView();

    // 30. The first launch never fetches a cross-promotion.
    const std::int32_t openCount = SecurityPrefs::GetInt("OpenCount", 0);
    if (openCount >= 1) WWWBannerInfo();
    // 16-19 and 30 as one batch, so that a first run fixes its deadlines at
    // once. All or none: a first start that kept a deadline without the launch
    // count would look to the next one like a store written with other keys
    // (entries, but no "OpenCount") and be set aside. A store that keeps none
    // (a full disk) is said in the alert, spins wait for it as after a spin it
    // could not keep, and the batch goes first with the next write that is
    // kept (Keep).
    unkeptLaunch_ = openCount + 1;
    KeepTogether({});

    // 31-33. The permission question may still be open while the schedule is
    // rebuilt: entries are handed on whether or not posting is allowed.
    SignInSilently();
    RequestNotificationPermission();
    SendNotifications();
    if (_videoAds != nullptr) {
        NoteService("InitializeAds");
        _videoAds->InitializeAds([this, alive = node().lifetime()] {
            if (alive.expired() || _videoAds == nullptr) return;
            _videoAds->LoadAd();
        });
    }
}

void Game::Update(const FrameTime&) {
    PauseBlinkWhenNothingIsReady();
}

void Game::OnApplicationPause(bool paused) {
    if (paused) {
        SendNotifications();
        return;
    }
    const UtcTime now = engine_.wallClock().UtcNow();
    std::string s = SecurityPrefs::GetString("banner", "");
    std::optional<UtcTime> shown = s.empty() ? std::nullopt : text::ParseDateTime(s);
    if (!shown) {
        // Nothing shown yet (or an unreadable stamp): start counting from now.
        shown = now;
        KeepOrLog({{"banner", text::FormatDateTime(now)}});
    }
    if (*shown + std::chrono::hours(4) < now) WWWBannerInfo();
}

}  // namespace vornel
