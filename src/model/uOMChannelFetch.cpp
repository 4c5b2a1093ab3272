/*
 * Maps ChannelFetch rows to cOmChannelFetchRecord and back as SQL text, and reads every channel's
 * last fetch outcome in one joined query. Setters change a field and mark the record modified; the
 * table's write step then asks the record for insert, update or delete text. Delete and the row
 * lookup select by ChannelId alone.
 */
#include "model/uOMChannelFetch.h"

#include "storage/uSQLValue.h"

#include <QScopeGuard>

bool cOmChannelFetchRecord::WriteInsert(QStringList& statements) {
    statements << QStringLiteral("insert or replace into ChannelFetch values(") %
                      NumberText(F.ChannelId) % u',' % QuotedText(F.ETag) % u',' %
                      QuotedText(F.LastModified) % u',' % NumberText(F.HttpStatus) % u',' %
                      QuotedText(F.FailureReason) % u')';
    return true;
}

bool cOmChannelFetchRecord::WriteUpdate(QStringList& statements) {
    // Both paths produce the same statement. Because it is an insert or replace, it holds whether
    // or not a row for the channel exists yet.
    return WriteInsert(statements);
}

bool cOmChannelFetchRecord::WriteDelete(QStringList& statements) {
    statements << QStringLiteral("delete from ChannelFetch where ChannelId = ") %
                      NumberText(F.ChannelId);
    return true;
}

bool cOmChannelFetchRecord::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    // Columns are read by position 0 to 4, in the same order that WriteInsert lists its values. A
    // column added to ChannelFetch must keep both in step.
    F.ChannelId = ReadInt64(0);
    F.ETag = ReadText(1);
    F.LastModified = ReadText(2);
    F.HttpStatus = ReadInt(3);
    F.FailureReason = ReadText(4);
    return true;
}

void cOmChannelFetchRecord::Recycle() {
    cSQLRecord::Recycle();
    // Every field returns to its default. A recycled record starts with ChannelId 0, status 0 and
    // empty texts, carrying nothing from its last row.
    F = {};
}

void cOmChannelFetchRecord::SetChannelId(int64_t value) {
    F.ChannelId = value;
    MarkModified();
}

void cOmChannelFetchRecord::SetETag(const QString& value) {
    F.ETag = value;
    MarkModified();
}

void cOmChannelFetchRecord::SetLastModified(const QString& value) {
    F.LastModified = value;
    MarkModified();
}

void cOmChannelFetchRecord::SetHttpStatus(int32_t value) {
    F.HttpStatus = value;
    MarkModified();
}

void cOmChannelFetchRecord::SetFailureReason(const QString& value) {
    F.FailureReason = value;
    MarkModified();
}

cOmChannelFetchTable::cOmChannelFetchTable(cSQLDatabase& database)
    : cSQLTable(database, RecordClassOf<cOmChannelFetchRecord>()) {}

void cOmChannelFetchTable::OpenChannelFetch(int64_t channelId) {
    // Fills the table with the rows whose ChannelId matches. They are then read through
    // Record(index).
    Query(QStringLiteral("select * from ChannelFetch where ChannelId = ") % NumberText(channelId));
}

QHash<int64_t, cChannelFetchOutcome> ReadChannelFetchOutcomes(cSQLDatabase& database) {
    QHash<int64_t, cChannelFetchOutcome> outcomes;
    TSQLLiteImp& connection = database.Connection();
    // The left join keeps channels that have no ChannelFetch row. For those, coalesce gives status
    // 0 and an empty reason instead of nulls.
    connection.PrepareQuery({QStringLiteral(
        "select c.ID, c.Title, c.ChannelURL, c.IsLastUpdateOk, coalesce(f.HttpStatus, 0), "
        "coalesce(f.FailureReason, '') from Channel c left join ChannelFetch f on f.ChannelId = "
        "c.ID")});
    // Closes the query on every exit, also when a Column or Step call throws, so the shared
    // connection is left free for the next prepared query.
    const auto closed = qScopeGuard([&connection] { connection.CloseQuery(); });
    // Each row becomes one entry keyed by the channel ID, and any nonzero IsLastUpdateOk counts as
    // success. Example: channel 7 with no fetch row gives {its title, its URL, its flag, 0,
    // empty}.
    for (; !connection.Eof(); connection.Step())
        outcomes.insert(connection.ColumnInt64(0),
                        {connection.ColumnText(1), connection.ColumnText(2),
                         connection.ColumnInt(3) != 0, connection.ColumnInt(4),
                         connection.ColumnText(5)});
    return outcomes;
}
