#include "engine/uChannelIconList.h"

#include "engine/uChannelIconLoader.h"
#include "engine/uEngineLog.h"
#include "engine/uIconDrawing.h"
#include "engine/uIconImages.h"
#include "engine/uThreadPool.h"
#include "ingest/uChannel.h"
#include "model/uOMChannelIcon.h"
#include "storage/uConfig.h"
#include "storage/uDTFormat.h"
#include "storage/uSQLDataTabRec.h"
#include "storage/uSQLValue.h"

#include <QDir>

namespace {

QString IconQuery(int64_t channelId) {
    return QStringLiteral("select * from ChannelIcon where ChannelId=") % NumberText(channelId);
}

QString IconFilePath(const cOMChannelIcon& icon) {
    return GetConfig().ImageCacheFolder % icon.IconFileName();
}

// The cache folder is made again when it has gone, as when a user clears
// caches: without it no icon could ever be stored.
void SaveIconFile(const QImage& picture, const cOMChannelIcon& icon) {
    QDir().mkpath(GetConfig().ImageCacheFolder);
    SaveBitmapFile(picture, IconFilePath(icon));
}

// A stored time that cannot be read counts as now.
QDateTime LastUpdate(const cOMChannelIcon& icon, const QDateTime& now) {
    try {
        return TextToDateTime(icon.LastIconUpdate_UTC());
    } catch (const EVelmoraError&) {
        return now;
    }
}

// Drawn once: a miss costs no drawing either.
const QImage& BlankPlaceholder() {
    static const QImage blank = DrawPlaceholder(QString());
    return blank;
}

} // namespace

cChannelIconList::cChannelIconList(int capacity, cJobSink submit)
    : FCapacity(std::max(1, capacity)), FSubmit(std::move(submit)) {}

const QImage* cChannelIconList::Cached(int64_t channelId) const {
    for (const cChannelInCache& entry : FEntries)
        if (entry.ChannelId == channelId)
            return &entry.Picture;
    return nullptr;
}

QImage cChannelIconList::GetIcon(int64_t channelId) {
    cInterLockGuard hold(FLock);
    if (const QImage* cached = Cached(channelId))
        return *cached;
    // The lookup reads the database and may write a file: never on the
    // thread that paints.
    if (FLookingUp.insert(channelId).second) {
        try {
            FSubmit(std::make_unique<cChannelIconLookupJob>(channelId, *this));
        } catch (...) {
            FLookingUp.erase(channelId);
            throw;
        }
    }
    Cache(channelId, BlankPlaceholder());
    return BlankPlaceholder();
}

QImage cChannelIconList::LookUpStoredIcon(int64_t channelId) {
    {
        cInterLockGuard hold(FLock);
        if (const QImage* cached = Cached(channelId); cached && !FLookingUp.contains(channelId))
            return *cached;
    }
    // Without the lock, which the thread that paints takes: the lookup may
    // wait for the database's write turn.
    const QImage picture = LoadIcon(channelId);
    cInterLockGuard hold(FLock);
    // A picture stored meanwhile is newer than the file read here.
    if (const QImage* cached = Cached(channelId); cached && !FLookingUp.contains(channelId))
        return *cached;
    Cache(channelId, picture);
    return picture;
}

QImage cChannelIconList::LoadIcon(int64_t channelId) {
    cSQLDatabase database;
    database.Open(GetConfig().MainDatabasePath());
    cOMChannelIconTable icons(database);
    cChannelTable channels(database);
    channels.OpenChannel(channelId);
    if (channels.Count() == 0)
        return BlankPlaceholder();

    icons.Query(IconQuery(channelId));
    cOMChannelIcon* icon = icons.Count() > 0 ? icons.Record(0) : nullptr;
    if (!icon) {
        icon = icons.NewIcon();
        icon->SetChannelId(channelId);
        icon->SetIconFileName(NumberText(channelId) % QStringLiteral(".bmp"));
        icon->SetIsLastIconUpdateOk(false);
        database.SaveAllInTransaction();
    }

    const QString path = IconFilePath(*icon);
    QImage picture = LoadBitmapFile(path);
    if (picture.isNull()) {
        picture = DrawPlaceholder(channels.Record(0)->Title());
        SaveIconFile(picture, *icon);
    }

    const QDateTime now = LocalNow();
    const bool fresh = icon->IsLastIconUpdateOk() && now < LastUpdate(*icon, now).addDays(1);
    // A refused image (too large, damaged) is tried again a day later, as
    // a failed feed is, not at every miss: each try may cost 64 MiB.
    const QDateTime refusedAt = ChannelIconRefusedAt(database, channelId);
    const bool refusedLately = refusedAt.isValid() && now < refusedAt.addDays(1);
    if (fresh || refusedLately)
        return picture;
    {
        cInterLockGuard hold(FLock);
        if (!FLoading.insert(channelId).second)
            return picture;
    }
    try {
        icon->SetIsLastIconUpdateOk(false);
        icon->SetLastIconUpdate_UTC(DateTimeToText(now));
        database.SaveAllInTransaction();
        FSubmit(std::make_unique<cChannelIconLoaderJob>(channelId, *this));
    } catch (...) {
        LoadEnded(channelId);
        throw;
    }
    return picture;
}

