#pragma once

// The desktop's sound, kept off the start. Opening the audio device (SDL's
// audio, SDL_mixer loaded and opened; on a machine without a sound card ALSA's
// device scan, whose hot-plug thread SDL then waits out) takes from 5 to over
// 100 ms, and the first frame plays no sound: the device is opened on a thread
// of its own, started by the frame loop's first Tick (after the first frame is
// on screen) or by the first sound, whichever comes first.
//
// A call that plays a sound waits for the opening to end; before that there is
// nothing to stop or to start late, so Stop, Forget and Tick do not wait.
// Every call comes from the main thread.

#include <functional>
#include <memory>
#include <thread>

#include "platform/audio/Audio.h"

namespace vornel {

class BackgroundAudioOutput final : public AudioOutput {
  public:
    // `open` runs on the thread; what it returns plays every sound (it must
    // not throw: a device that cannot be opened is a silent output).
    explicit BackgroundAudioOutput(std::function<std::unique_ptr<AudioOutput>()> open);
    ~BackgroundAudioOutput() override;  // waits for an opening under way, then closes the device
    BackgroundAudioOutput(const BackgroundAudioOutput&) = delete;
    BackgroundAudioOutput& operator=(const BackgroundAudioOutput&) = delete;

    void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
    void Play(const AudioSource& source, double delay) override;
    void Stop(const AudioSource& source) override;
    void Forget(const AudioSource& source) override;
    // Starts the opening, the first time.
    void Tick() override;
    // Waits for an opening under way (none started: nothing to wait for).
    void Settle() override;

    // The opened output (started now and waited for, if need be).
    AudioOutput& Device();
    // The opening has been started (by Tick or by a sound).
    bool started() const { return opening_.joinable() || opened_; }

  private:
    void Start();

    std::function<std::unique_ptr<AudioOutput>()> open_;
    std::unique_ptr<AudioOutput> device_;  // written by the thread, read after joining it
    std::thread opening_;
    bool opened_ = false;  // joined: device_ is the main thread's
};

}  // namespace vornel
