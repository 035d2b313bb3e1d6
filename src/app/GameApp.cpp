#include "app/GameApp.h"

#include "app/Autoplay.h"
#include "app/FrameLengths.h"
#include "app/Gallery.h"
#include "app/GamepadControls.h"
#include "app/GamesCatalog.h"
#include "app/NotificationCommands.h"
#include "app/ScriptedPresses.h"
#include "app/SettingsOverrides.h"
#include "platform/engine/Geometry.h"
#include "platform/input/PointerInput.h"
#include "platform/log/PlatformLog.h"
#include "platform/services/HostBridge.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/ads/DemoAdNetwork.h"
#include "platform/services/ads/DemoAdScreens.h"
#include "platform/services/ads/DemoAdSettings.h"
#include "platform/services/ads/DemoConsentStore.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/games/LocalGamesService.h"
#include "platform/input/TextInput.h"
#include "platform/render/TextMeasure.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/store/CacheWriter.h"
#include "platform/store/DataDirLock.h"
#include "platform/services/SystemLanguage.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationPoster.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/services/notifications/OverlayNotificationScreens.h"
#include "platform/services/notifications/SystemdUserTimer.h"
#include "platform/services/ui/SystemUi.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Game.h"
#include "notifications/Utilities.h"
#include "online/GameServiceIds.h"
#include "platform/audio/Audio.h"
#include "platform/audio/CreateAudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/resources/InstallLayout.h"
#include "platform/resources/ResourceCatalog.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "presentation/PopAnimation.h"
#include "storage/SecurityPrefs.h"

namespace vornel {

const char* const kBuiltInSettings =
    R"(; Desktop defaults: no cross-promotion server, the demo services.
[game]
apple_id =

[cross_promotion]
url =
ca_file =

[ads]
banner_unit_id = demo-banner
interstitial_unit_id = demo-interstitial
rewarded_unit_id = demo-rewarded
second_game_id_android = demo-game-android
second_game_id_ios = demo-game-ios
second_test_mode = true
)";

namespace {

std::uint64_t FreshSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32u) | device();
}

// A secrets.ini that is a link to nothing (its target moved or deleted) would
// refuse every start: the link is set aside, once, with a word, and the keys
// count as lost (the store beside them is then set aside too, never reused).
void SetAsideDanglingSecrets(const std::filesystem::path& dataDir) {
    const auto link = dataDir / kSecretsFileName;
    std::error_code ec;
    if (!std::filesystem::is_symlink(link, ec) || std::filesystem::exists(link, ec)) return;
    const auto target = std::filesystem::read_symlink(link, ec);
    auto aside = link;
    aside += ".dangling-" + std::to_string(std::time(nullptr));
    std::filesystem::rename(link, aside, ec);
    if (ec) return;  // left as it is: the start below says why it cannot go on
    platform_log::Error(link.string() + " pointed to " + target.string() +
                        ", which is not there; the link was moved to " + aside.string() +
                        " and the store's keys count as lost");
}

// A store that cannot be read with the keys at hand is set aside, never
// overwritten, so restoring the keys beside it recovers it; a new one starts.
std::unique_ptr<SqlitePreferenceStore> StartOver(const std::filesystem::path& path,
                                                 std::string_view reason, const std::string& why,
                                                 const std::string& keys) {
    const auto aside = SqlitePreferenceStore::SetAside(path, reason);
    platform_log::Error("the stored progress in " + path.string() + " " + why +
                        "; it was moved to " + aside.string() + " and a new game starts. Put " +
                        keys + " back and rename the file to recover it.");
    return std::make_unique<SqlitePreferenceStore>(path);
}

