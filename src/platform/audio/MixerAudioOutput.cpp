#include "platform/audio/MixerAudioOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/CreateAudioOutput.h"
#include "platform/log/PlatformLog.h"

namespace vornel {

namespace {

// Channels 0..kSourceChannels-1 belong to sources; the rest to one-shots.
constexpr int kSourceChannels = 8;
constexpr int kChannels = 32;
constexpr int kOneShotGroup = 1;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

struct MixerAudioOutput::Impl {
    struct Pending {
        const AudioSource* source;
        AudioClipRef clip;
        float volume;
        bool loop;
        Uint64 due;  // SDL ticks, milliseconds
    };

    std::map<std::string, ChunkPtr> chunks;  // a failed file keeps an empty entry
    std::unordered_map<const AudioSource*, int> channels;
    // The source each one-shot channel last played for, so stopping a
    // source silences the effects it started too.
    std::array<const AudioSource*, kChannels> oneShotSource{};
    std::vector<Pending> pending;

    Mix_Chunk* Chunk(const std::string& file) {
        if (file.empty()) return nullptr;  // a clip without data plays nothing
        const auto it = chunks.find(file);
        if (it != chunks.end()) return it->second.get();
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        ChunkPtr chunk(rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr);
        if (!chunk) platform_log::Error("cannot load the sound " + file + ": " + Mix_GetError());
        return chunks.emplace(file, std::move(chunk)).first->second.get();
    }

    int ChannelOf(const AudioSource& source) {
        const auto it = channels.find(&source);
        if (it != channels.end()) return it->second;
        // More sources than channels share them round the clock: the game has two.
        const int channel = static_cast<int>(channels.size()) % kSourceChannels;
        channels.emplace(&source, channel);
        return channel;
    }

    void Start(const Pending& p) {
        Mix_Chunk* chunk = p.clip ? Chunk(p.clip->file) : nullptr;
        const int channel = ChannelOf(*p.source);
        Mix_HaltChannel(channel);
        if (chunk == nullptr) return;
        Mix_Volume(channel, MixVolume(p.volume));
        Mix_PlayChannel(channel, chunk, p.loop ? -1 : 0);
    }

    void Cancel(const AudioSource& source) {
        std::erase_if(pending, [&](const Pending& p) { return p.source == &source; });
    }
};

namespace {

// While it lives, what the sound libraries write to standard error goes
// nowhere: without a sound device ALSA alone prints several lines of its own,
// and the reason that matters comes back through SDL's error text anyway.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            std::fflush(stderr);
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};

}  // namespace

MixerAudioOutput::MixerAudioOutput() : impl_(std::make_unique<Impl>()) {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(std::string("cannot start the audio system: ") + SDL_GetError());
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        const std::string reason = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("cannot open an audio device: " + reason);
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kSourceChannels);
    Mix_GroupChannels(kSourceChannels, kChannels - 1, kOneShotGroup);
}

MixerAudioOutput::~MixerAudioOutput() {
    Mix_HaltChannel(-1);  // no chunk may be freed while it plays
    impl_->chunks.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
    Mix_Chunk* chunk = impl_->Chunk(clip.file);
    if (chunk == nullptr) return;
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel < 0) channel = Mix_GroupOldest(kOneShotGroup);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    // The volume is set before the sound starts, so it never sounds at the
    // previous one-shot's volume.
    Mix_Volume(channel, MixVolume(volume * source.volume));
    if (Mix_PlayChannel(channel, chunk, 0) == channel) impl_->oneShotSource[channel] = &source;
}

void MixerAudioOutput::Play(const AudioSource& source, double delay) {
    impl_->Cancel(source);
    Impl::Pending p{&source, source.clip, source.volume, source.loop, 0};
    if (delay <= 0.0) {
        impl_->Start(p);
        return;
    }
    p.due = SDL_GetTicks64() + static_cast<Uint64>(std::llround(delay * 1000.0));
    impl_->pending.push_back(std::move(p));
}

void MixerAudioOutput::Stop(const AudioSource& source) {
    impl_->Cancel(source);
    const auto it = impl_->channels.find(&source);
    if (it != impl_->channels.end()) Mix_HaltChannel(it->second);
    for (int channel = kSourceChannels; channel < kChannels; ++channel) {
        if (impl_->oneShotSource[channel] != &source) continue;
        Mix_HaltChannel(channel);
        impl_->oneShotSource[channel] = nullptr;
    }
}

void MixerAudioOutput::Forget(const AudioSource& source) {
    // A later source at the same address must not inherit this one's plays.
    Stop(source);
    impl_->channels.erase(&source);
}

void MixerAudioOutput::Tick() {
    if (impl_->pending.empty()) return;
    const Uint64 now = SDL_GetTicks64();
    std::vector<Impl::Pending> due, waiting;
    for (auto& p : impl_->pending) (p.due <= now ? due : waiting).push_back(std::move(p));
    impl_->pending = std::move(waiting);
    std::stable_sort(due.begin(), due.end(),
                     [](const Impl::Pending& a, const Impl::Pending& b) { return a.due < b.due; });
    for (const auto& p : due) impl_->Start(p);
}

bool MixerAudioOutput::playing(const AudioSource& source) const {
    const auto it = impl_->channels.find(&source);
    return it != impl_->channels.end() && Mix_Playing(it->second) != 0;
}

int MixerAudioOutput::oneShotsPlaying() const {
    int n = 0;
    for (int channel = kSourceChannels; channel < kChannels; ++channel) {
        n += Mix_Playing(channel) != 0 ? 1 : 0;
    }
    return n;
}

std::unique_ptr<AudioOutput> CreateAudioOutput(bool silent) {
    if (silent) return std::make_unique<SilentAudioOutput>();
    try {
        return std::make_unique<MixerAudioOutput>();
    } catch (const std::exception& e) {
        platform_log::Error(std::string(e.what()) + "; playing without sound");
        return std::make_unique<SilentAudioOutput>();
    }
}

}  // namespace vornel
