// Sound through SDL_mixer on SDL's dummy audio device, which plays in real
// time without a sound card.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/CreateAudioOutput.h"
#include "platform/audio/MixerAudioOutput.h"
#include "platform/resources/ResourceCatalog.h"

namespace vornel {
namespace {

class MixerAudioOutputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

    MixerAudioOutputTest() {
        const auto catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
        const auto file = catalog.FindSound("reel_0");
        EXPECT_TRUE(file.has_value());
        loop.clip = std::make_shared<AudioClip>(AudioClip{"reel_0", file ? file->string() : ""});
        loop.loop = true;
    }

    // Ticks until the source plays, for at most two seconds.
    bool StartsWithin() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            output.Tick();
            if (output.playing(loop)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    MixerAudioOutput output;
    AudioSource loop{output};
};

TEST_F(MixerAudioOutputTest, ALoopPlaysUntilStopped) {
    loop.Play();
    EXPECT_TRUE(output.playing(loop));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(output.playing(loop));
    loop.Stop();
    EXPECT_FALSE(output.playing(loop));
}

TEST_F(MixerAudioOutputTest, ADelayedPlayWaitsForTheFrameLoopsTicks) {
    loop.PlayDelayed(0.02);
    EXPECT_TRUE(StartsWithin());

    // Stopping before the time comes cancels it; playing again replaces it.
    loop.Stop();
    loop.PlayDelayed(60.0);
    output.Tick();
    EXPECT_FALSE(output.playing(loop));
    loop.Stop();
    loop.PlayDelayed(0.01);
    EXPECT_TRUE(StartsWithin());
}

TEST_F(MixerAudioOutputTest, ClipsWithoutSoundPlayNothingAndBreakNothing) {
    AudioSource other{output};
    other.clip = std::make_shared<AudioClip>(AudioClip{"none", ""});
    other.Play();
    other.PlayOneShot(std::make_shared<AudioClip>(AudioClip{"gone", "/nonexistent/gone.wav"}),
                      1.0f);
    other.PlayOneShot(std::make_shared<AudioClip>(AudioClip{"gone", "/nonexistent/gone.wav"}),
                      1.0f);
    EXPECT_FALSE(output.playing(other));
    // One source's trouble is not another's: each has its own channel.
    loop.Play();
    other.Stop();
    EXPECT_TRUE(output.playing(loop));
}

// The sound switch stops every source: what a source played as one-shots (a
// win jingle over the reel loop) stops with it, another source's plays on.
TEST_F(MixerAudioOutputTest, StoppingASourceStopsTheOneShotsItPlayed) {
    const auto catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
    const auto win = catalog.FindSound("win");
    ASSERT_TRUE(win.has_value());
    const auto jingle = std::make_shared<AudioClip>(AudioClip{"win", win->string()});
    AudioSource effects{output};
    effects.PlayOneShot(jingle, 1.0f);
    effects.PlayOneShot(jingle, 0.3f);
    loop.PlayOneShot(jingle, 1.0f);
    EXPECT_EQ(output.oneShotsPlaying(), 3);
    effects.Stop();
    EXPECT_EQ(output.oneShotsPlaying(), 1) << "another source's effect plays on";
    loop.Stop();
    EXPECT_EQ(output.oneShotsPlaying(), 0);
}

TEST(CreateAudioOutput, HeadlessIsSilent) {
    EXPECT_NE(dynamic_cast<SilentAudioOutput*>(CreateAudioOutput(true).get()), nullptr);
}

}  // namespace
}  // namespace vornel