// The store with SecurityPrefs installed on it, unless its keys are gone or
// are other keys: new keys would read none of its entries and the game would
// start over in silence.
std::unique_ptr<SqlitePreferenceStore> OpenStore(const Settings& settings,
                                                 const std::filesystem::path& dataDir) {
    SetAsideDanglingSecrets(dataDir);
    const auto path = dataDir / SqlitePreferenceStore::kFileName;
    const auto secretsFile = dataDir / kSecretsFileName;
    auto store = std::make_unique<SqlitePreferenceStore>(path);
    const bool keysInSettings = settings.Get("prefs", "key_passphrase").has_value();
    std::error_code ec;
    if (!keysInSettings && !std::filesystem::exists(secretsFile, ec) && store->HasEntries()) {
        store.reset();
        store = StartOver(path, "without-keys",
                          "has lost its keys (" + secretsFile.string() + " is missing)",
                          "the old " + std::string(kSecretsFileName));
    }
    bool keysUnkept = false;
    const StoreSecrets secrets = LoadOrCreateSecrets(settings, dataDir, &keysUnkept);
    SecurityPrefs::Install(*store, secrets);
    // Every start writes "OpenCount": a store with entries but none of it
    // under these keys (the names are salted by them), or one that does not
    // read, was written with other keys (another secrets.ini, another
    // settings file).
    if (!SecurityPrefs::Readable("OpenCount") ||
        (store->HasEntries() && !SecurityPrefs::Stored("OpenCount"))) {
        SecurityPrefs::Uninstall();
        store.reset();
        store = StartOver(path, "other-keys",
                          "was written with other keys than these (" + secretsFile.string() +
                              " or the settings changed)",
                          "the old keys");
        SecurityPrefs::Install(*store, secrets);
    }
    if (keysUnkept) {
        // A first start on a full disk: the game starts (with the full-disk
        // alert, since its own first write fails too), and nothing is stored
        // under the new keys before they are on disk beside the store, or the
        // next start could read none of it.
        platform_log::Error(secretsFile.string() +
                            ": cannot be written, the disk is full; nothing is stored until it is");
        store->WriteOnlyAfter([dataDir, secrets] {
            try {
                KeepNewSecrets(dataDir, secrets);
            } catch (const std::system_error& e) {
                if (!IsNoRoom(e.code())) throw;
                // In SQLite's words for it, as every store says a full disk.
                throw std::runtime_error(std::string(e.what()) + " (database or disk is full)");
            }
        });
    }
    return store;
}

std::vector<ScriptedPress> ParsePresses(const std::vector<std::string>& texts) {
    std::vector<ScriptedPress> presses;
    for (const std::string& text : texts) {
        if (auto press = ScriptedPress::Parse(text)) presses.push_back(*press);
    }
    return presses;
}

// The server's base address as the game asks it: "https://host/cross/?title=vornel".
std::string CrossPromotionAddress(std::string base) {
    if (base.empty()) return base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/cross/?title=" + Game::PROJECT_ID;
}

HttpLimits HttpLimitsFrom(const Settings& settings) {
    HttpLimits limits;
    const std::string ca = settings.GetOr("cross_promotion", "ca_file", "");
    if (!ca.empty()) limits.caFile = ca;
    return limits;
}

AudioClipRef Clip(const ResourceCatalog& catalog, const char* name) {
    const auto file = catalog.FindSound(name);
    return std::make_shared<AudioClip>(AudioClip{name, file ? file->string() : std::string()});
}

}  // namespace

namespace {

// A settings file that holds the store's keys is a secret: say so when others
// may read it (the game leaves the file as it is: it is the player's).
void WarnWhenKeysAreReadable(const std::filesystem::path& file, const Settings& loaded) {
    if (!loaded.Get("prefs", "key_passphrase") && !loaded.Get("prefs", "cipher_passphrase") &&
        !loaded.Get("prefs", "salt")) {
        return;
    }
    std::error_code ec;
    const auto perms = std::filesystem::status(file, ec).permissions();
    using std::filesystem::perms;
    if (ec || (perms & (perms::group_all | perms::others_all)) == perms::none) return;
    platform_log::Error(file.string() +
                        " holds the store's keys and others may read it: make it private "
                        "(chmod 600)");
}

}  // namespace

