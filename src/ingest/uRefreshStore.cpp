// cRefreshStore: a refresh's rows sorted by what another writer may have
// stored meanwhile, compiled ahead, and run inside the write turn against
// what the database holds then.

#include "ingest/uRefreshStore.h"

#include "ingest/uChannel.h"
#include "ingest/uRefreshTables.h"
#include "storage/uErrors.h"
#include "storage/uSQLValue.h"

namespace {

// Appends the record's pending statement and sets it clean, as a table's
// flush does.
void TakePending(cSQLRecord& record, QStringList& statements) {
    switch (record.RecordStatus) {
    case cSQLRecord::rsClean:
        return;
    case cSQLRecord::rsModified:
        record.WriteUpdate(statements);
        break;
    case cSQLRecord::rsDeleted:
        record.WriteDelete(statements);
        break;
    case cSQLRecord::rsNew:
        record.WriteInsert(statements);
        break;
    default:
        throw EVelmoraError(QStringLiteral("bad record status"));
    }
    record.RecordStatus = cSQLRecord::rsClean;
}

QString QuotedList(const QStringList& texts) {
    QString list;
    for (const QString& text : texts) {
        if (!list.isEmpty())
            list += u',';
        list += QuotedText(text);
    }
    return list;
}

// The table's rows that are not new go with the statements always run; each
// new one is handed over with its insert, to be compiled on its own: another
// writer may store the same row first.
template <class TTable, class TNewRow>
void ForEachNewRow(TTable& table, QStringList& always, const TNewRow& newRow) {
    for (int index = 0; index < table.Count(); ++index) {
        auto& record = *table.Record(index);
        if (record.RecordStatus != cSQLRecord::rsNew) {
            TakePending(record, always);
            continue;
        }
        QStringList row;
        TakePending(record, row);
        newRow(record, row);
    }
}

} // namespace

cRefreshStore::cRefreshStore(cChannel& channel, cRefreshTables& tables, bool feedRead,
                             const std::function<QStringList()>& withItems)
    : FDatabase(channel.Owner->Database()), FChannel(channel), FChannelId(channel.ID()) {
    TSQLLiteImp& connection = FDatabase.Connection();
    QStringList always;
    // The channel's own fields, with whatever else its table holds.
    channel.Owner->Flush(always);
    if (feedRead)
        always << QStringLiteral("insert into ChannelStat values(") % NumberText(FChannelId) %
                      QStringLiteral(",0,0,0,'',-1) on conflict(ChannelId) do update set "
                                     "NeedRecalc = -1");
    ForEachNewRow(tables.Categories, always,
                  [&](cOMCategoryRecord& category, const QStringList& row) {
                      FCategories.push_back(
                          {category.ID(), category.Libelle(), connection.CompileBatch(row)});
                  });
    ForEachNewRow(tables.ChannelCategories, always,
                  [&](cOmChannel2CategoryRecord& link, const QStringList& row) {
                      FChannelLinks.push_back({&link, connection.CompileBatch(row)});
                  });
    CollectItems(tables, always);
    FAlways = connection.CompileBatch(always);
    // A compiled statement costs kilobytes until it runs: past a few
    // thousand new items (a feed of a whole archive) the rest are compiled
    // as they run, inside the write turn, so that memory stays bounded.
    for (size_t index = 0; index < FItems.size() && index < ItemsCompiledAhead; ++index) {
        FItems[index].Rows = connection.CompileBatch(FItems[index].Lines);
        FItems[index].Lines.clear();
    }
    if (withItems)
        FWithItems = connection.CompileBatch(withItems());
    FStoredNowQuery = StoredNowQuery();
}

void cRefreshStore::CollectItems(cRefreshTables& tables, QStringList& always) {
    // Each new row goes with the new node it belongs to, so that it is left
    // out with the node; rows of known nodes always run.
    QHash<int64_t, size_t> itemOfNode;
    for (int index = 0; index < tables.Nodes.Count(); ++index) {
        cNode* node = tables.Nodes.Record(index);
        if (node->RecordStatus != cSQLRecord::rsNew) {
            TakePending(*node, always);
            continue;
        }
        itemOfNode.insert(node->ID(), FItems.size());
        FItems.push_back({node->GUID(), {}, {}});
        TakePending(*node, FItems.back().Lines);
    }
    const auto linesOfNode = [&](int64_t nodeId) -> QStringList& {
        const auto item = itemOfNode.constFind(nodeId);
        return item == itemOfNode.cend() ? always : FItems[*item].Lines;
    };
    QHash<int64_t, int64_t> nodeOfEnclosure;
    for (int index = 0; index < tables.NodeEnclosures.Count(); ++index) {
        const cOmNode2EnclosureRecord* link = tables.NodeEnclosures.Record(index);
        nodeOfEnclosure.insert(link->EnclosureId(), link->NodeID());
    }
    for (int index = 0; index < tables.Enclosures.Count(); ++index) {
        cEnclosure* enclosure = tables.Enclosures.Record(index);
        TakePending(*enclosure, linesOfNode(nodeOfEnclosure.value(enclosure->ID(), 0)));
    }
    for (int index = 0; index < tables.NodeEnclosures.Count(); ++index) {
        cOmNode2EnclosureRecord* link = tables.NodeEnclosures.Record(index);
        TakePending(*link, linesOfNode(link->NodeID()));
    }
    for (int index = 0; index < tables.NodeCategories.Count(); ++index) {
        cOmNode2CategoryRecord* link = tables.NodeCategories.Record(index);
        TakePending(*link, linesOfNode(link->NodeID()));
    }
}

