/*
 * Guards a data directory with a non-blocking flock on a file inside it. The lock lives as long as
 * the descriptor in `fd_`, so the object's lifetime is the lock's. A separate static probe tests
 * the lock without keeping it.
 */
#include "platform/store/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vornel {
namespace {

int OpenLockFile(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / DataDirLock::kFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw std::runtime_error(file.string() + ": cannot be opened: " + std::strerror(errno));
    }
    return fd;
}

}  // namespace

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) : fd_(OpenLockFile(dataDir)) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    // Saved before close can change errno. The descriptor is closed here because a throwing
    // constructor never reaches the destructor.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        throw Busy("Vornel Slots is already running with this data directory (" +
                   dataDir.string() + ")");
    }
    throw std::runtime_error((dataDir / kFileName).string() +
                             ": cannot be locked: " + std::strerror(error));
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool DataDirLock::HeldByAnother(const std::filesystem::path& dataDir) {
    const int fd = ::open((dataDir / kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // no game ever ran here, or it cannot be told
    // A shared request conflicts with the exclusive lock but not with other probes. flock belongs
    // to the open file, so a lock held by this same process also counts as held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace vornel