Settings LoadSettings(const CommandLine& options) {
    Settings settings = Settings::Parse(kBuiltInSettings, "built-in settings");
    if (options.settingsFile) {
        // Asked for by name: a missing or broken file is an error, not a fallback.
        Settings loaded = Settings::Load(*options.settingsFile);
        WarnWhenKeysAreReadable(*options.settingsFile, loaded);
        settings.Merge(std::move(loaded));
    } else {
        // The installed settings beside the binary, else the source tree's.
        const auto share = InstalledShareDirectory("vornel-slots.ini");
        const std::filesystem::path candidate =
            share ? *share / "vornel-slots.ini" : std::filesystem::path(VORNEL_SOURCE_CONFIG);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            settings.Merge(Settings::Load(candidate));
        }
    }
    ApplyOverrides(settings, options.sets);
    return settings;
}

std::unique_ptr<WallClock> MakeClock(const CommandLine& options) {
    if (!options.now) {
        // A headless soak runs as fast as its frames go: the countdowns of the
        // free credits go with them, from now, as a player's would in real time.
        if (options.headless && options.autoplay) {
            return std::make_unique<ShiftedWallClock>(SystemWallClock().UtcNowTicks(), false);
        }
        return std::make_unique<SystemWallClock>();
    }
    // Headless frames run as fast as they go: their clock moves by the frames.
    return std::make_unique<ShiftedWallClock>(UtcTicks{*options.now}, !options.headless);
}

struct GameApp::Impl {
    Settings settings;
    std::filesystem::path dataDir;
    // Taken before anything in the data directory is opened.
    DataDirLock lock;
    std::unique_ptr<SqlitePreferenceStore> store;
    SeededRandom random;
    std::unique_ptr<WallClock> clock;
    ResourceCatalog resources;
    // The platform's screens lay their texts out by it; the dump says where
    // texts are drawn by it.
    std::unique_ptr<TextMeasure> textMeasure;
    std::unique_ptr<AudioOutput> audio;
    // The demo ad network serves both ad SDKs; the two controllers come with the scene.
    std::unique_ptr<DemoConsentStore> consentStore;
    std::unique_ptr<DemoAdScreens> adScreens;
    std::unique_ptr<DemoAdNetwork> adNetwork;
    std::unique_ptr<AdsScript> ads;
    std::unique_ptr<VideoAdsScript> videoAds;
    std::unique_ptr<Engine> engine;
    Game* game = nullptr;
    std::unique_ptr<LinkOpener> links;
    std::unique_ptr<PointerInput> input;
    std::unique_ptr<GamepadControls> gamepad;
    ScreenMetrics screen;
    // The local-notification service and what it is made of.
    std::unique_ptr<NotificationScheduleStore> notificationStore;
    std::unique_ptr<NotificationPoster> notificationPoster;
    std::unique_ptr<OverlayNotificationScreens> notificationScreens;
    std::unique_ptr<SystemdUserTimer> notificationTimer;
    std::unique_ptr<LocalNotificationCenter> notifications;
    std::unique_ptr<DesktopHostBridge> host;
    // The desktop games service, and the keyboard text its name field takes.
    TextInput textInput;
    std::unique_ptr<GamesStore> gamesStore;
    std::unique_ptr<LocalGamesService> games;
    // Fetches run on its worker; their answers come in Step().
    std::unique_ptr<CurlHttpClient> http;
    std::unique_ptr<CacheWriter> cacheWriter;
    PressScript presses;
    std::unique_ptr<Autoplay> autoplay;
    std::vector<ScriptedPress> typed;
    // The --type texts that found no text field to take them.
    int missedTyped = 0;
    std::string gallery;
    bool headless = false;
    FrameLengths frameLengths;
    std::int64_t frame = 0;

