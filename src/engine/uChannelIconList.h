#pragma once

#include "storage/uInterLock.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class cBaseJob;

// A channel's picture held in memory.
class cChannelInCache {
public:
    int64_t ChannelId = 0;
    QImage Picture;
};

// The pictures the lists draw for channels. A lookup answers at once, from
// the ring of recently used pictures or with a blank placeholder, and never
// touches the database or a file: a miss is looked up by a background job
// (the channel's icon file, or a drawn placeholder stored as one), and the
// window repaints once it is in the ring. The real image is loaded by
// another background job, at most once a day per channel while its loads
// succeed or its image is refused, and the window repaints when one has
// been stored.
//
// Lock order: the icon cache lock may be held while the pool lock is taken
// (a miss queues a job); it is never held while the database is used, so
// the thread that paints never waits for a write turn; the pool lock is
// never held while the icon cache lock is taken.
class cChannelIconList {
public:
    using cJobSink = std::function<void(std::unique_ptr<cBaseJob>)>;

    // The ring holds capacity pictures; loader jobs go to submit.
    cChannelIconList(int capacity, cJobSink submit);

    // The channel's picture (never a null image), for the GUI thread: the
    // ring's, else a blank placeholder, with a lookup job queued unless one
    // is already. Raises only when the job cannot be queued.
    QImage GetIcon(int64_t channelId);

    // What a lookup job does: the ring's picture, unless a lookup is
    // pending for the channel; else the channel's icon file, read into the
    // ring, with the icon row and a placeholder file made when there are
    // none, and a loader job queued when the icon is due. A channel id
    // without a Channel row gets the blank placeholder, and nothing is
    // stored or queued. Raises the errors of its queries, saves and file
    // writes.
    QImage LookUpStoredIcon(int64_t channelId);

    // Records a freshly loaded picture: the icon row marked loaded now and
    // the file written, in one transaction; errors are rolled back and
    // swallowed. The picture in the ring is replaced in any case.
    void StoreIcon(const QImage& picture, int64_t channelId);

    // What runs on the GUI thread once a loader job has stored a picture:
    // the window's repaint. Empty for none.
    void SetIconsChangedNotice(std::function<void()> notice);
    void NotifyIconsChanged();

    // A loader job for the channel has ended, however it ended.
    void LoadEnded(int64_t channelId);
    // A lookup job for the channel has ended, however it ended: the next
    // miss queues another.
    void LookUpEnded(int64_t channelId);

    // The channel ids in the ring, in ring order.
    std::vector<int64_t> CachedChannelIds();

private:
    QImage LoadIcon(int64_t channelId);
    // The ring's picture of the channel, or null.
    const QImage* Cached(int64_t channelId) const;
    // Puts the picture in the ring: in the channel's entry, else in a new
    // one.
    void Cache(int64_t channelId, const QImage& picture);

    const int FCapacity;
    const cJobSink FSubmit;
    cInterLock FLock;
    std::vector<cChannelInCache> FEntries;
    int FReplacePosition = 0;
    // Channels with a loader job queued or running: a miss never queues a
    // second one.
    std::unordered_set<int64_t> FLoading;
    // Channels with a lookup job queued or running, their ring entry the
    // blank placeholder.
    std::unordered_set<int64_t> FLookingUp;
    std::mutex FNoticeLock;
    std::function<void()> FNotice;
};

// The process's icon cache, with IconCacheSize pictures, submitting to the
// process's pool. Set up at start-up, before any window.
cChannelIconList& GetChannelIconList();
