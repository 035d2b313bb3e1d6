#pragma once

// One game at a time on a data directory: an advisory lock (flock) on the
// file vornel-slots.lock in it, held for the whole run and let go by the
// system however the process ends.

#include <filesystem>
#include <stdexcept>

namespace vornel {

class DataDirLock {
  public:
    static constexpr const char* kFileName = "vornel-slots.lock";

    // Another process holds the lock.
    struct Busy : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Takes the lock; throws Busy when another copy holds it, and
    // std::runtime_error when the lock file cannot be made.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Whether a running copy holds the lock now (for the commands that work
    // beside the game rather than instead of it).
    static bool HeldByAnother(const std::filesystem::path& dataDir);

  private:
    int fd_ = -1;
};

}  // namespace vornel
