/*
 * Forwards sound calls to a device that a worker thread opens; the join in Settle() hands
 * `device_` to the main thread, and `opened_` records it.
 */
#include "platform/audio/BackgroundAudioOutput.h"

#include <utility>

namespace vornel {

BackgroundAudioOutput::BackgroundAudioOutput(std::function<std::unique_ptr<AudioOutput>()> open)
    : open_(std::move(open)) {}

BackgroundAudioOutput::~BackgroundAudioOutput() {
    // Destroying a joinable std::thread ends the program, so the join comes first.
    Settle();
    device_.reset();
}

void BackgroundAudioOutput::Start() {
    if (started()) return;
    opening_ = std::thread([this] { device_ = open_(); });
}

void BackgroundAudioOutput::Settle() {
    if (!opening_.joinable()) return;
    opening_.join();
    opened_ = true;
    // Device() dereferences the pointer, so a null from `open_` becomes a silent output.
    if (!device_) device_ = std::make_unique<SilentAudioOutput>();
}

AudioOutput& BackgroundAudioOutput::Device() {
    Start();
    Settle();
    return *device_;
}

void BackgroundAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip,
                                        float volume) {
    Device().PlayOneShot(source, clip, volume);
}

void BackgroundAudioOutput::Play(const AudioSource& source, double delay) {
    Device().Play(source, delay);
}

// Until a sound has been played the device holds nothing of any source.
void BackgroundAudioOutput::Stop(const AudioSource& source) {
    if (opened_) device_->Stop(source);
}

void BackgroundAudioOutput::Forget(const AudioSource& source) {
    if (opened_) device_->Forget(source);
}

void BackgroundAudioOutput::Tick() {
    Start();
    // Tick() does not join, so the device gets no ticks until a sound or Settle() has.
    if (opened_) device_->Tick();
}

}  // namespace vornel