// A ring: once full, entries are replaced in the order they were filled,
// however often they are used.
void cChannelIconList::Cache(int64_t channelId, const QImage& picture) {
    for (cChannelInCache& entry : FEntries)
        if (entry.ChannelId == channelId) {
            entry.Picture = picture;
            return;
        }
    if (static_cast<int>(FEntries.size()) < FCapacity) {
        FEntries.push_back({channelId, picture});
        return;
    }
    FEntries[static_cast<size_t>(FReplacePosition)] = {channelId, picture};
    FReplacePosition = (FReplacePosition + 1) % FCapacity;
}

void cChannelIconList::StoreIcon(const QImage& picture, int64_t channelId) {
    // The row and the file are written without the cache lock, so that the
    // GUI thread's lookups never wait for a worker's commit: a lookup that
    // reads the row meanwhile finds the old state or the new one, and the
    // ring is brought up to date below either way. The file is replaced
    // whole, never seen half written.
    try {
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        cOMChannelIconTable icons(database);
        icons.Query(IconQuery(channelId));
        if (icons.Count() == 0)
            throw EVelmoraError(QStringLiteral("no icon row for channel id") %
                                NumberText(channelId));
        cOMChannelIcon* icon = icons.Record(0);
        icon->SetIsLastIconUpdateOk(true);
        icon->SetLastIconUpdate_UTC(DateTimeToText(LocalNow()));
        bool channelExists = false;
        database.InTransaction([&] {
            // A channel removed while its image loaded gets nothing.
            cChannelTable channels(database);
            channels.OpenChannel(channelId);
            channelExists = channels.Count() > 0;
            if (!channelExists)
                return;
            database.SaveAll();
            database.Execute(ChannelIconRefusalEnded(channelId));
            SaveIconFile(picture, *icon);
        });
        if (!channelExists)
            return;
    } catch (const EVelmoraError& error) {
        qCDebug(EngineLog) << "channel" << channelId << "icon not stored:" << error.Message();
    }
    cInterLockGuard hold(FLock);
    for (cChannelInCache& entry : FEntries)
        if (entry.ChannelId == channelId)
            entry.Picture = picture;
    // A lookup still running keeps it.
    FLookingUp.erase(channelId);
}

void cChannelIconList::SetIconsChangedNotice(std::function<void()> notice) {
    std::lock_guard<std::mutex> hold(FNoticeLock);
    FNotice = std::move(notice);
}

void cChannelIconList::NotifyIconsChanged() {
    std::function<void()> notice;
    {
        std::lock_guard<std::mutex> hold(FNoticeLock);
        notice = FNotice;
    }
    if (notice)
        notice();
}

void cChannelIconList::LoadEnded(int64_t channelId) {
    cInterLockGuard hold(FLock);
    FLoading.erase(channelId);
}

void cChannelIconList::LookUpEnded(int64_t channelId) {
    cInterLockGuard hold(FLock);
    FLookingUp.erase(channelId);
}

std::vector<int64_t> cChannelIconList::CachedChannelIds() {
    cInterLockGuard hold(FLock);
    std::vector<int64_t> ids;
    for (const cChannelInCache& entry : FEntries)
        ids.push_back(entry.ChannelId);
    return ids;
}

cChannelIconList& GetChannelIconList() {
    // Never destroyed: a loader job still running while the process ends
    // (the pool's workers are joined among the static objects) stores into
    // it.
    static cChannelIconList* const list =
        new cChannelIconList(GetConfig().IconCacheSize, [](std::unique_ptr<cBaseJob> job) {
            GetThreadPool().AddJob(std::move(job));
        });
    return *list;
}
