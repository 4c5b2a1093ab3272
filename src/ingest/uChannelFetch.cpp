// A channel's refresh from its feed (cChannel::UpdateFromFeed): the
// conditional fetch, the ChannelFetch row that keeps what the server said,
// the schedule of the next update, and the outcome stored whatever the
// fetch came to.

#include "ingest/uChannelFetch.h"

#include "ingest/uChannel.h"
#include "ingest/uHTTP.h"
#include "ingest/uHTTPDates.h"
#include "ingest/uIngestLog.h"
#include "ingest/uRefreshTables.h"
#include "model/uOMChannelFetch.h"
#include "storage/uConfig.h"
#include "storage/uDTFormat.h"
#include "storage/uRefId.h"
#include "storage/uSQLValue.h"

#include <QBuffer>

#include <optional>

void cChannel::ComputeNextUpdate() {
    QDateTime next = TextToDateTime(LastUpdateTime_UTC());
    if (IsLastUpdateOk()) {
        const cFrequency& frequency = Frequency();
        if (frequency == cFrequency{})
            next = next.addSecs(30 * 60);
        next = next.addDays(frequency.Days)
                   .addSecs(static_cast<qint64>(frequency.Minutes) * 60)
                   .addSecs(static_cast<qint64>(frequency.Hours) * 3600);
    } else {
        next = next.addSecs(static_cast<qint64>(GetConfig().RetryDelayMinutes) * 60);
    }
    const QDateTime now = LocalNow();
    if (now > next)
        next = now.addSecs(60);
    SetNextUpdateDateTime_UTC(DateTimeToText(next));
}

namespace {

// A reason on one line of a sensible length.
QString OneLine(const QString& text) {
    constexpr qsizetype Longest = 300;
    const QString line = text.simplified();
    return line.size() > Longest ? line.left(Longest - 3) + QStringLiteral("...") : line;
}

// The channel's ChannelFetch row as loaded at the start of a refresh, and
// what the refresh learnt from the server.
class cChannelFetch {
public:
    cChannelFetch(cSQLDatabase& database, int64_t channelId)
        : FTable(database), FChannelId(channelId) {
        FTable.OpenChannelFetch(channelId);
        if (FTable.Count() > 0)
            FLoaded = {FTable.Record(0)->ETag().toLatin1(),
                       FTable.Record(0)->LastModified().toLatin1()};
    }

    const cHTTPValidators& Validators() const { return FLoaded; }

    // A feed came: its validators replace the stored ones, none when it
    // carried none.
    void Succeeded(const cHTTPReply& reply) { Write(reply.Validators, reply.Status, QString()); }
    // The feed is unchanged: a validator the reply repeats replaces the
    // stored one.
    void NotModified(const cHTTPReply& reply) {
        Write({reply.Validators.ETag.isEmpty() ? FLoaded.ETag : reply.Validators.ETag,
               reply.Validators.LastModified.isEmpty() ? FLoaded.LastModified
                                                       : reply.Validators.LastModified},
              reply.Status, QString());
    }
    // Nothing was stored: the validators stay those of the stored items.
    void Failed(long status, const QString& reason) { Write(FLoaded, status, reason); }

private:
    void Write(const cHTTPValidators& validators, long status, const QString& reason) {
        // The row as loaded is not written again: most refreshes of an
        // unchanged feed repeat the last one's 304.
        if (!FChanged && FTable.Count() > 0 && validators == FLoaded &&
            FTable.Record(0)->HttpStatus() == status && FTable.Record(0)->FailureReason() == reason)
            return;
        FChanged = true;
        cOmChannelFetchRecord* row = FTable.Count() > 0 ? FTable.Record(0) : FTable.NewFetch();
        row->SetChannelId(FChannelId);
        // Header values are bytes: one character per byte keeps any of
        // them as it came.
        row->SetETag(QString::fromLatin1(validators.ETag));
        row->SetLastModified(QString::fromLatin1(validators.LastModified));
        row->SetHttpStatus(static_cast<int32_t>(status));
        row->SetFailureReason(reason);
    }

