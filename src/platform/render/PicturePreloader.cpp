#include "platform/render/PicturePreloader.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/render/PictureSource.h"
#include "platform/render/SurfaceTools.h"
#include "platform/settings/Settings.h"

namespace vornel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "vornel-slots first frame 1";
constexpr int kMaxHalvings = 6;  // as the renderer halves at most

// "<halvings> <file>" lines after the header; anything else is not the list
// (or not this version of it) and is ignored.
std::vector<std::pair<std::string, int>> ReadList(const fs::path& file) {
    std::vector<std::pair<std::string, int>> list;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return list;
    while (std::getline(in, line) && list.size() < PicturePreloader::kMaxPictures) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size()) continue;
        int halvings = -1;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + space, halvings);
        if (ec != std::errc() || end != line.data() + space || halvings < 0 ||
            halvings > kMaxHalvings) {
            continue;
        }
        std::pair<std::string, int> entry{line.substr(space + 1), halvings};
        if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    }
    return list;
}

// Whole or not at all; a cache that cannot be written only makes the next
// start decode its pictures as it draws them, which is not worth a word.
void WriteList(const fs::path& file, const std::vector<std::pair<std::string, int>>& list) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << kHeader << '\n';
        for (const auto& [path, halvings] : list) out << halvings << ' ' << path << '\n';
        if (!out.flush()) {
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
}

}  // namespace

class PicturePreloader::Impl final : public PictureSource {
  public:
    explicit Impl(fs::path listFile)
        : listFile_(std::move(listFile)), listed_(ReadList(listFile_)) {
        for (const auto& [file, halvings] : listed_) {
            Picture picture;
            picture.file = file;
            picture.halvings = halvings;
            pictures_.push_back(std::move(picture));
        }
        if (!pictures_.empty()) thread_ = std::thread([this] { Run(); });
    }

    ~Impl() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        Wait();
    }

    sdl::SurfacePtr Load(const std::string& file, int halvings, std::string& error) override;
    void FirstFrameShown();
    std::size_t takenReady() {
        std::lock_guard lock(mutex_);
        return takenReady_;
    }
    void Wait() {
        if (!thread_.joinable()) return;
        PromoteThread();
        thread_.join();
    }

  private:
    // The thread runs at idle priority, and on a busy machine that can be
    // never: whoever waits for it first gives it the normal one.
    void PromoteThread() {
        sched_param none{};
        pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &none);
    }

    struct Picture {
        enum class State { Waiting, Decoding, Ready, Taken };
        std::string file;
        int halvings = 0;
        State state = State::Waiting;
        sdl::SurfacePtr pixels;
        std::string error;
    };
    void Run();

    fs::path listFile_;
    std::vector<std::pair<std::string, int>> listed_;  // as read
    std::mutex mutex_;                                 // guards what follows
    std::condition_variable decoded_;
    std::vector<Picture> pictures_;  // its size never changes while the thread runs
    bool stop_ = false;
    // Asked for before the first frame was shown, in order.
    std::vector<std::pair<std::string, int>> asked_;
    bool shown_ = false;
    std::size_t takenReady_ = 0;
    std::thread thread_;
};

PicturePreloader::PicturePreloader(fs::path listFile)
    : impl_(std::make_unique<Impl>(std::move(listFile))) {}

PicturePreloader::~PicturePreloader() = default;

PictureSource& PicturePreloader::source() {
    return *impl_;
}

void PicturePreloader::FirstFrameShown() {
    impl_->FirstFrameShown();
}

std::size_t PicturePreloader::takenReady() const {
    return impl_->takenReady();
}

void PicturePreloader::Wait() {
    impl_->Wait();
}

fs::path PicturePreloader::DefaultListFile() {
    return ResolveCacheDir() / "first-frame-pictures";
}

void PicturePreloader::Impl::Run() {
    // Only the time the main thread leaves: on one core the start never waits
    // for this thread, and a picture it has not reached is decoded by the
    // asker. A picture asked for while it is decoded is finished at the normal
    // priority (PromoteThread).
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    for (std::size_t i = 0;; ++i) {
        std::string file;
        int halvings = 0;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || i >= pictures_.size()) break;
            Picture& picture = pictures_[i];
            if (picture.state != Picture::State::Waiting) continue;
            picture.state = Picture::State::Decoding;
            file = picture.file;
            halvings = picture.halvings;
        }
        std::string error;
        sdl::SurfacePtr pixels = surface::LoadHalved(file, halvings, error);
        std::lock_guard lock(mutex_);
        Picture& picture = pictures_[i];
        if (stop_) {
            // The first frame went without it: let go, and decoded by the
            // renderer if it is ever asked for.
            picture.state = Picture::State::Taken;
        } else {
            picture.state = Picture::State::Ready;
            picture.pixels = std::move(pixels);
            picture.error = std::move(error);
        }
        decoded_.notify_all();
    }
    // What SDL keeps for this thread (its error text) goes with it.
    SDL_TLSCleanup();
}

sdl::SurfacePtr PicturePreloader::Impl::Load(const std::string& file, int halvings,
                                             std::string& error) {
    {
        std::unique_lock lock(mutex_);
        if (!shown_) {
            const std::pair<std::string, int> entry{file, halvings};
            if (std::find(asked_.begin(), asked_.end(), entry) == asked_.end() &&
                asked_.size() < PicturePreloader::kMaxPictures) {
                asked_.push_back(entry);
            }
        }
        const auto it = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
            return p.file == file && p.halvings == halvings && p.state != Picture::State::Taken;
        });
        if (it != pictures_.end()) {
            if (it->state == Picture::State::Decoding) PromoteThread();
            decoded_.wait(lock, [&] { return it->state != Picture::State::Decoding; });
            const bool ready = it->state == Picture::State::Ready;
            it->state = Picture::State::Taken;
            if (ready) {
                ++takenReady_;
                error = std::move(it->error);
                return std::move(it->pixels);
            }
        }
    }
    return surface::LoadHalved(file, halvings, error);
}

void PicturePreloader::Impl::FirstFrameShown() {
    std::vector<std::pair<std::string, int>> asked;
    {
        std::lock_guard lock(mutex_);
        if (shown_) return;
        shown_ = true;
        // The thread stops after the picture under way, which is then let go.
        stop_ = true;
        for (Picture& picture : pictures_) {
            if (picture.state != Picture::State::Ready) continue;
            picture.pixels.reset();
            picture.state = Picture::State::Taken;
        }
        asked = std::move(asked_);
    }
    if (asked != listed_) WriteList(listFile_, asked);
}

}  // namespace vornel
