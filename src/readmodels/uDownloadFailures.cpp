/*
 * Builds a map from channel ID to the text of its newest failed enclosure download, "address:
 * reason". It walks the failed transfers that carry a reason, joined through their item to its
 * channel.
 */
#include "readmodels/uDownloadFailures.h"

#include "model/uOMEnclosure.h"
#include "storage/uSQLDataTabRec.h"
#include "storage/uSQLValue.h"

#include <QScopeGuard>

QHash<int64_t, QString> ReadLastDownloadFailures(cSQLDatabase& database) {
    QHash<int64_t, QString> failures;
    TSQLLiteImp& connection = database.Connection();
    // Oldest first: a later failure of the same channel replaces it.
    connection.PrepareQuery(
        {QStringLiteral("select n.ParentChannelId, e.Url, t.FailureReason from EnclosureTransfer "
                        "t join Enclosure e on e.ID = t.EnclosureId join Node2Enclosure l on "
                        "l.EnclosureId = t.EnclosureId join Node n on n.ID = l.NodeID where "
                        "e.Status = ") %
         NumberText(dsFailed) %
         QStringLiteral(" and t.FailureReason <> '' order by t.FailedAt_UTC, t.EnclosureId")});
    // The guard closes the query on every exit, an exception while stepping included.
    const auto closed = qScopeGuard([&connection] { connection.CloseQuery(); });
    // Insert replaces, so when a channel fails twice, the second failure's text is the one kept.
    for (; !connection.Eof(); connection.Step())
        failures.insert(connection.ColumnInt64(0),
                        connection.ColumnText(1) % QStringLiteral(": ") % connection.ColumnText(2));
    return failures;
}