QString cRefreshStore::StoredNowQuery() const {
    const QString id = NumberText(FChannelId);
    QString query = QStringLiteral("select 0, DefaultEnclosureStatus, Frequency, "
                                   "LastArchiveTime_UTC, NextUpdateDateTime_UTC from Channel "
                                   "where ID = ") %
                    id;
    if (!FItems.empty()) {
        QStringList guids;
        for (const cNewItem& item : FItems)
            guids << item.Guid;
        query += QStringLiteral(
                     " union all select 1, 0, GUID, '', '' from Node where ParentChannelId = ") %
                 id % QStringLiteral(" and GUID in (") % QuotedList(guids) % u')';
    }
    if (!FChannelLinks.empty())
        query += QStringLiteral(" union all select 2, CategoryId, '', '', '' from Channel2Category "
                                "where ChannelID = ") %
                 id;
    if (!FCategories.empty()) {
        QStringList names;
        for (const cNewCategory& category : FCategories)
            names << category.Name;
        query += QStringLiteral(
                     " union all select 3, ID, Libelle, '', '' from Category where Libelle in (") %
                 QuotedList(names) % u')';
    }
    return query;
}

cRefreshStore::cStoredNow cRefreshStore::ReadStoredNow() {
    TSQLLiteImp& connection = FDatabase.Connection();
    cStoredNow stored;
    connection.PrepareQuery({FStoredNowQuery});
    try {
        for (; !connection.Eof(); connection.Step()) {
            switch (connection.ColumnInt(0)) {
            case 0:
                stored.ChannelExists = true;
                stored.Others = {connection.ColumnInt(1), connection.ColumnText(2),
                                 connection.ColumnText(3), connection.ColumnText(4)};
                break;
            case 1:
                stored.Guids.insert(connection.ColumnText(2));
                break;
            case 2:
                stored.LinkedCategories.insert(connection.ColumnInt64(1));
                break;
            default:
                stored.Categories.insert(connection.ColumnText(2), connection.ColumnInt64(1));
                break;
            }
        }
    } catch (...) {
        connection.CloseQuery();
        throw;
    }
    connection.CloseQuery();
    return stored;
}

bool cRefreshStore::Run() {
    const cStoredNow stored = ReadStoredNow();
    if (!stored.ChannelExists)
        return false;
    TSQLLiteImp& connection = FDatabase.Connection();
    connection.RunBatch(FAlways);
    KeepOthersColumns(stored.Others);
    // A category another writer created meanwhile is used instead of this
    // refresh's copy of it.
    QHash<int64_t, int64_t> storedInstead;
    for (const cNewCategory& category : FCategories) {
        const auto found = stored.Categories.constFind(category.Name);
        if (found == stored.Categories.cend())
            connection.RunBatch(category.Row);
        else
            storedInstead.insert(category.Id, *found);
    }
    QSet<int64_t> linked = stored.LinkedCategories;
    for (const cNewChannelLink& channelLink : FChannelLinks) {
        cOmChannel2CategoryRecord& link = *channelLink.Link;
        const int64_t categoryId = storedInstead.value(link.CategoryId(), link.CategoryId());
        if (linked.contains(categoryId))
            continue;
        linked.insert(categoryId);
        if (categoryId == link.CategoryId()) {
            connection.RunBatch(channelLink.Row);
            continue;
        }
        link.SetCategoryId(categoryId);
        QStringList row;
        link.WriteInsert(row);
        link.RecordStatus = cSQLRecord::rsClean;
        connection.ExecuteBatch(row);
    }
    for (cNewItem& item : FItems) {
        if (stored.Guids.contains(item.Guid))
            continue;
        connection.RunBatch(item.Rows);
        connection.ExecuteBatch(item.Lines);
        item.Lines.clear();
        ++FNewItemCount;
    }
    // This refresh's category identifiers are its own: only its new item
    // links carry them.
    for (auto it = storedInstead.cbegin(); it != storedInstead.cend(); ++it)
        connection.ExecuteBatch({QStringLiteral("update Node2Category set CategoryId = ") %
                                 NumberText(it.value()) % QStringLiteral(" where CategoryId = ") %
                                 NumberText(it.key())});
    // Anything else pending on the connection, as a save of everything would.
    FDatabase.SaveAll();
    if (!FWithItems.IsEmpty())
        FDatabase.TryAsPart([&] { connection.RunBatch(FWithItems); });
    return true;
}

void cRefreshStore::KeepOthersColumns(const cOthersColumns& stored) {
    if (stored.DefaultEnclosureStatus == FChannel.DefaultEnclosureStatus() &&
        stored.Frequency == FrequencyText(FChannel.Frequency()) &&
        stored.LastArchiveTime_UTC == FChannel.LastArchiveTime_UTC())
        return;
    // A user who changed the frequency set the next update with it.
    const QString nextUpdate = stored.Frequency == FrequencyText(FChannel.Frequency())
                                   ? FChannel.NextUpdateDateTime_UTC()
                                   : stored.NextUpdateDateTime_UTC;
    FDatabase.Connection().ExecuteBatch(
        {QStringLiteral("update Channel set DefaultEnclosureStatus = ") %
         NumberText(stored.DefaultEnclosureStatus) % QStringLiteral(", Frequency = ") %
         QuotedText(stored.Frequency) % QStringLiteral(", LastArchiveTime_UTC = ") %
         QuotedText(stored.LastArchiveTime_UTC) % QStringLiteral(", NextUpdateDateTime_UTC = ") %
         QuotedText(nextUpdate) % QStringLiteral(" where ID = ") % NumberText(FChannelId)});
}
