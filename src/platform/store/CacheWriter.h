#pragma once

// Encodes and writes cache files on a thread of its own, so that a frame never
// waits for a PNG encoder or a disk. Jobs run in order; what is queued when
// the writer goes is still written.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vornel {

class CacheWriter {
  public:
    // Makes the file's bytes; empty, with the reason in `error`, for none.
    using Encode = std::function<std::string(std::string& error)>;

    CacheWriter();
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Failures are logged; the old file, if any, then stays as it was.
    void Write(std::filesystem::path file, Encode encode);
    // Until every queued job is done (tests, benchmarks).
    void WaitIdle();

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<std::filesystem::path, Encode>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace vornel
