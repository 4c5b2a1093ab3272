/*
 * Maps Node rows, one per feed item, to cOmNodeRecord and writes them back as SQL text. Each
 * setter records the column it changed through Changed, and WriteUpdate uses those marks to write
 * only the changed columns. With no marks it writes every column but ID. Attach gives the record a
 * fresh ID from NewId when it joins a table. The Column enum fixes both the read positions and the
 * order of the assignments in a partial update.
 */
#include "model/uOMNode.h"

#include "storage/uRefId.h"
#include "storage/uSQLLiteImp.h"
#include "storage/uSQLValue.h"

bool cOmNodeRecord::WriteInsert(QStringList& statements) {
    // Values follow the Column order, colID first, matching the table's column order. The three
    // flags pass through FlagText, and IsDownloaded, a byte, is written as a number.
    statements << QStringLiteral("insert into Node values(") % NumberText(F.ID) % u',' %
                      NumberText(F.ParentChannelId) % u',' % QuotedText(F.Title) % u',' %
                      QuotedText(F.Description) % u',' % QuotedText(F.Link) % u',' %
                      QuotedText(F.GUID) % u',' % QuotedText(F.PubDateTimeNode_822) % u',' %
                      QuotedText(F.IsoLanguageCode) % u',' % QuotedText(F.DateTimeLoad_UTC) % u',' %
                      FlagText(F.HasBeenRead) % u',' % FlagText(F.IsArchived) % u',' %
                      FlagText(F.IsPurged) % u',' % QuotedText(F.DateTimeNode_UTC) % u',' %
                      NumberText(F.IsDownloaded) % u' ' % u')';
    return true;
}

// Returns one "Column = value" piece, quoted, flagged or numeric as the column needs. colID has no
// case, and WriteUpdate's loop starts past it, so the key is never reassigned. Any other value
// gives an empty text.
QString cOmNodeRecord::ColumnAssignment(int column) const {
    switch (column) {
    case colParentChannelId:
        return QStringLiteral("ParentChannelId = ") % NumberText(F.ParentChannelId);
    case colTitle:
        return QStringLiteral("Title = ") % QuotedText(F.Title);
    case colDescription:
        return QStringLiteral("Description = ") % QuotedText(F.Description);
    case colLink:
        return QStringLiteral("Link = ") % QuotedText(F.Link);
    case colGUID:
        return QStringLiteral("GUID = ") % QuotedText(F.GUID);
    case colPubDateTimeNode_822:
        return QStringLiteral("PubDateTimeNode_822 = ") % QuotedText(F.PubDateTimeNode_822);
    case colIsoLanguageCode:
        return QStringLiteral("IsoLanguageCode = ") % QuotedText(F.IsoLanguageCode);
    case colDateTimeLoad_UTC:
        return QStringLiteral("DateTimeLoad_UTC = ") % QuotedText(F.DateTimeLoad_UTC);
    case colHasBeenRead:
        return QStringLiteral("HasBeenRead = ") % FlagText(F.HasBeenRead);
    case colIsArchived:
        return QStringLiteral("IsArchived = ") % FlagText(F.IsArchived);
    case colIsPurged:
        return QStringLiteral("IsPurged = ") % FlagText(F.IsPurged);
    case colDateTimeNode_UTC:
        return QStringLiteral("DateTimeNode_UTC = ") % QuotedText(F.DateTimeNode_UTC);
    case colIsDownloaded:
        return QStringLiteral("IsDownloaded = ") % NumberText(F.IsDownloaded);
    default:
        return QString();
    }
}

bool cOmNodeRecord::WriteUpdate(QStringList& statements) {
    // No mark means no setter ran since the marks were last cleared, for example a record filled
    // by LoadFromRow and saved as is. The whole row except ID is then written.
    if (ModifiedFields.none()) {
        statements << QStringLiteral("update Node set Title = ") % QuotedText(F.Title) % u',' %
                          QStringLiteral("Description = ") % QuotedText(F.Description) % u',' %
                          QStringLiteral("Link = ") % QuotedText(F.Link) % u',' %
                          QStringLiteral("GUID = ") % QuotedText(F.GUID) % u',' %
                          QStringLiteral("PubDateTimeNode_822 = ") %
                          QuotedText(F.PubDateTimeNode_822) % u',' %
                          QStringLiteral("IsoLanguageCode = ") % QuotedText(F.IsoLanguageCode) %
                          u',' % QStringLiteral("DateTimeLoad_UTC = ") %
                          QuotedText(F.DateTimeLoad_UTC) % u',' % QStringLiteral("HasBeenRead = ") %
                          FlagText(F.HasBeenRead) % u',' % QStringLiteral("IsArchived = ") %
                          FlagText(F.IsArchived) % u',' % QStringLiteral("IsPurged = ") %
                          FlagText(F.IsPurged) % u',' % QStringLiteral("ParentChannelId = ") %
                          NumberText(F.ParentChannelId) % u',' %
                          QStringLiteral("DateTimeNode_UTC = ") % QuotedText(F.DateTimeNode_UTC) %
                          u',' % QStringLiteral("IsDownloaded = ") % NumberText(F.IsDownloaded) %
                          u' ' % QStringLiteral("where ID = ") % NumberText(F.ID);
        return true;
    }
    QString statement = QStringLiteral("update node set ");
    // Walks the columns in enum order and appends each marked one with a trailing comma. Example:
    // SetTitle then SetHasBeenRead on record 42 give "update node set Title = ...,HasBeenRead =
    // ..." and, after the chop, " where Id = 42".
    for (int column = colParentChannelId; column < ColumnCount; ++column)
        if (ModifiedFields.test(static_cast<size_t>(column)))
            statement += ColumnAssignment(column) % u',';
    // Removes the comma after the last assignment before the where clause is joined on.
    statement.chop(1);
    statements << statement % QStringLiteral(" where Id = ") % NumberText(F.ID);
    return true;
}

