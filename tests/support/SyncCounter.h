#pragma once

#include <atomic>
#include <functional>

struct sqlite3_vfs;

// Counts the syncs SQLite asks of the disk, for files opened while it
// lives: it wraps the default file system as the new default and puts the
// old one back when it ends. Files opened meanwhile may outlive it.
class cSyncCounter {
public:
    cSyncCounter();
    ~cSyncCounter();
    cSyncCounter(const cSyncCounter&) = delete;
    cSyncCounter& operator=(const cSyncCounter&) = delete;

    // Syncs since the last call.
    int Take();
    // Runs action once, on the thread of the next sync, before that sync.
    void OnNextSync(std::function<void()> action);
    // The same for the next sync of a database file itself, not of its
    // log: a checkpoint's, since commits sync only the log.
    void OnNextSyncOfADatabaseFile(std::function<void()> action);

private:
    sqlite3_vfs* FPrevious;
};