    explicit Impl(const CommandLine& options)
        : settings(LoadSettings(options)),
          dataDir(ResolveDataDir(options.dataDir)),
          lock(dataDir),
          random(options.seed.value_or(FreshSeed())),
          clock(MakeClock(options)),
          resources(ResourceCatalog::Load(
              options.assetsDir.value_or(ResourceCatalog::DefaultDirectory()))),
          audio(CreateAudioOutput(options.headless)),
          screen(options.screen),
          presses(ParsePresses(options.presses)),
          typed(ParsePresses(options.typed)),
          gallery(options.gallery),
          headless(options.headless),
          frameLengths(options.fps, options.longFrames) {
        store = OpenStore(settings, dataDir);
        if (options.credit) KeepCredit(*options.credit);
        GameServiceIds::Load(settings);
        textMeasure = std::make_unique<TextMeasure>(resources, [this] {
            const float units = engine->cameraOrthographicSize() * 2.0f;
            return units > 0.0f ? screen.height / units : 1.0f;
        });

        engine = std::make_unique<Engine>(random, *clock);
        Node& root = engine->root();
        root.AddChild(std::make_unique<Node>("GameView"));
        root.AddChild(std::make_unique<Node>("CoverView"));
        // The game's popups go under it, the platform's own screens over everything.
        Node& overlay = root.AddChild(std::make_unique<Node>(kSystemOverlayName));
        // Links go to the desktop only from a window; a headless run just notes them.
        if (options.headless) {
            links = std::make_unique<RecordingLinkOpener>();
        } else {
            links = std::make_unique<XdgLinkOpener>();
        }
        OpenAds(overlay);
        OpenNotifications(options, overlay);
        OpenGames(overlay);

        GameScene scene;
        scene.buttonSound = Clip(resources, "button");
        scene.stopSound = Clip(resources, "stop");
        scene.winSound = Clip(resources, "win");
        scene.creditSound = Clip(resources, "credit");
        scene.reelSound = {Clip(resources, "reel_0"), Clip(resources, "reel_1")};
        scene.ads = ads.get();
        scene.videoAds = videoAds.get();
        scene.resultTitle = [e = engine.get()] { return MakeResultTitle(*e); };
        scene.notifications = notifications.get();
        scene.games = games.get();
        http = std::make_unique<CurlHttpClient>(HttpLimitsFrom(settings));
        scene.http = http.get();
        cacheWriter = std::make_unique<CacheWriter>();
        scene.cacheWriter = cacheWriter.get();
        scene.temporaryCachePath = ResolveCacheDir().string();
        scene.systemLanguage = CurrentSystemLanguage();
        GameSettings gameSettings{settings.GetOr("game", "apple_id", ""),
                                  CrossPromotionAddress(settings.GetOr("cross_promotion", "url", ""))};
        Node& holder = root.AddChild(std::make_unique<Node>("Game"));
        Game::resources = &resources;
        game = &holder.AddBehaviour<Game>(*engine, options.screen, *audio, std::move(scene),
                                          std::move(gameSettings));
        game->linkOpener = links.get();
        input = std::make_unique<PointerInput>(engine->root());
        if (options.autoplay) {
            autoplay = std::make_unique<Autoplay>(*engine, *input, *game, *options.autoplay);
        }
    }

    ~Impl() {
        Utilities::bridge = nullptr;
        // The controllers take their banner and ads off the screen while it exists.
        ads.reset();
        videoAds.reset();
        engine.reset();
        http.reset();  // after the engine: no sequence waits for it any more
        cacheWriter.reset();  // writes what is still queued
        games.reset();
        notifications.reset();
        Game::resources = nullptr;
        SecurityPrefs::Uninstall();
    }

    // --credit: the balance stored before the start reads it, written as a
    // collection writes it (one batch through SecurityPrefs).
    static void KeepCredit(std::int64_t credit) {
        std::string why;
        if (!SecurityPrefs::SetTogether({{"Credit", std::to_string(credit)}}, &why)) {
            throw std::runtime_error("--credit " + std::to_string(credit) +
                                     " could not be stored: " + why);
        }
    }

