/*
 * Maps ChannelIcon rows to cOMChannelIcon for the table's write step, and builds the statements
 * that record, read and drop a channel's image refusal. Unlike ChannelFetch, insert and update
 * differ here: insert adds a row, while update rewrites the three other columns of the ChannelId
 * row. The refusal helpers ChannelIconRefusal and ChannelIconRefusalEnded only return statement
 * text, leaving the caller to decide when it runs. ChannelIconRefusedAt queries the database at
 * once.
 */
#include "model/uOMChannelIcon.h"

#include "storage/uDTFormat.h"
#include "storage/uErrors.h"
#include "storage/uSQLValue.h"

bool cOMChannelIcon::WriteInsert(QStringList& statements) {
    statements << QStringLiteral(" insert into ChannelIcon values(") % NumberText(F.ChannelId) %
                      u',' % QuotedText(F.IconFileName) % u',' % FlagText(F.IsLastIconUpdateOk) %
                      u',' % QuotedText(F.LastIconUpdate_UTC) % u')';
    return true;
}

bool cOMChannelIcon::WriteUpdate(QStringList& statements) {
    // ChannelId only selects the row. The set list holds the other three columns, so the key is
    // never rewritten by an update.
    statements << QStringLiteral(" update ChannelIcon set  IconFileName = ") %
                      QuotedText(F.IconFileName) % u',' % QStringLiteral(" IsLastIconUpdateOk = ") %
                      FlagText(F.IsLastIconUpdateOk) % u',' %
                      QStringLiteral(" LastIconUpdate_UTC = ") % QuotedText(F.LastIconUpdate_UTC) %
                      QStringLiteral(" where ChannelId = ") % NumberText(F.ChannelId);
    return true;
}

bool cOMChannelIcon::WriteDelete(QStringList& statements) {
    statements << QStringLiteral("delete from ChannelIcon where ChannelId = ") %
                      NumberText(F.ChannelId);
    return true;
}

bool cOMChannelIcon::LoadFromRow() {
    // Read positions follow the value order of WriteInsert: ChannelId, file name, flag, time.
    cSQLRecord::LoadFromRow();
    F.ChannelId = ReadInt64(0);
    F.IconFileName = ReadText(1);
    F.IsLastIconUpdateOk = ReadFlag(2);
    F.LastIconUpdate_UTC = ReadText(3);
    return true;
}

void cOMChannelIcon::Recycle() {
    cSQLRecord::Recycle();
    F = {};
}

void cOMChannelIcon::SetChannelId(int64_t value) {
    F.ChannelId = value;
    MarkModified();
}

void cOMChannelIcon::SetIconFileName(const QString& value) {
    F.IconFileName = value;
    MarkModified();
}

void cOMChannelIcon::SetIsLastIconUpdateOk(bool value) {
    F.IsLastIconUpdateOk = value;
    MarkModified();
}

void cOMChannelIcon::SetLastIconUpdate_UTC(const QString& value) {
    F.LastIconUpdate_UTC = value;
    MarkModified();
}

// A null recordClass picks cOMChannelIcon. A caller may pass another record class for the rows the
// table creates.
cOMChannelIconTable::cOMChannelIconTable(cSQLDatabase& database, const cRecordClass* recordClass)
    : cSQLTable(database, recordClass ? *recordClass : RecordClassOf<cOMChannelIcon>()) {}

QDateTime ChannelIconRefusedAt(cSQLDatabase& database, int64_t channelId) {
    // The inner select yields null when the channel has no refusal row, and coalesce turns that
    // into an empty text. One QueryText call thus covers both cases.
    const QString text = QString::fromUtf8(database.QueryText(
        QStringLiteral("select coalesce((select RefusedAt_UTC from ChannelIconRefusal where "
                       "ChannelId = ") %
        NumberText(channelId) % QStringLiteral("), '')")));
    // Empty text means no refusal was stored, and a null QDateTime is returned, which the caller
    // tests with isNull.
    if (text.isEmpty())
        return QDateTime();
    // A stored time that TextToDateTime rejects throws EVelmoraError. It is taken as no refusal
    // rather than failing the lookup, so the image may be asked for again.
    try {
        return TextToDateTime(text);
    } catch (const EVelmoraError&) {
        return QDateTime();
    }
}

QString ChannelIconRefusal(int64_t channelId, const QString& reason) {
    // The refusal is stamped with LocalNow. DateTimeToText writes it in the text form that
    // ChannelIconRefusedAt parses back with TextToDateTime.
    return QStringLiteral("insert or replace into ChannelIconRefusal values(") %
           NumberText(channelId) % u',' % QuotedText(DateTimeToText(LocalNow())) % u',' %
           QuotedText(reason) % u')';
}

QString ChannelIconRefusalEnded(int64_t channelId) {
    return QStringLiteral("delete from ChannelIconRefusal where ChannelId = ") %
           NumberText(channelId);
}
