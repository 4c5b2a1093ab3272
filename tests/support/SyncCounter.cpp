/*
 * Counts SQLite's disk syncs by registering, as the default VFS, a copy of the previous default
 * whose open wraps each file in a cCountedFile, with the real file placed right after it in the
 * same allocation. Every method of the wrapper forwards to the real file. Only xSync differs: it
 * bumps the shared counter and runs any pending one-shot action before the real sync. Pending
 * actions live in process-wide globals guarded by one mutex, so a test thread can set them and
 * whatever thread SQLite syncs on can fire them.
 */
#include "SyncCounter.h"

#include <sqlite3.h>

#include <mutex>

namespace {

// Incremented by every counted file's sync, including files that outlive the cSyncCounter; Take
// reads and resets it.
std::atomic<int> Syncs{0};
std::mutex NextSyncLock;
std::function<void()> NextSync;
std::function<void()> NextDatabaseFileSync;

// Swaps the pending actions out under the lock and runs them after releasing it. Each therefore
// runs at most once, and an action may itself call OnNextSync without deadlocking on the
// non-recursive mutex. When the sync is of some other file, such as a log, the database-file
// action stays pending.
void RunNextSyncActions(bool databaseFile) {
    std::function<void()> action;
    std::function<void()> databaseFileAction;
    {
        std::lock_guard<std::mutex> hold(NextSyncLock);
        action.swap(NextSync);
        if (databaseFile)
            databaseFileAction.swap(NextDatabaseFileSync);
    }
    if (action)
        action();
    if (databaseFileAction)
        databaseFileAction();
}

// A file of the counting file system: the real one follows it in memory.
struct cCountedFile {
    // First member, so the sqlite3_file pointer SQLite holds can be cast back to the whole
    // cCountedFile.
    sqlite3_file Base;
    sqlite3_file* Real;
    // Set at open from SQLITE_OPEN_MAIN_DB, and decides whether a sync may fire the database-file
    // action.
    bool DatabaseFile;
};

sqlite3_file* RealOf(sqlite3_file* file) {
    return reinterpret_cast<cCountedFile*>(file)->Real;
}

// Version 3, so SQLite also calls the shared-memory and memory-map members, which are forwarded
// like the rest.
const sqlite3_io_methods CountedMethods = {
    3,
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xClose(RealOf(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return RealOf(f)->pMethods->xRead(RealOf(f), b, n, o);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return RealOf(f)->pMethods->xWrite(RealOf(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
    },
    [](sqlite3_file* f, int flags) {
        // Counted and acted on before the real sync, so an action sees the state just before the
        // data goes to disk.
        ++Syncs;
        RunNextSyncActions(reinterpret_cast<cCountedFile*>(f)->DatabaseFile);
        return RealOf(f)->pMethods->xSync(RealOf(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
    },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xLock(RealOf(f), lock); },
    [](sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xUnlock(RealOf(f), lock); },
    [](sqlite3_file* f, int* out) {
        return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
    },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); },
    [](sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); },
    [](sqlite3_file* f, int deleteFlag) {
        return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
        return RealOf(f)->pMethods->xFetch(RealOf(f), offset, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return RealOf(f)->pMethods->xUnfetch(RealOf(f), offset, page);
    },
};

sqlite3_vfs* RealVfs(sqlite3_vfs* counting) {
    return static_cast<sqlite3_vfs*>(counting->pAppData);
}

int OpenCounted(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* counted = reinterpret_cast<cCountedFile*>(file);
    // The real file lives in the bytes after the wrapper, which szOsFile in CountingVfs reserves.
    counted->Real = reinterpret_cast<sqlite3_file*>(counted + 1);
    counted->DatabaseFile = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int result = RealVfs(vfs)->xOpen(RealVfs(vfs), name, counted->Real, flags, outFlags);
    // SQLite closes a file whose open failed only when it has methods.
    counted->Base.pMethods = counted->Real->pMethods ? &CountedMethods : nullptr;
    return result;
}

sqlite3_vfs& CountingVfs(sqlite3_vfs* real) {
    // Built on the first call only; later calls return the same VFS, whose pAppData still points
    // at the VFS given that first time.
    static sqlite3_vfs counting = [real] {
        sqlite3_vfs vfs = *real;
        // SQLite allocates szOsFile bytes for each open file, so this leaves room for the wrapper
        // plus the real VFS's own file.
        vfs.szOsFile = static_cast<int>(sizeof(cCountedFile)) + real->szOsFile;
        vfs.zName = "velmora-sync-counter";
        // Where RealVfs finds the wrapped VFS on each open.
        vfs.pAppData = real;
        vfs.pNext = nullptr;
        vfs.xOpen = OpenCounted;
        return vfs;
    }();
    return counting;
}

} // namespace

cSyncCounter::cSyncCounter() : FPrevious(sqlite3_vfs_find(nullptr)) {
    // The second argument makes it the default, so databases opened without naming a VFS get
    // counted.
    sqlite3_vfs_register(&CountingVfs(FPrevious), 1);
    Syncs = 0;
}

cSyncCounter::~cSyncCounter() {
    // Restores the earlier default; files already opened keep the counting methods and keep
    // counting.
    sqlite3_vfs_register(FPrevious, 1);
    // Clears pending actions so they cannot fire during a later test.
    OnNextSync({});
    OnNextSyncOfADatabaseFile({});
}

int cSyncCounter::Take() {
    // The exchange returns the count and zeroes it in one step, so a sync landing meanwhile counts
    // toward the next call.
    return Syncs.exchange(0);
}

void cSyncCounter::OnNextSync(std::function<void()> action) {
    std::lock_guard<std::mutex> hold(NextSyncLock);
    NextSync = std::move(action);
}

void cSyncCounter::OnNextSyncOfADatabaseFile(std::function<void()> action) {
    std::lock_guard<std::mutex> hold(NextSyncLock);
    NextDatabaseFileSync = std::move(action);
}
