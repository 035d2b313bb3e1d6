/*
 * Puts a SQLite VFS between SQLite and the default one, so that a test can make write-side calls
 * fail on demand. The free functions are the C callbacks SQLite calls: they find their FailingVfs
 * through the VFS's pAppData or the opened file's header, and forward to the wrapped VFS or file.
 * Those that write ask Count first and return its error without reaching the real file. The
 * constructor fills in the callback table and registers it; the arming methods and Count share the
 * counters, the limit and the awaited database name.
 */
#include "support/FailingVfs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace vornel::testing {
namespace {

// Our file: SQLite allocates szOsFile bytes, this header followed by the
// wrapped VFS's own file.
struct WrappedFile {
    // Must stay first: SQLite knows the file only as a sqlite3_file*, and Wrapped casts that
    // pointer back to the whole header.
    sqlite3_file base;
    FailingVfs* owner;
    // Points into the same allocation, just past this header, so it is never freed on its own.
    sqlite3_file* real;
    // The name SQLite opened it by, valid until xClose; null for a temporary file.
    const char* name;
};

FailingVfs& Owner(sqlite3_vfs* vfs) {
    return *static_cast<FailingVfs*>(vfs->pAppData);
}
WrappedFile& Wrapped(sqlite3_file* file) {
    return *reinterpret_cast<WrappedFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Wrapped(file).real;
}
// Only for a file whose open left methods on the real one; pMethods is dereferenced unchecked.
const sqlite3_io_methods& RealMethods(sqlite3_file* file) {
    return *Real(file)->pMethods;
}

// ---- The file: writes, truncations and syncs are counted, the rest passes ----

int Close(sqlite3_file* file) {
    // Only the real file has anything to release: the header sits in memory that SQLite allocated
    // and frees.
    return RealMethods(file).xClose(Real(file));
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return RealMethods(file).xRead(Real(file), buffer, amount, offset);
}
int CountFor(sqlite3_file* file) {
    return Wrapped(file).owner->Count(Wrapped(file).name);
}

// Counting comes before the real call, so a refused write leaves no bytes behind, not even part of
// them.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const int rc = CountFor(file); rc != SQLITE_OK) return rc;
    return RealMethods(file).xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (const int rc = CountFor(file); rc != SQLITE_OK) return rc;
    return RealMethods(file).xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    if (const int rc = CountFor(file); rc != SQLITE_OK) return rc;
    return RealMethods(file).xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealMethods(file).xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return RealMethods(file).xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return RealMethods(file).xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return RealMethods(file).xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return RealMethods(file).xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return RealMethods(file).xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return RealMethods(file).xDeviceCharacteristics(Real(file));
}
// The WAL's index lives in the -shm file beside the database, which the
// default VFS grows by writing to it before it maps a page: that growth is a
// write-side call, and fails as it does on a full disk.
int ShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out) {
    // The database's name, not the -shm's, also goes to Count, which strips "-wal" and "-journal"
    // but not "-shm"; with the -shm's name the awaited database would never match.
    const char* name = Wrapped(file).name;
    struct stat st {};
    const std::string shm = std::string(name != nullptr ? name : "") + "-shm";
    // A missing -shm counts as too short. With pages of 32768 bytes, page 1 needs 65536: a file of
    // 32768 has to grow and is counted, one of 65536 is mapped without counting.
    const bool grows =
        extend != 0 && name != nullptr &&
        (stat(shm.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(page + 1) * pageSize);
    if (grows) {
        FailingVfs& owner = *Wrapped(file).owner;
        if (const int rc = owner.Count(name); rc != SQLITE_OK) {
            *out = nullptr;
            // What SQLite reads back through xGetLastError.
            errno = rc == SQLITE_FULL ? ENOSPC : EIO;
            return SQLITE_IOERR_SHMSIZE;
        }
    }
    return RealMethods(file).xShmMap(Real(file), page, pageSize, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealMethods(file).xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    RealMethods(file).xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return RealMethods(file).xShmUnmap(Real(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return RealMethods(file).xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return RealMethods(file).xUnfetch(Real(file), offset, page);
}

// One table per version of the wrapped file's methods: SQLite decides from
// iVersion whether a file can hold a WAL (2) and be memory-mapped (3).
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
    // Filled by position, so the order must follow sqlite3_io_methods. The version 1 table names
    // the shared-memory and fetch calls too, but SQLite leaves those alone below versions 2 and 3.
    return {version,
            Close,
            Read,
            Write,
            Truncate,
            Sync,
            FileSize,
            Lock,
            Unlock,
            CheckReservedLock,
            FileControl,
            SectorSize,
            DeviceCharacteristics,
            ShmMap,
            ShmLock,
            ShmBarrier,
            ShmUnmap,
            Fetch,
            Unfetch};
}
// Indexed by version minus one. Open files point into this array, so it has to outlive them.
constexpr sqlite3_io_methods kMethods[] = {MethodsOfVersion(1), MethodsOfVersion(2),
                                           MethodsOfVersion(3)};

// ---- The VFS: every call passes ----

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FailingVfs& owner = Owner(vfs);
    sqlite3_vfs* base = owner.base();
    WrappedFile& wrapped = Wrapped(file);
    // No methods: SQLite calls no xClose on a file that did not open.
    wrapped.base.pMethods = nullptr;
    wrapped.owner = &owner;
    // The real file starts right after the header, in the space the constructor added to szOsFile.
    wrapped.real = reinterpret_cast<sqlite3_file*>(&wrapped + 1);
    // Cleared so that the test after xOpen reads null, not leftover memory, if the wrapped VFS
    // fails before setting it.
    wrapped.real->pMethods = nullptr;
    wrapped.name = name;
    // The wrapped VFS gets itself as first argument, not `vfs`, whose pAppData is a FailingVfs.
    const int rc = base->xOpen(base, name, wrapped.real, flags, outFlags);
    // Decided by the methods, not by rc: SQLite calls xClose even after a failed open if pMethods
    // is set, and the real file must then get its close.
    if (const sqlite3_io_methods* methods = wrapped.real->pMethods) {
        // Clamped to the tables there are: a version 4 file uses version 3, at index 2.
        const int version = methods->iVersion < 1   ? 1
                            : methods->iVersion > 3 ? 3
                                                    : methods->iVersion;
        wrapped.base.pMethods = &kMethods[version - 1];
    }
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xDelete(base, name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xAccess(base, name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xFullPathname(base, name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xDlOpen(base, name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    base->xDlError(base, size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xDlSym(base, handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    sqlite3_vfs* base = Owner(vfs).base();
    base->xDlClose(base, handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xRandomness(base, size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xSleep(base, microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xCurrentTime(base, out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xGetLastError ? base->xGetLastError(base, size, out) : 0;
}
// This call came with version 2 of the VFS structure and the three system-call ones below with
// version 3, hence the constructor's version check.
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xCurrentTimeInt64(base, out);
}
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xSetSystemCall(base, name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xGetSystemCall(base, name);
}
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* base = Owner(vfs).base();
    return base->xNextSystemCall(base, name);
}

}  // namespace

FailingVfs::FailingVfs(Use use) : base_(sqlite3_vfs_find(nullptr)) {
    if (base_ == nullptr || base_->iVersion < 3) {
        throw std::runtime_error("FailingVfs: no default SQLite VFS of version 3 to wrap");
    }
    vfs_.iVersion = 3;
    // With 8-byte pointers the header takes 32 bytes, so a wrapped file of 120 makes 152.
    vfs_.szOsFile = static_cast<int>(sizeof(WrappedFile)) + base_->szOsFile;
    vfs_.mxPathname = base_->mxPathname;
    vfs_.zName = kName;
    // Every callback comes back through this address, so the object must stay where it is.
    vfs_.pAppData = this;
    vfs_.xOpen = Open;
    vfs_.xDelete = Delete;
    vfs_.xAccess = Access;
    vfs_.xFullPathname = FullPathname;
    vfs_.xDlOpen = DlOpen;
    vfs_.xDlError = DlError;
    vfs_.xDlSym = DlSym;
    vfs_.xDlClose = DlClose;
    vfs_.xRandomness = Randomness;
    vfs_.xSleep = Sleep;
    vfs_.xCurrentTime = CurrentTime;
    vfs_.xGetLastError = GetLastError;
    vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
    vfs_.xSetSystemCall = SetSystemCall;
    vfs_.xGetSystemCall = GetSystemCall;
    vfs_.xNextSystemCall = NextSystemCall;
    // Last, as SQLite may call the table once it is registered. SQLite keeps the pointer to vfs_,
    // which the destructor must take back.
    if (sqlite3_vfs_register(&vfs_, use == Use::AsDefault ? 1 : 0) != SQLITE_OK) {
        throw std::runtime_error("FailingVfs: cannot register the VFS");
    }
}

FailingVfs::~FailingVfs() {
    sqlite3_vfs_unregister(&vfs_);
}

// With 2, the calls numbered 0 and 1 pass and the third fails; 0 fails the very first, and a
// negative number none.
void FailingVfs::FailAfter(int writes, int code) {
    {
        // A name still awaited from an earlier call would otherwise replace the new limit when it
        // matched.
        std::lock_guard lock(mutex_);
        fillsAt_.clear();
    }
    writes_ = 0;
    failures_ = 0;
    code_ = code;
    allowed_ = writes;
}

void FailingVfs::FailFromFirstWriteTo(std::string fileName, int code) {
    // Until that file writes, nothing fails.
    FailAfter(-1, code);
    // Taken only now: FailAfter locks the same non-recursive mutex, and it clears the name, which
    // therefore has to be set after it.
    std::lock_guard lock(mutex_);
    fillsAt_ = std::move(fileName);
}

// Drops the awaited name as well, or that database's next write would fill the disk again.
void FailingVfs::SpaceIsBack() {
    std::lock_guard lock(mutex_);
    fillsAt_.clear();
    allowed_ = -1;
}

int FailingVfs::Count(const char* path) {
    {
        std::lock_guard lock(mutex_);
        if (!fillsAt_.empty() && path != nullptr) {
            // The database the file belongs to: its own name without "-wal" or "-journal".
            std::string_view file(path);
            // For "/tmp/a/game.db-wal" the last slash is at 6, so 7 characters go. Without a
            // slash, npos + 1 wraps to 0 and the whole name stays.
            file.remove_prefix(std::min(file.size(), file.find_last_of('/') + 1));
            for (std::string_view suffix : {"-wal", "-journal"}) {
                if (file.ends_with(suffix)) file.remove_suffix(suffix.size());
            }
            if (file == fillsAt_) {
                // Matches once; from here on the limit alone decides, whatever the file.
                fillsAt_.clear();
                // After 7 calls the limit becomes 7; this call then draws number 7 below, which is
                // not under it, and fails.
                allowed_ = writes_.load();
            }
        }
    }
    // Refused calls are counted too, and the atomic increment gives each thread its own number.
    const int n = writes_++;
    const int allowed = allowed_.load();
    if (allowed < 0 || n < allowed) return SQLITE_OK;
    ++failures_;
    return code_.load();
}

}  // namespace vornel::testing