bool cOmNodeRecord::WriteDelete(QStringList& statements) {
    statements << QStringLiteral("delete from Node where ID = ") % NumberText(F.ID);
    return true;
}

bool cOmNodeRecord::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    // Read positions come from the Column enum, so the enum must list the columns in the table's
    // order.
    F.ID = ReadInt64(colID);
    F.ParentChannelId = ReadInt64(colParentChannelId);
    F.Title = ReadText(colTitle);
    F.Description = ReadText(colDescription);
    F.Link = ReadText(colLink);
    F.GUID = ReadText(colGUID);
    F.PubDateTimeNode_822 = ReadText(colPubDateTimeNode_822);
    F.IsoLanguageCode = ReadText(colIsoLanguageCode);
    F.DateTimeLoad_UTC = ReadText(colDateTimeLoad_UTC);
    F.HasBeenRead = ReadFlag(colHasBeenRead);
    F.IsArchived = ReadFlag(colIsArchived);
    F.IsPurged = ReadFlag(colIsPurged);
    F.DateTimeNode_UTC = ReadText(colDateTimeNode_UTC);
    // IsDownloaded is read as a byte, not a flag, so it keeps the whole small number stored in the
    // row.
    F.IsDownloaded = ReadByte(colIsDownloaded);
    return true;
}

void cOmNodeRecord::Recycle() {
    cSQLRecord::Recycle();
    // Every field resets, ID back to 0 included.
    F = {};
}

void cOmNodeRecord::Attach(cSQLTable* owner) {
    // After the base attach, the record takes a new ID from NewId, so a record created for insert
    // has its key before WriteInsert uses it.
    cSQLRecord::Attach(owner);
    F.ID = NewId();
}

void cOmNodeRecord::Changed(Column column) {
    // Both marks are needed: MarkField chooses the column that WriteUpdate writes, and
    // MarkModified makes the record count as changed.
    MarkField(column);
    MarkModified();
}

void cOmNodeRecord::SetParentChannelId(int64_t value) {
    F.ParentChannelId = value;
    // Each setter stores the value and then marks its column. Setting an equal value still marks
    // it and still writes it.
    Changed(colParentChannelId);
}

void cOmNodeRecord::SetTitle(const QString& value) {
    F.Title = value;
    Changed(colTitle);
}

void cOmNodeRecord::SetDescription(const QString& value) {
    F.Description = value;
    Changed(colDescription);
}

void cOmNodeRecord::SetLink(const QString& value) {
    F.Link = value;
    Changed(colLink);
}

void cOmNodeRecord::SetGUID(const QString& value) {
    F.GUID = value;
    Changed(colGUID);
}

void cOmNodeRecord::SetPubDateTimeNode_822(const QString& value) {
    F.PubDateTimeNode_822 = value;
    Changed(colPubDateTimeNode_822);
}

void cOmNodeRecord::SetIsoLanguageCode(const QString& value) {
    F.IsoLanguageCode = value;
    Changed(colIsoLanguageCode);
}

void cOmNodeRecord::SetDateTimeLoad_UTC(const QString& value) {
    F.DateTimeLoad_UTC = value;
    Changed(colDateTimeLoad_UTC);
}

void cOmNodeRecord::SetHasBeenRead(bool value) {
    F.HasBeenRead = value;
    Changed(colHasBeenRead);
}

void cOmNodeRecord::SetIsArchived(bool value) {
    F.IsArchived = value;
    Changed(colIsArchived);
}

void cOmNodeRecord::SetIsPurged(bool value) {
    F.IsPurged = value;
    Changed(colIsPurged);
}

void cOmNodeRecord::SetDateTimeNode_UTC(const QString& value) {
    F.DateTimeNode_UTC = value;
    Changed(colDateTimeNode_UTC);
}

void cOmNodeRecord::SetIsDownloaded(uint8_t value) {
    F.IsDownloaded = value;
    Changed(colIsDownloaded);
}

// A null recordClass selects cOmNodeRecord as the class of the table's records.
cOmNodeTable::cOmNodeTable(cSQLDatabase& database, const cRecordClass* recordClass)
    : cSQLTable(database, recordClass ? *recordClass : RecordClassOf<cOmNodeRecord>()) {}
