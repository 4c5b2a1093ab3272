/*
 * Declares the record and table types for Node rows. cOmNodeRecord keeps a row in one private
 * cFields struct, read through const getters and changed only through setters. The setters call
 * Changed, so WriteUpdate can write just the altered columns. cOmNodeTable creates these records
 * and hands them out by index.
 */
#pragma once

#include "storage/uSQLDataTabRec.h"

#include <QList>
#include <QString>
#include <cstdint>

// One row of Node: a feed item. Each setter marks its column, and an update
// writes only the marked columns; marks stay set for the record's life.
class cOmNodeRecord : public cSQLRecord {
public:
    // The order is Node's column order. LoadFromRow reads by these positions and WriteUpdate walks
    // them, so a new column goes in its table place before ColumnCount, with a case in
    // ColumnAssignment.
    enum Column {
        colID,
        colParentChannelId,
        colTitle,
        colDescription,
        colLink,
        colGUID,
        colPubDateTimeNode_822,
        colIsoLanguageCode,
        colDateTimeLoad_UTC,
        colHasBeenRead,
        colIsArchived,
        colIsPurged,
        colDateTimeNode_UTC,
        colIsDownloaded,
        // ColumnCount is no column. It only bounds the update loop.
        ColumnCount
    };

    bool WriteUpdate(QStringList& statements) override;
    bool WriteDelete(QStringList& statements) override;
    bool WriteInsert(QStringList& statements) override;
    bool LoadFromRow() override;
    void Recycle() override;
    void Attach(cSQLTable* owner) override;

    int64_t ID() const { return F.ID; }
    int64_t ParentChannelId() const { return F.ParentChannelId; }
    const QString& Title() const { return F.Title; }
    const QString& Description() const { return F.Description; }
    const QString& Link() const { return F.Link; }
    const QString& GUID() const { return F.GUID; }
    const QString& PubDateTimeNode_822() const { return F.PubDateTimeNode_822; }
    const QString& IsoLanguageCode() const { return F.IsoLanguageCode; }
    const QString& DateTimeLoad_UTC() const { return F.DateTimeLoad_UTC; }
    bool HasBeenRead() const { return F.HasBeenRead; }
    bool IsArchived() const { return F.IsArchived; }
    bool IsPurged() const { return F.IsPurged; }
    const QString& DateTimeNode_UTC() const { return F.DateTimeNode_UTC; }
    uint8_t IsDownloaded() const { return F.IsDownloaded; }

    void SetParentChannelId(int64_t value);
    void SetTitle(const QString& value);
    void SetDescription(const QString& value);
    void SetLink(const QString& value);
    void SetGUID(const QString& value);
    void SetPubDateTimeNode_822(const QString& value);
    void SetIsoLanguageCode(const QString& value);
    void SetDateTimeLoad_UTC(const QString& value);
    void SetHasBeenRead(bool value);
    void SetIsArchived(bool value);
    void SetIsPurged(bool value);
    void SetDateTimeNode_UTC(const QString& value);
    void SetIsDownloaded(uint8_t value);

private:
    // Changed is private, so only the setters mark columns. No setter exists for ID, which comes
    // from Attach or from the stored row.
    void Changed(Column column);
    // Takes an int so the update loop can pass its counter directly. A value with no case, colID
    // included, yields an empty text.
    QString ColumnAssignment(int column) const;

    struct cFields {
        // ID is 0 until Attach or LoadFromRow sets it.
        int64_t ID = 0;
        int64_t ParentChannelId = 0;
        QString Title;
        QString Description;
        QString Link;
        QString GUID;
        QString PubDateTimeNode_822;
        QString IsoLanguageCode;
        QString DateTimeLoad_UTC;
        bool HasBeenRead = false;
        bool IsArchived = false;
        bool IsPurged = false;
        QString DateTimeNode_UTC;
        // IsDownloaded is a byte, read with ReadByte and written by NumberText, not a flag.
        uint8_t IsDownloaded = 0;
    } F;
};

class cOmNodeTable : public cSQLTable {
public:
    // When recordClass is given, it replaces the default cOmNodeRecord class for the records the
    // table creates.
    explicit cOmNodeTable(cSQLDatabase& database, const cRecordClass* recordClass = nullptr);

    cOmNodeRecord* Record(int index) const { return ItemAs<cOmNodeRecord>(index); }
    cOmNodeRecord* NewNode() { return NewRecordAs<cOmNodeRecord>(); }
};