    // The window's size in design units, once the game has set the camera.
    Vec2 WindowSizeInUnits() const {
        const float height = engine->cameraOrthographicSize() * 2.0f;
        return {height * screen.width / screen.height, height};
    }
    // With the safe area in it, where the platform's screens put what a
    // player reads and presses.
    system_ui::ScreenArea AreaInUnits() const {
        const PixelRect& safe = screen.safeArea;
        return system_ui::AreaOf(WindowSizeInUnits(), screen.width, screen.height, safe.x, safe.y,
                                 safe.width, safe.height);
    }

    void OpenAds(Node& overlay) {
        // Checked first: a bad [ads] value stops the start with its key named.
        DemoAdSettings adSettings = DemoAdSettings::From(settings);
        consentStore = std::make_unique<DemoConsentStore>(dataDir / DemoConsentStore::kFileName);
        // The banner's layer is the overlay's first: every other screen covers it.
        Node& bannerLayer = overlay.AddChild(std::make_unique<Node>(kBannerLayerName));
        adScreens = std::make_unique<DemoAdScreens>(
            *engine, bannerLayer, overlay, [this] { return AreaInUnits(); }, *textMeasure,
            links.get(), adSettings.houseAdUrl, resources.LoadSprite("icon_1"));
        AdsScript::Ids ids{adSettings.bannerUnitId, adSettings.interstitialUnitId,
                           adSettings.rewardedUnitId, adSettings.consentTestDevices,
                           adSettings.testDevices};
        VideoAdsScript::Settings video{adSettings.secondGameIdAndroid, adSettings.secondGameIdIos,
                                       adSettings.secondTestMode};
        adNetwork = std::make_unique<DemoAdNetwork>(*engine, *adScreens, *consentStore,
                                                    std::move(adSettings), screen);
        ads = std::make_unique<AdsScript>(*adNetwork, std::move(ids));
        videoAds = std::make_unique<VideoAdsScript>(*adNetwork, std::move(video));
    }

    void OpenGames(Node& overlay) {
        LocalGamesSettings gamesSettings;
        if (auto result = settings.Get("games", "sign_in_result"); result && !result->empty()) {
            gamesSettings.forcedResult = ParseSignInStatus(*result);
        }
        if (auto latency = settings.Get("games", "latency")) {
            if (auto seconds = ParseGamesLatency(*latency)) gamesSettings.latency = *seconds;
        }
        gamesSettings.leaderboardId = GameServiceIds::leaderboard_total_wins;
        gamesStore = std::make_unique<GamesStore>(dataDir / GamesStore::kFileName);
        games = std::make_unique<LocalGamesService>(
            *engine, *gamesStore, overlay, textInput, *clock, [this] { return AreaInUnits(); },
            *textMeasure, DemoAchievements(resources), std::move(gamesSettings));
    }

    void OpenNotifications(const CommandLine& options, Node& overlay) {
        const NotificationBackend backend =
            ChooseNotificationBackend(settings, /*desktopByDefault=*/!options.headless);
        notificationStore = std::make_unique<NotificationScheduleStore>(
            dataDir / NotificationScheduleStore::kFileName);
        notificationPoster = MakeNotificationPoster(backend);
        notifications = std::make_unique<LocalNotificationCenter>(
            *notificationStore, *notificationPoster, *clock, NotificationIconFiles(resources),
            kNotificationAppName);
        notificationScreens = std::make_unique<OverlayNotificationScreens>(
            *engine, overlay, *clock, [this] { return AreaInUnits(); }, *textMeasure);
        notifications->SetScreens(notificationScreens.get());
        if (backend == NotificationBackend::Desktop &&
            settings.GetBool("notifications", "background_timer", true)) {
            notificationTimer = std::make_unique<SystemdUserTimer>(
                SystemdUserTimer::CurrentExecutable(), dataDir, SystemdUserTimer::DefaultUnitDir());
            notifications->SetBackgroundDelivery(notificationTimer.get());
        }
        const std::string preset = settings.GetOr("notifications", "permission", "");
        if (auto status = ParsePermissionStatus(preset)) notifications->PresetPermission(*status);

        host = std::make_unique<DesktopHostBridge>(Utilities::mainActivityClassName, Game::APP_ID);
        host->Handle("android.settings.APP_NOTIFICATION_SETTINGS", [this](const Intent& intent) {
            const auto it = intent.extras.find("android.provider.extra.APP_PACKAGE");
            if (it == intent.extras.end() || it->second != Game::APP_ID) {
                throw std::runtime_error("the notification settings of another app");
            }
            notifications->OpenSettingsPage();
        });
        Utilities::bridge = host.get();
    }
};

