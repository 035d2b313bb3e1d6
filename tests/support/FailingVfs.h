#pragma once

// A disk that fills up, for tests: a SQLite VFS over the default one that
// counts the write-side calls (xWrite, xTruncate, xSync, and the creation of a
// journal or WAL file) and, once armed, lets the next N of them through and
// fails every later one with SQLITE_FULL (or another code) until space is
// back, as SQLite's own I/O-error tests do. Reads always go through.
//
// It is registered under its own name (kName) for as long as the object
// lives, never as the default VFS: a connection chooses it by name, e.g.
// SqlitePreferenceStore(path, {FailingVfs::kName}). Every connection on it
// must be closed before the object goes.

#include <sqlite3.h>

#include <atomic>

namespace vornel::testing {

class FailingVfs {
  public:
    static constexpr const char* kName = "vornel-failing-disk";

    FailingVfs();
    ~FailingVfs();
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    // From now on the next `writes` write-side calls succeed and each later
    // one fails with `code` (SQLITE_FULL, SQLITE_IOERR_WRITE...). Resets the
    // counts.
    void FailAfter(int writes, int code = SQLITE_FULL);
    // Space is back: nothing fails any more (the counts go on).
    void SpaceIsBack();

    // Write-side calls since the last FailAfter, and how many of them failed.
    int writes() const { return writes_.load(); }
    int failures() const { return failures_.load(); }

    // For the VFS's own calls: counts one write-side call and answers
    // SQLITE_OK or the code it fails with; the VFS it wraps.
    int Count();
    sqlite3_vfs* base() const { return base_; }

  private:
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<int> writes_{0};
    std::atomic<int> failures_{0};
    // -1: never fail.
    std::atomic<int> allowed_{-1};
    std::atomic<int> code_{SQLITE_FULL};
};

}  // namespace vornel::testing
