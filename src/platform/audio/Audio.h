#pragma once

// Audio sources and clips. A source is a player with its own clip, volume and
// loop flag; short effects are played "one shot" on top of whatever the source
// plays. The sound itself comes from an AudioOutput: SDL_mixer on the desktop,
// a silent one headless and in tests.

#include <memory>
#include <string>
#include <utility>

namespace vornel {

struct AudioClip {
    std::string name;  // e.g. "button"
    std::string file;  // resolved file, empty when the clip has no data
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

class AudioSource;

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // `clip` on top of whatever `source` plays, at `volume` (0..1).
    virtual void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) = 0;
    // The source's own clip, from the start, `delay` seconds from now.
    virtual void Play(const AudioSource& source, double delay) = 0;
    virtual void Stop(const AudioSource& source) = 0;
    // The source is going away: stop it and drop whatever is kept for it.
    virtual void Forget(const AudioSource& source) { Stop(source); }
    // Called once a frame by the frame loop: starts the delayed plays whose
    // time has come.
    virtual void Tick() {}
    // Waits for what the output still does on a thread of its own (its device
    // being opened). SDL starts and stops its parts one at a time: the window
    // closes only after this.
    virtual void Settle() {}
};

// Plays nothing.
class SilentAudioOutput final : public AudioOutput {
  public:
    void PlayOneShot(const AudioSource&, const AudioClip&, float) override {}
    void Play(const AudioSource&, double) override {}
    void Stop(const AudioSource&) override {}
};

class AudioSource {
  public:
    // The output must outlive the source.
    explicit AudioSource(AudioOutput& output) : output_(&output) {}
    ~AudioSource() { output_->Forget(*this); }
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    AudioClipRef clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    void Play() { output_->Play(*this, 0.0); }
    void PlayDelayed(double delay) { output_->Play(*this, delay); }
    void PlayOneShot(const AudioClipRef& c, float vol) {
        if (c) output_->PlayOneShot(*this, *c, vol);
    }
    void Stop() { output_->Stop(*this); }

  private:
    AudioOutput* output_;
};

}  // namespace vornel
