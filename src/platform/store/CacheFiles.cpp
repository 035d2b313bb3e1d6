/*
 * Reads and replaces whole cache files through POSIX descriptors. Ordinary I/O failures come back
 * as a return value plus a reason in `error`, except in the existence check and removal, which
 * swallow them. Writing goes in a fixed order: temporary file, fsync, close, rename. Each failure
 * after the temporary file is made unlinks it again, so the target changes only at the rename.
 */
#include "platform/store/CacheFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace vornel::cache_files {

namespace fs = std::filesystem;

bool Exists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

std::optional<std::string> ReadWhole(const fs::path& file, std::size_t maxBytes,
                                     std::string& error) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        // Checked before appending, so `bytes` never outgrows the limit. With maxBytes 100000,
        // reads of 65536 and 34464 bytes just fit; one byte more is refused.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool WriteWhole(const fs::path& file, std::string_view bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Kept in the target's own directory because rename cannot cross file systems.
    const fs::path temp =
        file.parent_path() /
        ("." + file.filename().string() + ".tmp-" + std::to_string(std::random_device{}()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = temp.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // write may take only part of the data, so `done` marks where the next call resumes.
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error = temp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    // A cache may be lost in a crash, but never left holding half a file.
    const bool synced = ::fsync(fd) == 0;
    // Saved at once, since close may overwrite errno.
    const int syncError = errno;
    if (::close(fd) != 0 || !synced) {
        error = temp.string() + ": " + std::strerror(synced ? errno : syncError);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void Remove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace vornel::cache_files