    cOmChannelFetchTable FTable;
    const int64_t FChannelId;
    cHTTPValidators FLoaded;
    // Set once this refresh has changed the row.
    bool FChanged = false;
};

// An attempt made now, as it came out, and the next update it leads to.
void RecordAttempt(cChannel& channel, bool succeeded) {
    channel.SetIsLastUpdateOk(succeeded);
    channel.SetLastUpdateTime_UTC(DateTimeToText(LocalNow()));
    channel.ComputeNextUpdate();
}

// Puts the next update off until the server's Retry-After, capped.
void HonourRetryAfter(cChannel& channel, const QByteArray& retryAfter) {
    const QDateTime asked = RetryAfterTime(retryAfter, LocalNow());
    if (asked > TextToDateTime(channel.NextUpdateDateTime_UTC()))
        channel.SetNextUpdateDateTime_UTC(DateTimeToText(asked));
}

// Stores the channel's row and its fetch outcome, unless the channel was
// removed meanwhile; a failure is logged and swallowed.
bool StoreOutcome(cChannel& channel) {
    try {
        cRefreshTables nothingRead(channel.Owner->Database());
        if (channel.StoreRefresh(nothingRead, false))
            return true;
        qCDebug(IngestLog) << "channel" << channel.ID()
                           << "removed during its refresh; nothing stored";
    } catch (const EVelmoraError& error) {
        qCDebug(IngestLog) << "channel" << channel.ID() << "outcome not stored:" << error.Message();
    }
    return false;
}

// Records why the update failed and stores it.
void StoreFailure(cChannel& channel, cChannelFetch& fetch, long status, const QString& reason) {
    fetch.Failed(status, OneLine(reason));
    StoreOutcome(channel);
}

} // namespace

UpdateResult cChannel::UpdateFromFeed(const QStringList& withAttempt,
                                      const std::function<QStringList()>& withItems) {
    cSQLDatabase& database = Owner->Database();
    cChannelFetch fetch(database, ID());
    // Until items are stored, every commit is bookkeeping that the next
    // refresh redoes: an unchanged feed then costs no wait for the disk.
    cUnsyncedCommits bookkeeping(database);
    const bool okBefore = IsLastUpdateOk();
    const QString lastUpdateBefore = LastUpdateTime_UTC();
    const QString nextUpdateBefore = NextUpdateDateTime_UTC();
    RecordAttempt(*this, false);
    // Stored while the request travels, before the reply is read: an
    // attempt that cannot be stored ends the fetch.
    bool attemptRecorded = false;
    const auto recordAttempt = [&] {
        try {
            database.SaveAllInTransaction(withAttempt);
            attemptRecorded = true;
        } catch (const EVelmoraError& error) {
            qCDebug(IngestLog) << "channel" << ID() << "attempt not recorded:" << error.Message();
        }
        return attemptRecorded;
    };

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    const cHTTPReply reply =
        cHTTP().GetToStream(ChannelURL(), stream, fetch.Validators(), recordAttempt);
    if (!attemptRecorded)
        return UpdateResult::Failed;
    if (reply.Cancelled) {
        // The program is stopping: the feed did not fail, and stays due for
        // the next start as it was before the attempt.
        SetIsLastUpdateOk(okBefore);
        SetLastUpdateTime_UTC(lastUpdateBefore);
        SetNextUpdateDateTime_UTC(nextUpdateBefore);
        StoreOutcome(*this);
        return UpdateResult::Failed;
    }
    if (reply.Status == 304 && reply.Error.isEmpty()) {
        RecordAttempt(*this, true);
        fetch.NotModified(reply);
        return StoreOutcome(*this) ? UpdateResult::NotModified : UpdateResult::Failed;
    }
    // An error page is no feed, whatever it holds.
    if (reply.Status < 200 || reply.Status > 299 || stream.size() == 0) {
        // Only a server that asked to be left alone gives a Retry-After.
        if (!reply.RetryAfter.isEmpty())
            HonourRetryAfter(*this, reply.RetryAfter);
        StoreFailure(*this, fetch, reply.Status,
                     reply.Error.isEmpty() ? QStringLiteral("empty reply") : reply.Error);
        return UpdateResult::Failed;
    }

    // Let go before a failure is stored: the save that stores it would
    // store whatever was half read with it.
    std::optional<cRefreshTables> tables(std::in_place, database);
    try {
        ReadFeed(stream.data(), *tables, reply.DocumentUrl,
                 CharsetOfContentType(reply.ContentType));
    } catch (const EVelmoraError& error) {
        tables.reset();
        StoreFailure(*this, fetch, reply.Status, QStringLiteral("not a feed: ") + error.Message());
        throw;
    }
    RecordAttempt(*this, true);
    fetch.Succeeded(reply);
    try {
        bookkeeping.End();
        if (StoreRefresh(*tables, true, withItems))
            return UpdateResult::Stored;
        qCDebug(IngestLog) << "channel" << ID() << "removed during its refresh; nothing stored";
    } catch (const EVelmoraError& error) {
        WriteActionLog(database, ActionLogSource, QStringLiteral("download channel"),
                       NumberText(ID()) % u' ' % error.Message());
        tables.reset();
        StoreFailure(*this, fetch, reply.Status, QStringLiteral("not stored: ") + error.Message());
    }
    return UpdateResult::Failed;
}
