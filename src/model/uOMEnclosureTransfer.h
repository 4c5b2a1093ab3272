#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class cSQLDatabase;

// One row of EnclosureTransfer: how an enclosure's download stands beside
// its Status. While a download runs or waits for the next start, the
// validator and range support its server answered with, so that it goes on
// where it stopped; after a failure, why.
struct cEnclosureTransfer {
    // The strong ETag, else the Last-Modified, of the reply whose body the
    // file holds; empty when the server sent neither.
    QByteArray Validator;
    bool AcceptsRanges = false;
    // One line; empty unless the last download failed.
    QString FailureReason;
};

// The enclosure's row, or an empty one when it has none.
cEnclosureTransfer ReadEnclosureTransfer(cSQLDatabase& database, int64_t enclosureId);

// The statements that record a download's state, each replacing the row.
// The body of a reply began: what its server said.
QString EnclosureTransferBegan(int64_t enclosureId, const QByteArray& validator,
                               bool acceptsRanges);
// The download failed, now, for the reason given.
QString EnclosureTransferFailed(int64_t enclosureId, const QString& reason);
// The download completed: nothing is left to resume or to explain.
QString EnclosureTransferDone(int64_t enclosureId);
