/*
 * Defines the two background jobs behind cChannelIconList. A lookup job fills the ring from the
 * stored icon. A loader job reads the channel's title and image URL, fetches and decodes the
 * image, or draws a badge instead, and stores the result. Each job clears its own mark on the list
 * however it ends, and both ask the list to notify a repaint when done.
 */
#include "engine/uChannelIconLoader.h"

#include "engine/uChannelIconList.h"
#include "engine/uEngineLog.h"
#include "engine/uIconDrawing.h"
#include "engine/uIconImages.h"
#include "engine/uJobDatabase.h"
#include "ingest/uChannel.h"
#include "ingest/uHTTP.h"
#include "model/uOMChannelIcon.h"
#include "storage/uErrors.h"

#include <QScopeGuard>

cChannelIconLoaderJob::cChannelIconLoaderJob(int64_t channelId, cChannelIconList& icons)
    : ChannelId(channelId), FIcons(icons) {
    Urgent = 1;
    OnDone = [&icons] { icons.NotifyIconsChanged(); };
}

void cChannelIconLoaderJob::RecordRefusal(const QString& reason) {
    try {
        cJobDatabase connection;
        // A failure to record is only logged, so the fetch error that led here is still rethrown.
        connection.Database().ExecuteInTransaction({ChannelIconRefusal(ChannelId, reason)});
    } catch (const EVelmoraError& error) {
        qCDebug(EngineLog) << "channel" << ChannelId << "refusal not recorded:" << error.Message();
    }
}

void cChannelIconLoaderJob::Run() {
    // However the run ends, the channel may be loaded again.
    const auto ended = qScopeGuard([this] { FIcons.LoadEnded(ChannelId); });
    QString title;
    QString imageUrl;
    {
        // The connection is scoped so that it is released before the network fetch.
        cJobDatabase connection;
        cChannelTable channels(connection.Database());
        channels.OpenChannel(ChannelId);
        // A channel removed since the lookup gets nothing.
        if (channels.Count() == 0)
            return;
        title = channels.Record(0)->Title();
        imageUrl = channels.Record(0)->ImageURL();
    }
    QImage picture;
    if (!imageUrl.isEmpty() && cHTTP().ProbeUrl(imageUrl)) {
        // A change in this count by the time of an error means the program's stopping aborted the
        // fetch.
        const uint64_t aborts = cHTTP::AbortCountAtStart();
        try {
            picture = AsIcon(DecodePicture(cHTTP().GetBody(imageUrl)));
        } catch (const EVelmoraError& error) {
            // Unless the program stopping cut the fetch off, the image is
            // refused: remembered, so that it is not fetched again before
            // a day has passed.
            if (cHTTP::AbortCount() == aborts)
                RecordRefusal(error.Message());
            // Rethrown, so nothing is stored. The recorded refusal is what holds off the next try
            // for a day.
            throw;
        }
    }
    // Reached when there is no image URL or the probe fails.
    if (picture.isNull())
        picture = DrawFallbackBadge(title, Size);
    FIcons.StoreIcon(picture, ChannelId);
}

cChannelIconLookupJob::cChannelIconLookupJob(int64_t channelId, cChannelIconList& icons)
    : ChannelId(channelId), FIcons(icons) {
    Urgent = 1;
    OnDone = [&icons] { icons.NotifyIconsChanged(); };
}

void cChannelIconLookupJob::Run() {
    const auto ended = qScopeGuard([this] { FIcons.LookUpEnded(ChannelId); });
    // The result is discarded: LookUpStoredIcon puts the picture in the ring itself, and OnDone
    // asks for the repaint.
    FIcons.LookUpStoredIcon(ChannelId);
}
