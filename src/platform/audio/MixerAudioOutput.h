#pragma once

// Sound through SDL_mixer. Each audio source plays on a channel of its own, so
// starting it again cuts its previous sound; one-shot effects share the
// remaining channels, the oldest giving way when all are busy. Stopping a
// source stops its own sound and the one-shots played through it (a win
// jingle stops when the sound is turned off), and touches no other source's.

#include <memory>

#include "platform/audio/Audio.h"

namespace vornel {

class MixerAudioOutput final : public AudioOutput {
  public:
    // Loads SDL_mixer (once for the process) and opens the default audio
    // device. Throws std::runtime_error with the reason when either fails.
    MixerAudioOutput();
    ~MixerAudioOutput() override;
    MixerAudioOutput(const MixerAudioOutput&) = delete;
    MixerAudioOutput& operator=(const MixerAudioOutput&) = delete;

    // At `volume` times the source's own volume.
    void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
    // What the source holds now (clip, volume, loop) is what plays, even if
    // the source changes or goes away during the delay.
    void Play(const AudioSource& source, double delay) override;
    void Stop(const AudioSource& source) override;
    void Forget(const AudioSource& source) override;
    void Tick() override;

    // Whether the source's own channel is sounding now.
    bool playing(const AudioSource& source) const;
    // How many one-shots are sounding now, whichever source played them.
    int oneShotsPlaying() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
