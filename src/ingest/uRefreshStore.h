// The write transaction of a refresh: what ReadFeed read, compiled before
// the write turn and stored inside it without repeating what another
// writer stored meanwhile.

#pragma once

#include "storage/uSQLLiteImp.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class cChannel;
class cOmChannelRecord;
class cOmChannel2CategoryRecord;
class cSQLDatabase;
struct cRefreshTables;

// What a refresh stores, compiled before the write turn and grouped by what
// another writer (another process refreshing the same channel, or removing
// it) may have stored meanwhile: each new item with its enclosures and
// category links, each new category, each new channel link. Inside the turn
// one query reads what is stored now, and only what is still missing runs.
// The channel's row is written whole, as loaded before the fetch: what
// others changed in it meanwhile (the user's settings, the archive's time)
// is written back as they left it.
class cRefreshStore {
public:
    cRefreshStore(cChannel& channel, cRefreshTables& tables, bool feedRead,
                  const std::function<QStringList()>& withItems);
    // Inside the write turn. False, storing nothing, when the channel is gone.
    bool Run();
    // The items Run stored that the channel did not hold yet.
    int64_t NewItemCount() const { return FNewItemCount; }

private:
    // Compiled ahead (Rows), or still as text (Lines) past the first
    // ItemsCompiledAhead.
    struct cNewItem {
        QString Guid;
        QStringList Lines;
        cCompiledBatch Rows;
    };
    static constexpr size_t ItemsCompiledAhead = 2000;
    struct cNewCategory {
        int64_t Id;
        QString Name;
        cCompiledBatch Row;
    };
    struct cNewChannelLink {
        cOmChannel2CategoryRecord* Link;
        cCompiledBatch Row;
    };
    // The channel's columns a refresh does not own.
    struct cOthersColumns {
        int DefaultEnclosureStatus = 0;
        QString Frequency;
        QString LastArchiveTime_UTC;
        QString NextUpdateDateTime_UTC;
    };
    // What the database holds for the channel now.
    struct cStoredNow {
        bool ChannelExists = false;
        cOthersColumns Others;
        QSet<QString> Guids;
        QSet<int64_t> LinkedCategories;
        QHash<QString, int64_t> Categories;
    };

    void CollectItems(cRefreshTables& tables, QStringList& always);
    QString StoredNowQuery() const;
    cStoredNow ReadStoredNow();
    void KeepOthersColumns(const cOthersColumns& stored);

    cSQLDatabase& FDatabase;
    const cOmChannelRecord& FChannel;
    const int64_t FChannelId;
    cCompiledBatch FAlways;
    cCompiledBatch FWithItems;
    std::vector<cNewItem> FItems;
    std::vector<cNewCategory> FCategories;
    std::vector<cNewChannelLink> FChannelLinks;
    QString FStoredNowQuery;
    int64_t FNewItemCount = 0;
};
