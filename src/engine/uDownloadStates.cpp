/*
 * Moves one download through the database from requested to downloading, then to downloaded or
 * failed, while a process-wide registry remembers which items this process is running. RunDownload
 * claims the item with cDownloadClaim, runs the fetch and records the outcome through Finish. The
 * claim's destructor then drops the item from the registry. RequestInterruptedDownloadsAgain
 * resets items left at downloading, and uses the registry to skip those still running here.
 */
#include "engine/uDownloadStates.h"

#include "engine/uEngineLog.h"
#include "ingest/uHTTP.h"
#include "model/uOMEnclosure.h"
#include "model/uOMEnclosureTransfer.h"
#include "storage/uErrors.h"
#include "storage/uRefId.h"
#include "storage/uSQLDataTabRec.h"
#include "storage/uSQLValue.h"

#include <QFile>

#include <mutex>
#include <set>
#include <utility>

namespace {

// The items this process is downloading, by table.
class cRunningDownloads {
public:
    void Add(const cDownloadKind& kind, int64_t id) {
        std::lock_guard<std::mutex> hold(FLock);
        FItems.emplace(kind.Table, id);
    }
    void Remove(const cDownloadKind& kind, int64_t id) {
        std::lock_guard<std::mutex> hold(FLock);
        FItems.erase({kind.Table, id});
    }
    // The statement's " and ID not in (...)" part; empty for none.
    QString Exclusion(const cDownloadKind& kind) {
        std::lock_guard<std::mutex> hold(FLock);
        QStringList ids;
        for (const auto& [table, id] : FItems)
            if (table == kind.Table)
                ids << NumberText(id);
        return ids.isEmpty() ? QString()
                             : QStringLiteral(" and ID not in (") % ids.join(QLatin1Char(',')) %
                                   QStringLiteral(")");
    }

private:
    std::mutex FLock;
    // Pairs compare the Table pointer, not its text, so an item matches only the cDownloadKind
    // whose Table it was added under.
    std::set<std::pair<const char*, int64_t>> FItems;
};

// A function-local static, built on first use and shared by every thread of the process, which is
// why each member takes the lock.
cRunningDownloads& RunningDownloads() {
    static cRunningDownloads running;
    return running;
}

// Only the head of the statement: for EnclosureDownloads and state 3 it reads "update Enclosure
// set Status = 3", and callers append the where clause.
QString SetState(const cDownloadKind& kind, uint8_t state) {
    return QStringLiteral("update ") % QLatin1String(kind.Table) % QStringLiteral(" set ") %
           QLatin1String(kind.Column) % QStringLiteral(" = ") % NumberText(state);
}

} // namespace

cDownloadClaim::cDownloadClaim(cSQLDatabase& database, const cDownloadKind& kind, int64_t id)
    : FDatabase(database), FKind(kind), FId(id) {
    // Registered before the state changes: a reset meanwhile must not see
    // this item at downloading without knowing that it runs here.
    RunningDownloads().Add(kind, id);
    try {
        database.InTransaction([&] {
            database.Execute(SetState(kind, dsRunning) % QStringLiteral(" where ID = ") %
                             NumberText(id) % QStringLiteral(" and ") % QLatin1String(kind.Column) %
                             QStringLiteral(" = ") % NumberText(dsRequested));
            // changes() counts the rows the update touched on this connection. Zero means the item
            // was no longer at requested, so Taken stays false.
            FTaken = database.QueryInt(QStringLiteral("select changes()")) > 0;
        });
    } catch (...) {
        // A constructor that throws runs no destructor, so the registry entry has to be removed
        // here before the error reaches the caller.
        RunningDownloads().Remove(kind, id);
        throw;
    }
}

cDownloadClaim::~cDownloadClaim() {
    RunningDownloads().Remove(FKind, FId);
}

void cDownloadClaim::Finish(uint8_t state, const QString& reason) {
    QStringList statements{SetState(FKind, state) % QStringLiteral(" where ID = ") %
                           NumberText(FId)};
    // Only kinds that keep transfers write a transfer row; a failure also goes to the action log.
    // All statements commit in one transaction.
    if (FKind.KeepsTransfers && state == dsFailed)
        statements << EnclosureTransferFailed(FId, reason)
                   << ActionLogStatement(
                          ActionLogSource, QStringLiteral("download enclosure"),
                          QStringLiteral("enclosure %1 failed: %2").arg(NumberText(FId), reason));
    else if (FKind.KeepsTransfers)
        statements << EnclosureTransferDone(FId);
    FDatabase.ExecuteInTransaction(statements);
}

void RequestInterruptedDownloadsAgain(cSQLDatabase& database) {
    database.InTransaction([&] {
        // Both kinds are reset in one transaction. With items 4 and 9 running here, the statement
        // ends in " and ID not in (4,9)".
        for (const cDownloadKind* kind : {&EnclosureDownloads, &PageDownloads})
            database.Execute(SetState(*kind, dsRequested) % QStringLiteral(" where ") %
                             QLatin1String(kind->Column) % QStringLiteral(" = ") %
                             NumberText(dsRunning) % RunningDownloads().Exclusion(*kind));
    });
}

void RunDownload(cSQLDatabase& database, const cDownloadKind& kind, int64_t id, const QString& path,
                 const std::function<void()>& fetch) {
    cDownloadClaim claim(database, kind, id);
    if (!claim.Taken())
        return;
    // A snapshot of the abort counter. If it has changed after the fetch, the engine stopped
    // transfers during this download.
    const uint64_t aborts = cHTTP::AbortCountAtStart();
    QString reason;
    try {
        fetch();
        claim.Finish(dsDownloaded);
        return;
    } catch (const EVelmoraError& error) {
        reason = error.Message();
        qCDebug(EngineLog) << "download failed:" << path << reason;
    }
    if (cHTTP::AbortCount() != aborts) {
        // The row stays at downloading and the file stays as it is. The claim's destructor still
        // removes the item from the registry.
        qCDebug(EngineLog) << "download left for the next start:" << path;
        return;
    }
    QFile::remove(path);
    claim.Finish(dsFailed, reason);
}