GameApp::GameApp(const CommandLine& options) : impl_(std::make_unique<Impl>(options)) {
    // The desktop keys press the same buttons, with the same rules. The handler
    // runs in the input step already, so the press happens at once.
    keyHandler = [this](std::string_view key) {
        if (key == "space") PressNow("Spin Button");
        if (key == "b") PressNow("Bet One Button");
        if (key == "m") PressNow("Bet Max Button");
        if (key == "f1") game().ShowPayTable();
    };
    // The pad presses the same way (GamepadControls lists its buttons).
    impl_->gamepad = std::make_unique<GamepadControls>(
        impl_->engine->root(), *impl_->input, [this](std::string_view name) { PressNow(name); },
        [this] { return impl_->WindowSizeInUnits(); });
}
GameApp::~GameApp() = default;

void GameApp::Step(double duration) {
    ++impl_->frame;
    const double counted = Engine::CountedDuration(duration);
    const ScriptFrame frame{impl_->frame, impl_->engine->time(), impl_->engine->time() + counted};
    impl_->presses.BeforeFrame(frame, *impl_->engine, *impl_->input);
    for (const ScriptedPress& typed : impl_->typed) {
        if (!typed.DueIn(frame)) continue;
        impl_->engine->PostEvent(
            [this, text = typed.name, written = platform_log::Excerpt(typed.Written())] {
                if (TakeText(text)) return;
                // As a --press that finds nothing: the script did not play as written.
                ++impl_->missedTyped;
                std::fprintf(stderr, "vornel-slots: --type \"%s\": no text field to take it\n",
                             written.c_str());
            });
    }
    if (!impl_->gallery.empty() && impl_->frame == 2) {
        // The screen is built in frame 1's start step.
        impl_->engine->PostEvent([this] { ShowGallery(*impl_->game, impl_->gallery); });
    }
    // Finished fetches first, so their sequences resume in this frame. A
    // headless run keeps real time while it fetches, so that its frames
    // see what a window's would.
    if (impl_->headless && impl_->http->inFlight() > 0) impl_->http->WaitForFinished(duration);
    impl_->http->Poll();
    if (impl_->autoplay) impl_->autoplay->BeforeFrame();
    impl_->engine->RunFrame(duration);
    if (impl_->autoplay) impl_->autoplay->AfterFrame();
    // Due notifications are looked for from the frame loop, once a second.
    impl_->notifications->Tick();
    // By the seconds the game clock counted: a long frame moves both alike.
    if (auto* shifted = dynamic_cast<ShiftedWallClock*>(impl_->clock.get());
        shifted && impl_->headless) {
        shifted->Advance(
            std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(counted)));
    }
}

void GameApp::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step(NextFrameLength());
}

double GameApp::NextFrameLength() const {
    return impl_->frameLengths.Of(impl_->frame + 1);
}

PointerInput& GameApp::input() {
    return *impl_->input;
}

bool GameApp::Press(std::string_view name) {
    if (FindTopmostNamed(impl_->engine->root(), name) == nullptr) return false;
    impl_->engine->PostEvent([this, name = std::string(name)] { PressNow(name); });
    return true;
}

