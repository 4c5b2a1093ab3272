#include "readmodels/uChannelDetailStat.h"

#include "storage/uSQLValue.h"

#include <QHash>
#include <QScopeGuard>

bool cChannelDetailStat::WriteUpdate(QStringList& statements) {
    statements << QStringLiteral(" update Channel  set NextUpdateDateTime_UTC = ") %
                      QuotedText(F.NextUpdateDateTime_UTC) % u',' %
                      QStringLiteral(" Frequency = ") % QuotedText(FrequencyText(F.Frequency)) %
                      QStringLiteral(" where ID = ") % NumberText(F.Id);
    if (F.DefaultEnclosureStatusChanged)
        statements << QStringLiteral("update Channel set DefaultEnclosureStatus = ") %
                          NumberText(F.DefaultEnclosureStatus) % QStringLiteral(" where ID = ") %
                          NumberText(F.Id);
    // The row stays on screen: its next save writes the choice only if it
    // changes again (a failed save reads the rows anew).
    F.DefaultEnclosureStatusChanged = false;
    return true;
}

bool cChannelDetailStat::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    F.Id = ReadInt64(0);
    F.Title = ReadText(1);
    F.ChannelURL = ReadText(2);
    F.LastUpdateTime_UTC = ReadText(3);
    F.Total = ReadInt(4);
    F.Unread = ReadInt(5);
    F.New = ReadInt(6);
    F.IsoLanguageCode = ReadText(7);
    F.IsLastUpdateOk = ReadFlag(8);
    F.Frequency = FrequencyFromText(ReadText(9));
    F.Description = ReadText(10);
    F.NextUpdateDateTime_UTC = ReadText(11);
    return true;
}

void cChannelDetailStat::Recycle() {
    cSQLRecord::Recycle();
    F = {};
}

void cChannelDetailStat::SetFrequency(int32_t days, int32_t hours, int32_t minutes) {
    F.Frequency = {days, hours, minutes};
    MarkModified();
}

void cChannelDetailStat::SetNextUpdate(const QString& nextUpdate) {
    F.NextUpdateDateTime_UTC = nextUpdate;
    MarkModified();
}

void cChannelDetailStat::SetDefaultEnclosureStatus(uint8_t status) {
    F.DefaultEnclosureStatus = status;
    F.DefaultEnclosureStatusChanged = true;
    MarkModified();
}

cChannelDetailStatTable::cChannelDetailStatTable(cSQLDatabase& database)
    : cSQLTable(database, RecordClassOf<cChannelDetailStat>()) {}

void cChannelDetailStatTable::QueryChannelDetails() {
    // Every subscription, also one never stored (new, or failing since it
    // was added), which has no counters yet: the window is where it is
    // seen and removed.
    Query(QStringLiteral(" select c.ID, c.Title, c.ChannelURL, c.LastUpdateTime_UTC, "
                         "coalesce(s.total, 0), coalesce(s.unread, 0), coalesce(s.new, 0), "
                         "c.IsoLanguageCode,c.IsLastUpdateOk, c.Frequency,c.description,"
                         "c.NextUpdateDateTime_UTC  from channel c left join channelstat s on "
                         "c.id = s.channelid  order by c.Title "));
    // What becomes of new enclosures, read beside the rows by channel.
    QHash<int64_t, uint8_t> statuses;
    TSQLLiteImp& connection = Database().Connection();
    connection.PrepareQuery({QStringLiteral("select ID, DefaultEnclosureStatus from Channel")});
    const auto closed = qScopeGuard([&connection] { connection.CloseQuery(); });
    for (; !connection.Eof(); connection.Step())
        statuses.insert(connection.ColumnInt64(0), static_cast<uint8_t>(connection.ColumnInt64(1)));
    for (int row = 0; row < Count(); ++row)
        Record(row)->LoadDefaultEnclosureStatus(statuses.value(Record(row)->Id()));
}
