// The desktop's sound opens its device off the start: not while the game
// starts, on a thread of its own once the frame loop ticks (or a sound is
// played first), and every sound still plays, on the device that opening made.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/BackgroundAudioOutput.h"

namespace vornel {
namespace {

// Writes down what it is asked to play.
class Device final : public AudioOutput {
  public:
    explicit Device(std::vector<std::string>& log) : log_(log) {}
    void PlayOneShot(const AudioSource&, const AudioClip& clip, float) override {
        log_.push_back("one shot " + clip.name);
    }
    void Play(const AudioSource& source, double) override {
        log_.push_back("play " + Name(source));
    }
    void Stop(const AudioSource& source) override { log_.push_back("stop " + Name(source)); }
    void Tick() override { log_.push_back("tick"); }

  private:
    static std::string Name(const AudioSource& source) {
        return source.clip ? source.clip->name : "";
    }
    std::vector<std::string>& log_;
};

struct Opening {
    std::vector<std::string> log;
    std::thread::id thread;
    int opened = 0;
    std::promise<void> release;  // the opening waits for it
    std::shared_future<void> released = release.get_future().share();

    std::function<std::unique_ptr<AudioOutput>()> Open() {
        return [this] {
            thread = std::this_thread::get_id();
            ++opened;
            released.wait();
            return std::make_unique<Device>(log);
        };
    }
};

TEST(BackgroundAudioOutput, OpensOnItsOwnThreadWithTheFirstTickAndNotBefore) {
    Opening opening;
    BackgroundAudioOutput output(opening.Open());
    AudioSource reel(output);
    reel.clip = std::make_shared<AudioClip>(AudioClip{"reel_0", ""});
    // Nothing played yet: stopping a source neither opens nor waits.
    reel.Stop();
    EXPECT_FALSE(output.started());
    EXPECT_EQ(opening.opened, 0);

    output.Tick();  // the frame loop's first: the first frame is on screen
    EXPECT_TRUE(output.started());
    reel.Stop();  // while it opens: nothing to stop, and no wait
    opening.release.set_value();
    output.Settle();
    EXPECT_EQ(opening.opened, 1);
    EXPECT_NE(opening.thread, std::this_thread::get_id());

    reel.Play();
    output.Tick();
    EXPECT_EQ(opening.log, (std::vector<std::string>{"play reel_0", "tick"}));
}

TEST(BackgroundAudioOutput, ASoundBeforeAnyTickWaitsForTheDeviceAndPlays) {
    Opening opening;
    opening.release.set_value();
    BackgroundAudioOutput output(opening.Open());
    AudioSource effects(output);
    effects.PlayOneShot(std::make_shared<AudioClip>(AudioClip{"button", ""}), 1.0f);
    EXPECT_EQ(opening.opened, 1);
    EXPECT_EQ(opening.log, (std::vector<std::string>{"one shot button"}));
}

TEST(BackgroundAudioOutput, ADeviceThatCouldNotBeMadeIsSilence) {
    BackgroundAudioOutput output([] { return std::unique_ptr<AudioOutput>(); });
    AudioSource effects(output);
    effects.PlayOneShot(std::make_shared<AudioClip>(AudioClip{"button", ""}), 1.0f);
    output.Tick();
    EXPECT_NE(dynamic_cast<SilentAudioOutput*>(&output.Device()), nullptr);
}

}  // namespace
}  // namespace vornel