void GameApp::PressNow(std::string_view name) {
    ClickNamed(impl_->engine->root(), *impl_->input, name);
}

void GameApp::Pause(bool paused) {
    impl_->engine->NotifyApplicationPause(paused);
}

const ResourceCatalog& GameApp::resources() const {
    return impl_->resources;
}

TextMeasure& GameApp::textMeasure() {
    return *impl_->textMeasure;
}

AudioOutput& GameApp::audio() {
    return *impl_->audio;
}

void GameApp::KeyPressed(std::string_view name) {
    impl_->engine->PostEvent([this, key = std::string(name)] {
        // A text field that has the focus takes every key.
        if (impl_->textInput.Key(key)) return;
        if (keyHandler) keyHandler(key);
    });
}

void GameApp::PadInput(const PadEvent& event) {
    impl_->engine->PostEvent([this, event] { impl_->gamepad->Handle(event); });
}

void GameApp::PointerUsed() {
    impl_->engine->PostEvent([this] { impl_->gamepad->PointerUsed(); });
}

GamepadControls& GameApp::gamepad() {
    return *impl_->gamepad;
}

void GameApp::TypeText(std::string_view utf8, bool fromKeyboard) {
    impl_->engine->PostEvent([this, text = std::string(utf8), fromKeyboard] {
        if (TakeText(text)) return;
        // The window's keyboard types every key (Space, B, M): only a script's
        // text that found no field is worth a word.
        if (!fromKeyboard) {
            std::fprintf(stderr, "vornel-slots: typed text with no text field to take it\n");
        }
    });
}

bool GameApp::TakeText(const std::string& text) {
    if (impl_->textInput.Type(text)) return true;
    if (text == "?") {
        game().ShowPayTable();
        return true;
    }
    return false;
}

bool GameApp::CloseTopScreen() {
    if (!game().IsPayTableOpen()) return false;
    impl_->engine->PostEvent([this] { game().ClosePayTable(); });
    return true;
}

CurlHttpClient& GameApp::http() {
    return *impl_->http;
}

CacheWriter& GameApp::cacheWriter() {
    return *impl_->cacheWriter;
}

LocalGamesService& GameApp::games() {
    return *impl_->games;
}

std::vector<std::string> GameApp::openedLinks() const {
    if (auto* recording = dynamic_cast<RecordingLinkOpener*>(impl_->links.get())) {
        return recording->opened;
    }
    return {};
}

DemoAdNetwork& GameApp::adNetwork() {
    return *impl_->adNetwork;
}

LocalNotificationCenter& GameApp::notifications() {
    return *impl_->notifications;
}

const WallClock& GameApp::clock() const {
    return *impl_->clock;
}

const ScreenMetrics& GameApp::screen() const {
    return impl_->screen;
}

Engine& GameApp::engine() {
    return *impl_->engine;
}
Game& GameApp::game() {
    return *impl_->game;
}

Autoplay* GameApp::autoplay() {
    return impl_->autoplay.get();
}

int GameApp::MissedPresses() const {
    const double now = impl_->engine->time();
    const ScriptFrame last{impl_->frame, now, now};
    int missed = impl_->presses.Missed(last) + impl_->missedTyped;
    for (const ScriptedPress& typed : impl_->typed) {
        if (!typed.After(last)) continue;
        ++missed;
        ReportUnreached("--type", typed, last);
    }
    return missed;
}

std::string GameApp::Summary() const {
    const Game& g = *impl_->game;
    std::ostringstream out;
    out << "credits " << g._credit << ", bet " << g._bet << ", spins "
        << SecurityPrefs::GetInt("SpinCount", 0) << ", reels " << g._reelIndex[0] << '|'
        << g._reelIndex[1] << '|' << g._reelIndex[2] << ", data " << impl_->dataDir.string();
    return out.str();
}

}  // namespace vornel
