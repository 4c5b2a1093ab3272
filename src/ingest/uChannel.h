// The channel as a refresh sees it (cChannel) and the table that loads,
// adds and removes channels. cChannel reads a fetched feed into the refresh
// tables and stores them through cRefreshStore (uRefreshStore.h); its
// fetch, UpdateFromFeed, is in uChannelFetch.cpp.

#pragma once

#include "ingest/uChannelFetch.h"
#include "ingest/uXML.h"
#include "model/uOMChannel.h"

#include <functional>

struct cRefreshTables;
struct cChannelFormat;
struct cChannelReading;

// A channel as the feed path sees it: it refreshes itself from its feed.
class cChannel : public cOmChannelRecord {
public:
    // Fetches, reads and stores the feed in one transaction. The fetch is
    // conditional on the validators the feed's server gave last time, and
    // what the server said is kept in the channel's ChannelFetch row: its
    // new validators (after a 2xx reply), the status, and why an update
    // failed. A store that fails is logged as "download channel". A 429 or
    // 503 puts the next update off as long as its Retry-After asks, up to
    // MaxRetryAfterSeconds. A feed that cannot be read raises; the channel
    // then keeps the failed state stored before the fetch. withAttempt (the
    // caller's log entry) is stored in the transaction that records the
    // attempt, before the fetch: one commit rather than two. Only the
    // commit that stores items waits for the disk: the attempt and an
    // outcome without items are bookkeeping the next refresh redoes.
    // withItems (the caller's rebuild of the counters) runs after the items,
    // in the transaction that stores them: one commit rather than two, and
    // counters that never lag behind the items they count. Should it fail,
    // it alone is undone and the items are stored. It is asked for its
    // statements once the feed is read, so that the times they hold are
    // those of the store, not of the fetch.
    UpdateResult UpdateFromFeed(const QStringList& withAttempt = {},
                                const std::function<QStringList()>& withItems = {});
    // NextUpdateDateTime_UTC from the last update, its outcome and the
    // frequency; never earlier than a minute from now.
    void ComputeNextUpdate();
    // Reads a fetched feed document into the refresh tables (fresh ones on
    // this channel's connection): the channel's fields, new items, their
    // enclosures and categories, and the purge marks. Stores nothing.
    // Whitespace or a byte-order mark before the document's start is
    // skipped; an ASCII-based document that declares no encoding and is not
    // UTF-8 is read in serverCharset, the one its reply's Content-Type
    // named, where known, else as windows-1252. Relative links resolve
    // against documentUrl, the address the body came from after any
    // redirect; empty for the channel's own.
    void ReadFeed(const QByteArray& body, cRefreshTables& tables,
                  const QString& documentUrl = QString(), const QByteArray& serverCharset = {});
    // Stores what ReadFeed read and the channel's fields in one write
    // transaction. Other processes may have stored some of it since it was
    // read: inside the write turn the channel's stored keys are read again,
    // and only items, categories and channel links still missing are
    // stored. A feed that was read also flags the channel's counters in
    // that transaction: should the process end before they are rebuilt,
    // the statistics job rebuilds them. Returns false, storing nothing, when
    // the channel no longer exists. A failed write is rolled back and raised.
    // withItems run last, in the same transaction, as a part that may fail
    // on its own (TryAsPart).
    bool StoreRefresh(cRefreshTables& tables, bool feedRead,
                      const std::function<QStringList()>& withItems = {});

private:
    void ReadRss(cXMLNode root, cRefreshTables& tables);
    void ReadRdf(cXMLNode root, cRefreshTables& tables);
    void ReadAtom(cXMLNode root, cRefreshTables& tables);
    void AddChannelCategories(cXMLNode category, cRefreshTables& tables);
    // Reads one child of the channel element; false when it is no channel
    // field of the format.
    bool ReadChannelField(cXMLNode child, const cChannelFormat& format, cRefreshTables& tables,
                          cChannelReading& reading);
    // After the channel's children: the Atom link, and the fields the
    // format's own elements left empty.
    void ReadChannelAdditions(cXMLNode context, const cChannelFormat& format,
                              const cChannelReading& reading);

    // While ReadFeed runs: the address relative links resolve against.
    QString FDocumentUrl;
};

class cChannelTable : public cOmChannelTable {
public:
    explicit cChannelTable(cSQLDatabase& database);

    cChannel* Record(int index) const { return ItemAs<cChannel>(index); }
    cChannel* NewChannel() { return NewRecordAs<cChannel>(); }

    // Every channel due now: never scheduled, or scheduled at or before now.
    void OpenDueChannels();
    void OpenChannel(int64_t channelId);
    // Stores a new channel for the URL as typed, due at once, offering its
    // enclosures for download. A failed write is rolled back and raised.
    // Returns the new channel's ID.
    int64_t AddChannel(const QString& url);
    // Removes the channel with its items, their enclosures and their links,
    // and its ChannelFetch row, in one transaction; its statistics row,
    // category links, icon row and archived items stay. A failure is rolled back and raised.
    void RemoveChannel(int64_t channelId);
};

// The IDs of the channels OpenDueChannels loads, without loading them.
QList<int64_t> DueChannelIds(cSQLDatabase& database);

// How many items the refreshes of this process have stored as new so far,
// counted as each store commits: the items a pass of refreshes brought are
// the difference of two readings. The one count of new items, for the
// window's status panel and the companion's refresh summary alike.
int64_t ItemsStoredAsNew();
