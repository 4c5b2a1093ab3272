/*
 * Maps one Channel row to and from SQL text: the record writes its insert, update and delete
 * statements into a list and reads its fields back by column position. The frequency is kept as
 * fixed-width text that FrequencyText writes and FrequencyFromText reads at fixed offsets. Each
 * setter stores its value and then calls MarkModified. The table opens rows by query, while the
 * free functions ask the database directly for a count, the IDs or the earliest next update.
 */
#include "model/uOMChannel.h"

#include "storage/uRefId.h"
#include "storage/uSQLValue.h"

namespace {

// Takes two characters, trims the space padding that %2d leaves, and reports whether they read as
// an integer. The number is written even when they do not (toInt gives 0).
bool ReadFrequencyNumber(const QString& text, int position, int32_t& number) {
    bool ok = false;
    number = text.mid(position, 2).trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Each number is padded to two places, so 1 day, 0 hours and 30 minutes gives "d: 1h: 0m:30". That
// puts the digits at offsets 2, 6 and 10, where FrequencyFromText reads " 1", " 0" and "30".
QString FrequencyText(const cFrequency& frequency) {
    return QString::asprintf("d:%2dh:%2dm:%2d", frequency.Days, frequency.Hours, frequency.Minutes);
}

// All three numbers must read. Any failure, such as empty or short text, gives 30 minutes and
// drops the parts that did read.
cFrequency FrequencyFromText(const QString& text) {
    cFrequency frequency;
    if (ReadFrequencyNumber(text, 2, frequency.Days) &&
        ReadFrequencyNumber(text, 6, frequency.Hours) &&
        ReadFrequencyNumber(text, 10, frequency.Minutes))
        return frequency;
    return cFrequency{0, 0, 30};
}

// Values go in by position with no column list, so their order must match the Channel table and
// the indexes LoadFromRow reads. The frequency is stored as its text.
bool cOmChannelRecord::WriteInsert(QStringList& statements) {
    statements << QStringLiteral("insert into CHANNEL values(") % NumberText(F.ID) % u',' %
                      QuotedText(F.Title) % u',' % QuotedText(F.IsoLanguageCode) % u',' %
                      NumberText(F.DefaultEnclosureStatus) % u',' % QuotedText(F.ChannelURL) %
                      u',' % QuotedText(F.Link) % u',' % QuotedText(F.Description) % u',' %
                      QuotedText(F.PubDate_822) % u',' % QuotedText(F.LastBuildDate_822) % u',' %
                      QuotedText(F.ImageURL) % u',' % QuotedText(F.LastUpdateTime_UTC) % u',' %
                      QuotedText(FrequencyText(F.Frequency)) % u',' %
                      QuotedText(F.LastArchiveTime_UTC) % u',' % FlagText(F.IsLastUpdateOk) % u',' %
                      QuotedText(F.NextUpdateDateTime_UTC) % u')';
    return true;
}

// Writes every column, not only the changed ones, keyed by ID.
bool cOmChannelRecord::WriteUpdate(QStringList& statements) {
    statements
        << QStringLiteral("update Channel set") % QStringLiteral(" Title = ") %
               QuotedText(F.Title) % u',' % QStringLiteral(" IsoLanguageCode = ") %
               QuotedText(F.IsoLanguageCode) % u',' % QStringLiteral(" DefaultEnclosureStatus = ") %
               NumberText(F.DefaultEnclosureStatus) % u',' % QStringLiteral(" ChannelURL = ") %
               QuotedText(F.ChannelURL) % u',' % QStringLiteral(" Link = ") % QuotedText(F.Link) %
               u',' % QStringLiteral(" Description = ") % QuotedText(F.Description) % u',' %
               QStringLiteral(" PubDate_822 = ") % QuotedText(F.PubDate_822) % u',' %
               QStringLiteral(" LastBuildDate_822 = ") % QuotedText(F.LastBuildDate_822) % u',' %
               QStringLiteral(" ImageURL = ") % QuotedText(F.ImageURL) % u',' %
               QStringLiteral(" LastUpdateTime_UTC = ") % QuotedText(F.LastUpdateTime_UTC) % u',' %
               QStringLiteral(" Frequency = ") % QuotedText(FrequencyText(F.Frequency)) % u',' %
               QStringLiteral(" LastArchiveTime_UTC = ") % QuotedText(F.LastArchiveTime_UTC) %
               u',' % QStringLiteral(" IsLastUpdateOk = ") % FlagText(F.IsLastUpdateOk) % u',' %
               QStringLiteral(" NextUpdateDateTime_UTC = ") % QuotedText(F.NextUpdateDateTime_UTC) %
               u' ' % QStringLiteral("where ID = ") % NumberText(F.ID);
    return true;
}

bool cOmChannelRecord::WriteDelete(QStringList& statements) {
    statements << QStringLiteral("delete from Channel where ID = ") % NumberText(F.ID);
    return true;
}

// Indexes 0 to 14 follow the same column order that WriteInsert writes.
bool cOmChannelRecord::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    F.ID = ReadInt64(0);
    F.Title = ReadText(1);
    F.IsoLanguageCode = ReadText(2);
    F.DefaultEnclosureStatus = ReadByte(3);
    F.ChannelURL = ReadText(4);
    F.Link = ReadText(5);
    F.Description = ReadText(6);
    F.PubDate_822 = ReadText(7);
    F.LastBuildDate_822 = ReadText(8);
    F.ImageURL = ReadText(9);
    F.LastUpdateTime_UTC = ReadText(10);
    // A stored frequency that does not read becomes 30 minutes here.
    F.Frequency = FrequencyFromText(ReadText(11));
    F.LastArchiveTime_UTC = ReadText(12);
    F.IsLastUpdateOk = ReadFlag(13);
    F.NextUpdateDateTime_UTC = ReadText(14);
    return true;
}

// Clears every field after the base recycle, so a reused record keeps nothing of the channel it
// held before.
void cOmChannelRecord::Recycle() {
    cSQLRecord::Recycle();
    F = {};
}

// A record attached to a table gets a fresh ID from NewId.
void cOmChannelRecord::Attach(cSQLTable* owner) {
    cSQLRecord::Attach(owner);
    F.ID = NewId();
}

// Each setter stores its value and then marks the record modified.
void cOmChannelRecord::SetTitle(const QString& value) {
    F.Title = value;
    MarkModified();
}

void cOmChannelRecord::SetIsoLanguageCode(const QString& value) {
    F.IsoLanguageCode = value;
    MarkModified();
}

void cOmChannelRecord::SetDefaultEnclosureStatus(uint8_t value) {
    F.DefaultEnclosureStatus = value;
    MarkModified();
}

void cOmChannelRecord::SetChannelURL(const QString& value) {
    F.ChannelURL = value;
    MarkModified();
}

void cOmChannelRecord::SetLink(const QString& value) {
    F.Link = value;
    MarkModified();
}

void cOmChannelRecord::SetDescription(const QString& value) {
    F.Description = value;
    MarkModified();
}

void cOmChannelRecord::SetPubDate_822(const QString& value) {
    F.PubDate_822 = value;
    MarkModified();
}

void cOmChannelRecord::SetImageURL(const QString& value) {
    F.ImageURL = value;
    MarkModified();
}

void cOmChannelRecord::SetLastUpdateTime_UTC(const QString& value) {
    F.LastUpdateTime_UTC = value;
    MarkModified();
}

void cOmChannelRecord::SetIsLastUpdateOk(bool value) {
    F.IsLastUpdateOk = value;
    MarkModified();
}

void cOmChannelRecord::SetNextUpdateDateTime_UTC(const QString& value) {
    F.NextUpdateDateTime_UTC = value;
    MarkModified();
}

// Without a record class given, rows are built as cOmChannelRecord.
cOmChannelTable::cOmChannelTable(cSQLDatabase& database, const cRecordClass* recordClass)
    : cSQLTable(database, recordClass ? *recordClass : RecordClassOf<cOmChannelRecord>()) {}

void cOmChannelTable::OpenAllChannels() {
    Query(QStringLiteral("select * from channel"));
}

void cOmChannelTable::OpenChannelsByUrl(const QString& url) {
    // The URL goes through QuotedText and must match the stored text exactly.
    Query(QStringLiteral("select * from channel where ChannelURL = ") % QuotedText(url));
}

int64_t CountChannels(cSQLDatabase& database) {
    return database.QueryInt64(QStringLiteral("select count(*) from Channel"));
}

QList<int64_t> AllChannelIds(cSQLDatabase& database) {
    return database.QueryInt64Column(QStringLiteral("select ID from Channel"));
}

// Counting first makes an empty table give an empty string. Otherwise the query sorts ascending,
// so the earliest time, or an empty one, leads; it is read as UTF-8.
QString EarliestNextUpdate(cSQLDatabase& database) {
    if (CountChannels(database) == 0)
        return QString();
    return QString::fromUtf8(
        database.QueryText(QStringLiteral("select NextUpdateDateTime_UTC from Channel order by "
                                          "NextUpdateDateTime_UTC asc")));
}
