/*
 * Reads and writes an enclosure's EnclosureTransfer row. ReadEnclosureTransfer queries at once,
 * while the three other functions return statement text for the caller to run. Began and Failed
 * each write a full row, so each clears what the other set.
 */
#include "model/uOMEnclosureTransfer.h"

#include "storage/uDTFormat.h"
#include "storage/uSQLDataTabRec.h"
#include "storage/uSQLValue.h"

#include <QScopeGuard>

cEnclosureTransfer ReadEnclosureTransfer(cSQLDatabase& database, int64_t enclosureId) {
    cEnclosureTransfer transfer;
    TSQLLiteImp& connection = database.Connection();
    connection.PrepareQuery(
        {QStringLiteral("select Validator, AcceptsRanges, FailureReason from EnclosureTransfer "
                        "where EnclosureId = ") %
         NumberText(enclosureId)});
    const auto closed = qScopeGuard([&connection] { connection.CloseQuery(); });
    // With no row the defaults stay: an empty validator, no ranges and no reason.
    if (!connection.Eof())
        transfer = {connection.ColumnText(0).toUtf8(), connection.ColumnInt(1) != 0,
                    connection.ColumnText(2)};
    return transfer;
}

QString EnclosureTransferBegan(int64_t enclosureId, const QByteArray& validator,
                               bool acceptsRanges) {
    return QStringLiteral("insert or replace into EnclosureTransfer values(") %
           NumberText(enclosureId) % u',' % QuotedText(QString::fromUtf8(validator)) % u',' %
           NumberText(acceptsRanges ? 1 : 0) % QStringLiteral(",'','')");
}

QString EnclosureTransferFailed(int64_t enclosureId, const QString& reason) {
    return QStringLiteral("insert or replace into EnclosureTransfer values(") %
           NumberText(enclosureId) % QStringLiteral(",'',0,") % QuotedText(reason) % u',' %
           QuotedText(DateTimeToText(LocalNow())) % u')';
}

QString EnclosureTransferDone(int64_t enclosureId) {
    return QStringLiteral("delete from EnclosureTransfer where EnclosureId = ") %
           NumberText(enclosureId);
}
