#include "engine/uEnclosureJob.h"

#include "engine/uDownloadStates.h"
#include "engine/uEngineLog.h"
#include "engine/uJobDatabase.h"
#include "ingest/uEnclosure.h"
#include "ingest/uHTTP.h"
#include "model/uOMEnclosureTransfer.h"
#include "storage/uConfig.h"
#include "storage/uErrors.h"
#include "storage/uPreferences.h"

#include <QFile>
#include <QStorageInfo>

namespace {

// Whether the data folder's disk keeps the free space the databases need.
bool DiskHasRoom(qint64 reserve) {
    const QStorageInfo disk(GetConfig().DataFolder);
    return !disk.isValid() || disk.bytesAvailable() >= reserve;
}

// Whether the download can go on from the file's end: its server accepts
// ranges and named a validator that tells whether the file is still the
// same.
bool Resumable(const QByteArray& validator, bool acceptsRanges) {
    return acceptsRanges && !validator.isEmpty();
}

// Downloads the enclosure into the file at path. A file an earlier attempt
// left (the engine stopped, the program was killed) is gone on from where
// it ends when its server allows; so is a connection lost midway, at once,
// as long as each attempt brings more of the body. Raises with the reason
// when the file is not complete.
void FetchEnclosure(cSQLDatabase& database, const cEnclosure& enclosure, const QString& path) {
    const cEnclosureTransfer earlier = ReadEnclosureTransfer(database, enclosure.ID());
    QFile file(path);
    // Unbuffered: each piece goes to the file as libcurl hands it over.
    // Not truncated: the part already there may be gone on from.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EVelmoraError(
            QStringLiteral("Can't write the file %1: %2").arg(path, file.errorString()));
    cDownloadPlan plan;
    plan.CapBytes = cPreferences::EnclosureSizeCapBytes();
    plan.RoomLeft = [reserve = cPreferences::DiskReserveBytes()] { return DiskHasRoom(reserve); };
    // Recorded as the body begins, so that even a killed process leaves
    // what the next start needs to go on.
    plan.BodyBegins = [&](const QByteArray& validator, bool acceptsRanges) {
        try {
            database.ExecuteInTransaction(
                {EnclosureTransferBegan(enclosure.ID(), validator, acceptsRanges)});
        } catch (const EVelmoraError& error) {
            qCDebug(EngineLog) << "enclosure transfer not recorded:" << error.Message();
        }
    };
    bool resumable = Resumable(earlier.Validator, earlier.AcceptsRanges);
    plan.Validator = earlier.Validator;
    for (;;) {
        plan.ResumeFrom = resumable ? file.size() : 0;
        const cDownloadReply reply =
            cHTTP(HTTPFetchKind::EnclosureDownload).DownloadToFile(enclosure.Url(), file, plan);
        if (reply.Complete)
            return;
        const bool lostMidway = !reply.Cancelled && reply.StoppedFor == DownloadStop::None &&
                                reply.Status >= 200 && reply.Status <= 299 &&
                                Resumable(reply.Validator, reply.AcceptsRanges) &&
                                reply.FileSize > plan.ResumeFrom;
        if (!lostMidway)
            throw EVelmoraError(reply.Error);
        qCDebug(EngineLog) << "enclosure download goes on at" << reply.FileSize << enclosure.Url()
                           << reply.Error;
        resumable = true;
        plan.Validator = reply.Validator;
    }
}

} // namespace

void cEnclosureJob::Run() {
    cJobDatabase connection;
    cEnclosureTable enclosures(connection.Database());
    enclosures.OpenQueuedEnclosures();
    if (enclosures.Count() == 0)
        return;
    const cEnclosure& enclosure = *enclosures.Record(0);
    const QString path = enclosure.EnclosureFileName();
    RunDownload(connection.Database(), EnclosureDownloads, enclosure.ID(), path,
                [&] { FetchEnclosure(connection.Database(), enclosure, path); });
}
