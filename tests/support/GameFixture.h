#pragma once

// A headless machine on an in-memory store, a scripted generator and a manual
// clock. Launch() runs the creation and start steps and the first frame.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "ads/AdsScript.h"
#include "ads/VideoAdsScript.h"
#include "core/Game.h"
#include "platform/engine/Engine.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationPoster.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "presentation/Number.h"
#include "presentation/PopAnimation.h"
#include "storage/SecurityPrefs.h"
#include "support/ScriptedRandom.h"

namespace vornel::testing {

// Plays nothing and writes down what it was asked to play.
class RecordingAudioOutput final : public AudioOutput {
  public:
    void PlayOneShot(const AudioSource&, const AudioClip& clip, float volume) override {
        played.push_back(clip.name + " " + std::to_string(volume));
    }
    void Play(const AudioSource& source, double delay) override {
        played.push_back((source.clip ? source.clip->name : std::string("none")) + " after " +
                         std::to_string(delay));
    }
    void Stop(const AudioSource& source) override {
        stopped.push_back(source.clip ? source.clip->name : std::string("none"));
        stoppedSources.push_back(&source);
    }
    std::vector<std::string> stopped;
    std::vector<const AudioSource*> stoppedSources;
    std::vector<std::string> played;
};

inline const StoreSecrets kTestSecrets{"k0k1k2k3k4k5k6k7k8k9kakbkckdkekfk",
                                       "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfc", "0123456789abcdef"};

// 12/22/2026 11:20:10 PM UTC
inline const UtcTime kNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 22} +
                            std::chrono::hours{23} + std::chrono::minutes{20} +
                            std::chrono::seconds{10};

class GameFixture : public ::testing::Test {
  protected:
    GameFixture() { SecurityPrefs::Install(store, kTestSecrets); }
    ~GameFixture() override {
        engine.reset();
        SecurityPrefs::Uninstall();
    }

    // A fresh process on the same store.
    Game& Launch(const ScreenMetrics& screen = ScreenMetrics::FullScreen(1080, 1920, 420)) {
        engine.reset();
        const WallClock& wall = zonedClock ? static_cast<const WallClock&>(*zonedClock) : clock;
        engine = std::make_unique<Engine>(useSeeded ? static_cast<Random&>(seeded) : random, wall);
        engine->root().AddChild(std::make_unique<Node>("GameView"));
        engine->root().AddChild(std::make_unique<Node>("CoverView"));
        GameScene scene;
        scene.buttonSound = std::make_shared<AudioClip>(AudioClip{"button", ""});
        scene.stopSound = std::make_shared<AudioClip>(AudioClip{"stop", ""});
        scene.winSound = std::make_shared<AudioClip>(AudioClip{"win", ""});
        scene.creditSound = std::make_shared<AudioClip>(AudioClip{"credit", ""});
        scene.reelSound = {std::make_shared<AudioClip>(AudioClip{"reel_0", ""})};
        scene.ads = sceneAds != nullptr ? sceneAds : &ads;
        scene.videoAds = &videoAds;
        scene.resultTitle = [e = engine.get()] { return MakeResultTitle(*e); };
        if (useNotifications) {
            // A quiet service on a schedule in memory, kept across launches.
            if (!notificationStore) {
                notificationStore = std::make_unique<NotificationScheduleStore>(std::nullopt);
            }
            notificationCenter = std::make_unique<LocalNotificationCenter>(
                *notificationStore, poster, wall, nullptr, "Vornel Slots");
            notificationCenter->SetScreens(screens);
            scene.notifications = notificationCenter.get();
        }
        scene.games = games;
        Node& holder = engine->root().AddChild(std::make_unique<Node>("Game"));
        game = &holder.AddBehaviour<Game>(*engine, screen, audio, std::move(scene));
        engine->RunFrame(1.0 / 60.0);
        return *game;
    }

    // Presses spin and runs frames of 1/60 s to the settlement and the end of
    // the count-up.
    void SpinToTheEnd(Game& g) {
        g.StartSpin();
        for (int i = 0; i < 60 * 30 && g.isSpinning; ++i) engine->RunFrame(1.0 / 60.0);
        ASSERT_FALSE(g.isSpinning) << "the spin never ended";
        for (int i = 0; i < 60 * 10 && g.creditNumber->_current != g._credit; ++i) {
            engine->RunFrame(1.0 / 60.0);
        }
    }
    // The decrypted text stored under a game key (empty when missing).
    static std::string Stored(std::string_view key) { return SecurityPrefs::GetString(key, ""); }

    MemoryPreferenceStore store;
    ScriptedRandom random;
    // Whole games use a seeded generator instead of a script.
    SeededRandom seeded{7};
    bool useSeeded = false;
    ManualWallClock clock{kNow};
    RecordingAudioOutput audio;
    AdsScript ads;
    VideoAdsScript videoAds;
    std::unique_ptr<Engine> engine;
    Game* game = nullptr;

    // An ad controller on an SDK, instead of `ads`, which has none.
    AdsScript* sceneAds = nullptr;
    // The local-notification service, for the tests that want one (it draws
    // the hours of the holiday greetings from the generator).
    bool useNotifications = false;
    // A manual UTC clock in the machine's zone (TZ), instead of `clock`.
    ShiftedWallClock* zonedClock = nullptr;
    NotificationScreens* screens = nullptr;
    // The games service the scene comes with; none: never signed in.
    GamesService* games = nullptr;
    RecordingNotificationPoster poster;
    std::unique_ptr<NotificationScheduleStore> notificationStore;
    std::unique_ptr<LocalNotificationCenter> notificationCenter;
};

}  // namespace vornel::testing
