#include "platform/audio/MixerAudioOutput.h"

#include <dlfcn.h>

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

#include "platform/audio/BackgroundAudioOutput.h"
#include "platform/audio/CreateAudioOutput.h"
#include "platform/log/PlatformLog.h"
#include "platform/system/RuntimeLibrary.h"

namespace vornel {

namespace {

// SDL_mixer is loaded as the device opens, not with the program: with what it
// links (FluidSynth, and GLib, JACK and PulseAudio's client through it) it is
// forty libraries and 10 ms of every start before main() runs. The functions
// the output calls, by their own declarations.
struct MixerLibrary {
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&::Mix_GroupChannels) GroupChannels = nullptr;
    decltype(&::Mix_GroupAvailable) GroupAvailable = nullptr;
    decltype(&::Mix_GroupOldest) GroupOldest = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
};

constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

using runtime_library::Bind;

// Loaded once for the process and kept; throws std::runtime_error saying why
// it cannot be.
const MixerLibrary& Mixer() {
    static const MixerLibrary mixer = [] {
        std::string error;
        void* library = runtime_library::Open(kMixerLibrary, error);
        if (library == nullptr) throw std::runtime_error(error);
        MixerLibrary m;
        std::string missing;
        Bind(library, "Mix_Init", m.Init, missing);
        Bind(library, "Mix_Quit", m.Quit, missing);
        Bind(library, "Mix_OpenAudio", m.OpenAudio, missing);
        Bind(library, "Mix_CloseAudio", m.CloseAudio, missing);
        Bind(library, "Mix_AllocateChannels", m.AllocateChannels, missing);
        Bind(library, "Mix_ReserveChannels", m.ReserveChannels, missing);
        Bind(library, "Mix_GroupChannels", m.GroupChannels, missing);
        Bind(library, "Mix_GroupAvailable", m.GroupAvailable, missing);
        Bind(library, "Mix_GroupOldest", m.GroupOldest, missing);
        Bind(library, "Mix_LoadWAV_RW", m.LoadWAV_RW, missing);
        Bind(library, "Mix_FreeChunk", m.FreeChunk, missing);
        Bind(library, "Mix_PlayChannelTimed", m.PlayChannelTimed, missing);
        Bind(library, "Mix_HaltChannel", m.HaltChannel, missing);
        Bind(library, "Mix_Volume", m.Volume, missing);
        Bind(library, "Mix_Playing", m.Playing, missing);
        if (!missing.empty()) {
            dlclose(library);
            throw std::runtime_error(std::string(kMixerLibrary) + " lacks " + missing);
        }
        return m;
    }();
    return mixer;
}

// Without a sound device ALSA prints several lines of its own on standard
// error; the reason that matters comes back through SDL's error text anyway.
// Its handler is set in the library SDL loads (the same one, if it is there at
// all), so nothing of anyone else's on standard error is lost meanwhile.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&QuietAlsa);
    }
    // Kept loaded: the handler lives in it.
}

// Mix_PlayChannel, which is a macro.
int PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    return Mixer().PlayChannelTimed(channel, chunk, loops, -1);
}

// Channels 0..kSourceChannels-1 belong to sources; the rest to one-shots.
constexpr int kSourceChannels = 8;
constexpr int kChannels = 32;
constexpr int kOneShotGroup = 1;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mixer().FreeChunk(c); }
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
        ChunkPtr chunk(rw != nullptr ? Mixer().LoadWAV_RW(rw, 1) : nullptr);
        if (!chunk) platform_log::Error("cannot load the sound " + file + ": " + SDL_GetError());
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
        Mixer().HaltChannel(channel);
        if (chunk == nullptr) return;
        Mixer().Volume(channel, MixVolume(p.volume));
        PlayChannel(channel, chunk, p.loop ? -1 : 0);
    }

    void Cancel(const AudioSource& source) {
        std::erase_if(pending, [&](const Pending& p) { return p.source == &source; });
    }
};

MixerAudioOutput::MixerAudioOutput() : impl_(std::make_unique<Impl>()) {
    const MixerLibrary& mix = Mixer();
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(std::string("cannot start the audio system: ") + SDL_GetError());
    }
    mix.Init(MIX_INIT_OGG);
    if (mix.OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        const std::string reason = SDL_GetError();
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("cannot open an audio device: " + reason);
    }
    mix.AllocateChannels(kChannels);
    mix.ReserveChannels(kSourceChannels);
    mix.GroupChannels(kSourceChannels, kChannels - 1, kOneShotGroup);
}

MixerAudioOutput::~MixerAudioOutput() {
    const MixerLibrary& mix = Mixer();
    mix.HaltChannel(-1);  // no chunk may be freed while it plays
    impl_->chunks.clear();
    mix.CloseAudio();
    mix.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
    Mix_Chunk* chunk = impl_->Chunk(clip.file);
    if (chunk == nullptr) return;
    int channel = Mixer().GroupAvailable(kOneShotGroup);
    if (channel < 0) channel = Mixer().GroupOldest(kOneShotGroup);
    if (channel < 0) return;
    Mixer().HaltChannel(channel);
    // The volume is set before the sound starts, so it never sounds at the
    // previous one-shot's volume.
    Mixer().Volume(channel, MixVolume(volume * source.volume));
    if (PlayChannel(channel, chunk, 0) == channel) impl_->oneShotSource[channel] = &source;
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
    if (it != impl_->channels.end()) Mixer().HaltChannel(it->second);
    for (int channel = kSourceChannels; channel < kChannels; ++channel) {
        if (impl_->oneShotSource[channel] != &source) continue;
        Mixer().HaltChannel(channel);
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
    return it != impl_->channels.end() && Mixer().Playing(it->second) != 0;
}

int MixerAudioOutput::oneShotsPlaying() const {
    int n = 0;
    for (int channel = kSourceChannels; channel < kChannels; ++channel) {
        n += Mixer().Playing(channel) != 0 ? 1 : 0;
    }
    return n;
}

std::unique_ptr<AudioOutput> CreateAudioOutput(bool silent) {
    if (silent) return std::make_unique<SilentAudioOutput>();
    return std::make_unique<BackgroundAudioOutput>([]() -> std::unique_ptr<AudioOutput> {
        std::unique_ptr<AudioOutput> device;
        try {
            device = std::make_unique<MixerAudioOutput>();
        } catch (const std::exception& e) {
            platform_log::Error(std::string(e.what()) + "; playing without sound");
            device = std::make_unique<SilentAudioOutput>();
        }
        // What SDL keeps for this thread (its error text) goes with it.
        SDL_TLSCleanup();
        return device;
    });
}

}  // namespace vornel
