#pragma once

// A disk that fills up, for tests: a SQLite VFS over the default one that
// counts the write-side calls (xWrite, xTruncate, xSync, and growing the WAL's
// index, the -shm file) and, once armed, lets the next N of them through and
// fails every later one with SQLITE_FULL (or another code) until space is
// back, as SQLite's own I/O-error tests do. Reads always go through, and so
// does making a new, empty file: it takes no space (a full tmpfs or ext4 with
// inodes left makes it), its first write is what fails. A -shm that cannot
// grow fails as on such a disk: SQLITE_IOERR_SHMSIZE with errno ENOSPC (EIO
// for any code but SQLITE_FULL).
//
// It is registered under its own name (kName) for as long as the object
// lives: a connection chooses it by name, e.g.
// SqlitePreferenceStore(path, {FailingVfs::kName}); or, made with
// Use::AsDefault, as the default VFS, so that every connection opened without
// a name (the whole game's start) is on it. Every connection on it must be
// closed before the object goes.

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>

namespace vornel::testing {

class FailingVfs {
  public:
    static constexpr const char* kName = "vornel-failing-disk";

    enum class Use { ByName, AsDefault };

    explicit FailingVfs(Use use = Use::ByName);
    ~FailingVfs();
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // From now on the next `writes` write-side calls succeed and each later
    // one fails with `code` (SQLITE_FULL, SQLITE_IOERR_WRITE...). Resets the
    // counts.
    void FailAfter(int writes, int code = SQLITE_FULL);
    // The disk fills up at the first write-side call for the database named
    // `fileName` (to it, its WAL or journal, or growing its -shm): that call
    // and every later one, to any file, fail with `code`. Resets the counts.
    void FailFromFirstWriteTo(std::string fileName, int code = SQLITE_FULL);
    // Space is back: nothing fails any more (the counts go on).
    void SpaceIsBack();

    // Write-side calls since the last FailAfter, and how many of them failed.
    int writes() const { return writes_.load(); }
    int failures() const { return failures_.load(); }

    // For the VFS's own calls: counts one write-side call for the file at
    // `path` (none: a temporary file) and answers SQLITE_OK or the code it
    // fails with; the VFS it wraps.
    int Count(const char* path);
    int code() const { return code_.load(); }
    sqlite3_vfs* base() const { return base_; }

  private:
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<int> writes_{0};
    std::atomic<int> failures_{0};
    // -1: never fail.
    std::atomic<int> allowed_{-1};
    std::atomic<int> code_{SQLITE_FULL};
    // FailFromFirstWriteTo's database; empty: none.
    std::mutex mutex_;
    std::string fillsAt_;
};

}  // namespace vornel::testing
