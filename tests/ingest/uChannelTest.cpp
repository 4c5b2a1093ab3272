/*
 * Tests the channel refresh path from start to finish against a local HTTP server and a temporary
 * database. A channel is added and opened through cChannelTable, then refreshed either through
 * UpdateFromFeed or in two steps, ReadFeed and then StoreRefresh, so that two connections can play
 * two writers. The Refresh fixture owns the server, the database file and a connection, and its
 * helpers read query results back as '|'-joined text so each expectation is a plain string. Cases
 * cover golden dumps of stored fixtures, concurrent stores, purging, link resolution, failure
 * states, encoding detection, HTTP validators, scheduling and Retry-After.
 */
#include "ingest/uChannel.h"

#include "SyncCounter.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "ingest/uRefreshTables.h"
#include "storage/uDTFormat.h"
#include "storage/uErrors.h"
#include "storage/uSQLDataTabRec.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Returns the whole file as raw bytes, with no decoding, so fixtures and golden files are compared
// byte for byte after the caller decodes them.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Collects the text of the first column of every row the query returns, in row order. The
// statement is closed before returning so the shared connection can prepare the next query.
QStringList Column(cSQLDatabase& database, const QString& query) {
    QStringList values;
    TSQLLiteImp& connection = database.Connection();
    connection.PrepareQuery({query});
    while (!connection.Eof()) {
        values << connection.ColumnText(0);
        connection.Step();
    }
    connection.CloseQuery();
    return values;
}

// An endpoint that answers with this body and leaves every other field at its default. Tests that
// need a status, headers or a cut reply set those fields on the returned value.
cTestEndpoint Feed(const QByteArray& body) {
    cTestEndpoint endpoint;
    endpoint.Body = body;
    return endpoint;
}

// Each test gets its own temporary database file and test server. Members are built in declaration
// order, so File exists before the constructor opens Database on it. They are destroyed in
// reverse, so the connection closes before the file goes.
class Refresh : public testing::Test {
protected:
    Refresh() { Database.Open(File.Path()); }

    // Adds a channel whose address is this path on the test server and returns its new ID. Routes
    // can be served before or after subscribing, because nothing is fetched yet.
    int64_t Subscribe(const std::string& path) {
        cChannelTable channels(Database);
        return channels.AddChannel(Server.Url(path));
    }
    // Runs one refresh of the channel as the update job does.
    UpdateResult Update(int64_t channelId) {
        // A fresh table per call, so every refresh rereads the channel row as the database holds
        // it now.
        cChannelTable channels(Database);
        channels.OpenChannel(channelId);
        return channels.Record(0)->UpdateFromFeed();
    }
    // True only for Stored. NotModified and Failed both count as false, and thrown errors pass
    // through.
    bool RunRefresh(int64_t channelId) { return Update(channelId) == UpdateResult::Stored; }
    // Returns the message of the refresh's own error type, or a fixed marker when the refresh does
    // not throw. Any other exception type propagates and fails the test.
    QString RefreshError(int64_t channelId) {
        try {
            RunRefresh(channelId);
        } catch (const EVelmoraError& error) {
            return error.Message();
        }
        return QStringLiteral("(no error)");
    }
    // The table name is pasted into the SQL, so only fixed names from the tests are passed here.
    int Count(const QString& table) {
        return Database.QueryInt(QStringLiteral("select count(*) from ") + table);
    }
    // Joins every row of the first column with '|'. For example, rows "a0" and "b-1" give
    // "a0|b-1", and no rows give an empty string.
    QString Row(const QString& query) { return Column(Database, query).join(QLatin1Char('|')); }

    // A stable text of everything a refresh stored for the channel.
    static QString Dump(cSQLDatabase& database, int64_t channelId) {
        // This local lambda shadows the free Column so that every query below runs on the database
        // passed in, not the fixture's own connection.
        const auto Column = [&](const QString& query) { return ::Column(database, query); };
        const QString id = QString::number(channelId);
        QString text;
        // Written in place of an item date that equals its load time. Items without their own date
        // then dump the same on every run.
        const QString loadTime = QStringLiteral("<load time>");
        // SQL char(10) puts each channel field on its own line of the dump. Channel categories and
        // all categories are sorted by name so the text does not depend on insertion order.
        text += QStringLiteral("Channel\n") +
                Column(QStringLiteral("select 'Title=' || Title || char(10) || 'IsoLanguageCode=' "
                                      "|| IsoLanguageCode || char(10) || 'Link=' || Link || "
                                      "char(10) || 'Description=' || Description || char(10) || "
                                      "'PubDate_822=' || PubDate_822 || char(10) || 'ImageURL=' "
                                      "|| ImageURL || char(10) || 'IsLastUpdateOk=' || "
                                      "IsLastUpdateOk from Channel where ID = ") +
                       id)
                    .join(QString()) +
                QStringLiteral("\nChannel categories=") +
                Column(QStringLiteral("select c.Libelle from Channel2Category cc join Category c "
                                      "on c.ID = cc.CategoryId where cc.ChannelID = ") +
                       id + QStringLiteral(" order by c.Libelle"))
                    .join(QStringLiteral(", ")) +
                QStringLiteral("\nAll categories=") +
                Column(QStringLiteral("select Libelle from Category order by Libelle"))
                    .join(QStringLiteral(", ")) +
                QStringLiteral("\n");
        // Nodes are ordered by ID, so "Node 1", "Node 2"… follow the order in which the refresh
        // inserted them.
        const QStringList nodes =
            Column(QStringLiteral("select ID from Node where ParentChannelId = ") + id +
                   QStringLiteral(" order by ID"));
        for (int index = 0; index < nodes.size(); ++index) {
            const QString node = nodes[index];
            text += QStringLiteral("Node %1\n").arg(index + 1);
            // CR LF pairs in a description become the literal text \r\n, so each field stays on
            // one line and the golden file keeps stable line endings. The four flags are
            // concatenated into one field.
            text += Column(QStringLiteral(
                               "select 'Title=' || Title || char(10) || 'Description=' || "
                               "replace(Description, char(13) || char(10), '\\r\\n') || char(10) "
                               "|| 'Link=' || Link || char(10) || 'GUID=' || GUID || char(10) || "
                               "'PubDateTimeNode_822=' || PubDateTimeNode_822 || char(10) || "
                               "'IsoLanguageCode=' || IsoLanguageCode || char(10) || "
                               "'DateTimeNode_UTC=' || case when DateTimeNode_UTC = "
                               "DateTimeLoad_UTC then '") +
                           loadTime +
                           QStringLiteral("' else DateTimeNode_UTC end || char(10) || "
                                          "'Flags=' || HasBeenRead || IsArchived || IsPurged || "
                                          "IsDownloaded from Node where ID = ") +
                           node)
                        .join(QString()) +
                    QStringLiteral("\n");
            // One line per enclosure linked to the node, giving URL, length, media type and
            // status.
            for (const QString& enclosure :
                 Column(QStringLiteral("select 'Enclosure=' || Url || ' | ' || Length || ' | ' || "
                                       "MediaType || ' | ' || Status from Enclosure e join "
                                       "Node2Enclosure ne on ne.EnclosureId = e.ID where "
                                       "ne.NodeID = ") +
                        node))
                text += enclosure + QStringLiteral("\n");
            // Written even when the node has no categories, giving an empty "Categories=" line.
            text += QStringLiteral("Categories=") +
                    Column(QStringLiteral("select c.Libelle from Node2Category nc join Category c "
                                          "on c.ID = nc.CategoryId where nc.NodeID = ") +
                           node + QStringLiteral(" order by c.Libelle"))
                        .join(QStringLiteral(", ")) +
                    QStringLiteral("\n");
        }
        return text;
    }

    // Declared first, so it is constructed before the server and database and destroyed after
    // them.
    cScopedTimeZone Zone{"UTC"};
    cTestHttpServer Server;
    cTempDatabase File;
    cSQLDatabase Database;
};

} // namespace

// Each feeds/x.xml is refreshed into a fresh database and compared with
// feeds/x.expected. VELMORA_UPDATE_GOLDEN=1 writes the expected files.
TEST_F(Refresh, EveryFeedFixtureStoresWhatItsGoldenFileSays) {
    // The fixture directory comes from a build-time macro. Only regular files ending in .xml are
    // fixtures.
    const QDir feeds(QStringLiteral(VELMORA_FEEDS_DIR));
    const QStringList fixtures = feeds.entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Guards against an empty or wrong directory, which would otherwise let the loop pass without
    // checking anything.
    ASSERT_FALSE(fixtures.isEmpty());
    for (const QString& fixture : fixtures) {
        // Names the fixture in every failure raised inside this iteration.
        SCOPED_TRACE(fixture.toStdString());
        // A separate database per fixture, so the "All categories" line of one dump never contains
        // categories left by another fixture.
        cTempDatabase file;
        cSQLDatabase database;
        database.Open(file.Path());
        // For example, fixture "x.xml" is served at "/x.xml".
        const std::string path = "/" + fixture.toStdString();
        // The route is held in a local for the whole iteration while the refresh fetches from it.
        auto route = Server.Serve(path, Feed(ReadFile(feeds.filePath(fixture))));
        cChannelTable channels(database);
        const int64_t id = channels.AddChannel(Server.Url(path));
        channels.OpenChannel(id);
        ASSERT_EQ(channels.Record(0)->UpdateFromFeed(), UpdateResult::Stored);

        // Relative links resolve against the feed's address, whose port
        // changes from run to run.
        const QString dump =
            Dump(database, id).replace(Server.Url(""), QStringLiteral("http://<test server>"));
        // completeBaseName drops only the last suffix: "x.xml" pairs with "x.expected", and
        // "a.b.xml" with "a.b.expected".
        const QString expectedPath =
            feeds.filePath(QFileInfo(fixture).completeBaseName() + QStringLiteral(".expected"));
        // When the variable is set, the dump is written as the new golden file and the comparison
        // is skipped, so the test passes by design in that mode.
        if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDEN")) {
            QFile out(expectedPath);
            out.open(QIODevice::WriteOnly);
            out.write(dump.toUtf8());
            continue;
        }
        EXPECT_EQ(dump, QString::fromUtf8(ReadFile(expectedPath)));
    }
}

namespace {

// A minimal RSS channel titled T. Each GUID is used as both the item title and its guid. For
// example, {"a","b"} gives two items. Nothing is escaped, so GUIDs must already be valid XML text.
QByteArray RssWithItems(const QStringList& guids) {
    QByteArray feed = "<rss><channel><title>T</title>";
    for (const QString& guid : guids)
        feed +=
            "<item><title>" + guid.toUtf8() + "</title><guid>" + guid.toUtf8() + "</guid></item>";
    return feed + "</channel></rss>";
}

// One refresh of the channel on the given connection, read and not stored
// yet: what a refresh in another process holds while this one stores.
struct cReadRefresh {
    // Opens the channel and parses the given body into Tables with no network request. Nothing is
    // written to the channel's tables until Store. An empty serverCharset stands for a reply that
    // named no charset.
    cReadRefresh(cSQLDatabase& database, int64_t channelId, const QByteArray& body,
                 const QByteArray& serverCharset = {})
        : Channels(database), Tables(database) {
        Channels.OpenChannel(channelId);
        Channels.Record(0)->ReadFeed(body, Tables, QString(), serverCharset);
    }
    // Returns the StoreRefresh result. Tests read false as "nothing was stored".
    bool Store() { return Channels.Record(0)->StoreRefresh(Tables, true); }

    // Both members work on the same connection passed to the constructor. Channels holds the
    // opened channel row that Store writes through.
    cChannelTable Channels;
    cRefreshTables Tables;
};

// Items a and b in category Topic (a with an enclosure), then the extra
// items, each in the categories given; the channel is in category Shared.
QByteArray RssWithCategories(const QList<std::pair<QByteArray, QByteArray>>& extra) {
    QByteArray feed = "<rss><channel><title>T</title><category>Shared</category>"
                      "<item><guid>a</guid><category>Topic</category>"
                      "<enclosure url=\"http://e/a.mp3\" length=\"1\" type=\"audio/mpeg\"/></item>"
                      "<item><guid>b</guid><category>Topic</category></item>";
    // The categories text goes into a single category element as given. The expectations below
    // show that "Topic / Extra" gives item c links to both Extra and Topic.
    for (const auto& [guid, categories] : extra)
        feed += "<item><guid>" + guid + "</guid><category>" + categories + "</category></item>";
    return feed + "</channel></rss>";
}

} // namespace

// Two refreshes of one channel that both read it before either stored, as
// two processes refreshing at once do: the later one stores only the items,
// categories and channel links still missing, and links its items to the
// categories the earlier one made.
TEST_F(Refresh, ARefreshStoresOnlyWhatAnotherWriterHasNotStoredSinceItRead) {
    const int64_t id = Subscribe("/feed");
    // A second connection to the same file plays the other process. Its store is committed before
    // the first connection's store begins.
    cSQLDatabase other;
    other.Open(File.Path());
    const QByteArray base = RssWithCategories({});
    const QByteArray more = RssWithCategories({{"c", "Topic / Extra"}});
    const struct {
        const char* name;
        QByteArray earlier;
        QByteArray later;
        const char* nodes;
        const char* categories;
        const char* itemLinks;
    } cases[] = {
        {"same feed", base, base, "a|b", "Shared|Topic", "a:Topic|b:Topic"},
        {"later has more", base, more, "a|b|c", "Extra|Shared|Topic",
         "a:Topic|b:Topic|c:Extra|c:Topic"},
        {"earlier has more", more, base, "a|b|c", "Extra|Shared|Topic",
         "a:Topic|b:Topic|c:Extra|c:Topic"},
    };
    for (const auto& row : cases) {
        // Clears the items and links between cases but keeps the channel row, so every case starts
        // from the same subscribed, empty channel.
        for (const char* table : {"Node", "Enclosure", "Category", "Node2Category",
                                  "Node2Enclosure", "Channel2Category"})
            Database.Execute(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // Both refreshes read before either stores. The one constructed first stores last, so it
        // must find the other writer's rows at store time rather than trust what it saw when it
        // read.
        cReadRefresh later(Database, id, row.later);
        cReadRefresh earlier(other, id, row.earlier);
        ASSERT_TRUE(earlier.Store()) << row.name;
        ASSERT_TRUE(later.Store()) << row.name;

        EXPECT_EQ(Row(QStringLiteral("select GUID from Node order by GUID")),
                  QString::fromLatin1(row.nodes))
            << row.name;
        EXPECT_EQ(Row(QStringLiteral("select Libelle from Category order by Libelle")),
                  QString::fromLatin1(row.categories))
            << row.name;
        EXPECT_EQ(Row(QStringLiteral("select c.Libelle from Channel2Category l join Category c "
                                     "on c.ID = l.CategoryId")),
                  QStringLiteral("Shared"))
            << row.name;
        EXPECT_EQ(Row(QStringLiteral("select n.GUID || ':' || c.Libelle from Node2Category l "
                                     "join Node n on n.ID = l.NodeID join Category c on c.ID = "
                                     "l.CategoryId order by 1")),
                  QString::fromLatin1(row.itemLinks))
            << row.name;
        // The joins above hide links whose node or category row is missing, so the raw count must
        // match too. For example, "a:Topic|b:Topic" has one '|' and therefore two links.
        EXPECT_EQ(Count(QStringLiteral("Node2Category")),
                  QString::fromLatin1(row.itemLinks).count(u'|') + 1)
            << row.name << ": no link to a category or item that was not stored";
        EXPECT_EQ(Row(QStringLiteral("select n.GUID || ':' || e.Url from Node2Enclosure l join "
                                     "Node n on n.ID = l.NodeID join Enclosure e on e.ID = "
                                     "l.EnclosureId")),
                  QStringLiteral("a:http://e/a.mp3"))
            << row.name;
        // Both refreshes carried item a's enclosure, but only one enclosure row and one link may
        // exist.
        EXPECT_EQ(Count(QStringLiteral("Enclosure")), 1) << row.name;
        EXPECT_EQ(Count(QStringLiteral("Node2Enclosure")), 1) << row.name;
    }
}

// A feed of thousands of new items (a whole archive) has its later items
// compiled as they are stored: each is stored once, and those another writer
// stored meanwhile are left out, before and after that point.
TEST_F(Refresh, AFeedOfThousandsOfNewItemsIsStoredWholeAndOnce) {
    const int64_t id = Subscribe("/feed");
    QStringList guids;
    // 5000 new items, enough for the later refresh to work in the compiled mode described above.
    for (int item = 0; item < 5000; ++item)
        guids << QStringLiteral("g%1").arg(item);
    cSQLDatabase other;
    other.Open(File.Path());
    cReadRefresh later(Database, id, RssWithItems(guids));
    // g10 and g4000 sit early and late in the long feed, so the other writer's rows fall on both
    // sides of the point where storing changes mode.
    cReadRefresh earlier(other, id, RssWithItems({"g10", "g4000"}));
    ASSERT_TRUE(earlier.Store());
    ASSERT_TRUE(later.Store());
    EXPECT_EQ(Database.QueryInt64(QStringLiteral("select count(*) from Node")), 5000);
    // A count equal to the distinct count means no GUID was stored twice.
    EXPECT_EQ(Database.QueryInt64(QStringLiteral("select count(distinct GUID) from Node")), 5000);
    // The last item of the feed is present with its title, so the tail of the feed was stored too.
    EXPECT_EQ(Database.QueryText(QStringLiteral("select Title from Node where GUID = 'g4999'")),
              "g4999");
}

// The user's settings and the archive's time, changed by another connection
// while the feed was fetched, outlive the refresh; its own columns are its.
TEST_F(Refresh, WhatOthersChangeInTheChannelRowDuringARefreshIsKept) {
    const int64_t id = Subscribe("/feed");
    // The feed is read before the other connection changes the row, as when the change lands
    // during a fetch.
    cReadRefresh read(Database, id, RssWithItems({"a"}));
    cSQLDatabase other;
    other.Open(File.Path());
    // The user's settings and archive time must survive the store. Title is one of the refresh's
    // own columns, so the feed's "T" replaces "Old".
    other.Execute(QStringLiteral("update Channel set Frequency = 'd: 1h: 0m: 0', "
                                 "NextUpdateDateTime_UTC = '2031/01/01 00:00:00', "
                                 "DefaultEnclosureStatus = 2, LastArchiveTime_UTC = "
                                 "'2026/01/02 03:04:05', Title = 'Old' where ID = %1")
                      .arg(id));
    ASSERT_TRUE(read.Store());
    // The next update goes with the frequency the user set.
    EXPECT_EQ(QString::fromUtf8(Database.QueryText(
                  QStringLiteral("select Frequency || '|' || NextUpdateDateTime_UTC || '|' || "
                                 "DefaultEnclosureStatus || '|' || LastArchiveTime_UTC || '|' || "
                                 "Title from Channel where ID = %1")
                      .arg(id))),
              QStringLiteral("d: 1h: 0m: 0|2031/01/01 00:00:00|2|2026/01/02 03:04:05|T"));
}

TEST_F(Refresh, ARefreshOfAChannelRemovedMeanwhileStoresNothing) {
    // Served only for the second half of the test. The first half hands its body to ReadFeed
    // directly.
    auto feed = Server.Serve("/feed", Feed(RssWithCategories({{"c", "Extra"}})));
    const int64_t id = Subscribe("/feed");
    cReadRefresh pending(Database, id, RssWithCategories({{"c", "Extra"}}));
    cSQLDatabase other;
    other.Open(File.Path());
    // Removed through the other connection after the read, so the pending refresh still holds a
    // channel that no longer exists.
    cChannelTable(other).RemoveChannel(id);

    // The store must add no channel row back and leave no items, categories or links behind.
    EXPECT_FALSE(pending.Store());
    for (const char* table : {"Channel", "Node", "Enclosure", "Category", "Node2Category",
                              "Node2Enclosure", "Channel2Category"})
        EXPECT_EQ(Count(QString::fromLatin1(table)), 0) << table;

    // The same through a whole refresh: the channel vanishes while its feed
    // is fetched.
    const int64_t again = Subscribe("/feed");
    // The channel row is loaded before removal, so UpdateFromFeed starts from a row that is then
    // deleted.
    cChannelTable channels(Database);
    channels.OpenChannel(again);
    cChannelTable(other).RemoveChannel(again);
    EXPECT_EQ(channels.Record(0)->UpdateFromFeed(), UpdateResult::Failed);
    EXPECT_EQ(Count(QStringLiteral("Node")), 0);
    // The removed channel counts as Failed but writes no ActionLog entry.
    EXPECT_EQ(Count(QStringLiteral("ActionLog")), 0) << "a vanished channel is no failed store";
}

TEST_F(Refresh, KnownItemsAreNeverStoredAgainAndVanishedOnesArePurgedUntilTheyReturn) {
    auto first = Server.Serve("/feed", Feed(RssWithItems({"a", "b"})));
    const int64_t id = Subscribe("/feed");
    // The second refresh of the same feed stores no duplicates, leaving two nodes.
    ASSERT_TRUE(RunRefresh(id));
    ASSERT_TRUE(RunRefresh(id));
    EXPECT_EQ(Count(QStringLiteral("Node")), 2);

    auto without = Server.Serve("/feed", Feed(RssWithItems({"a"})));
    // Item b is gone from the feed, so it is flagged as purged (-1) rather than deleted. Item a
    // stays unflagged.
    ASSERT_TRUE(RunRefresh(id));
    EXPECT_EQ(Row(QStringLiteral("select GUID || IsPurged from Node order by GUID")),
              QStringLiteral("a0|b-1"));

    auto back = Server.Serve("/feed", Feed(RssWithItems({"b", "a", "c"})));
    // Item b comes back in a different position and its purge flag is cleared. Item c is new.
    ASSERT_TRUE(RunRefresh(id));
    EXPECT_EQ(Row(QStringLiteral("select GUID || IsPurged from Node order by GUID")),
              QStringLiteral("a0|b0|c0"));
}

TEST_F(Refresh, AnItemKeyedByASpacedLinkIsFoundAgainAtTheNextRefresh) {
    // The first item has no guid, and its link is surrounded by a newline and blanks. The second
    // item has neither a guid nor a link.
    auto feed = Server.Serve("/feed", Feed("<rss><channel><item><title>x</title><link>\n  "
                                           "http://127.0.0.1/items/2\n</link></item>"
                                           "<item><title>y</title></item></channel></rss>"));
    const int64_t id = Subscribe("/feed");
    ASSERT_TRUE(RunRefresh(id));
    ASSERT_TRUE(RunRefresh(id));
    // Sorted keys are the empty key of the second item and the trimmed link of the first. Two rows
    // after two refreshes show both items were matched again.
    EXPECT_EQ(Row(QStringLiteral("select GUID from Node order by GUID")),
              QStringLiteral("|http://127.0.0.1/items/2"));
}

TEST_F(Refresh, RelativeLinksResolveAgainstWhereARedirectLedToTheFeed) {
    cTestEndpoint moved;
    // A permanent redirect from the subscribed address to a different folder.
    moved.Status = 301;
    moved.Headers = {{"Location", "/new/blog/feed.xml"}};
    auto old = Server.Serve("/old/feed.xml", moved);
    auto feed = Server.Serve(
        "/new/blog/feed.xml",
        Feed("<rss><channel><title>t</title><image><url>logo.png</url></image><item>"
             "<link>posts/1</link><enclosure url=\"ep1.mp3\" length=\"1\" type=\"audio/mpeg\"/>"
             "</item></channel></rss>"));
    const int64_t id = Subscribe("/old/feed.xml");
    ASSERT_TRUE(RunRefresh(id));
    // Relative image, item and enclosure addresses must resolve against the folder the redirect
    // led to, not against the subscribed address under /old/.
    const QString folder = Server.Url("/new/blog/");
    EXPECT_EQ(Row(QStringLiteral("select ImageURL from Channel")), folder + "logo.png");
    EXPECT_EQ(Row(QStringLiteral("select Link from Node")), folder + "posts/1");
    EXPECT_EQ(Row(QStringLiteral("select Url from Enclosure")), folder + "ep1.mp3");
}

TEST_F(Refresh, AnEmptyReplyChangesOnlyTheFailedStateColumns) {
    auto feed = Server.Serve("/feed", Feed(RssWithItems({"a"})));
    const int64_t id = Subscribe("/feed");
    ASSERT_TRUE(RunRefresh(id));
    // Every channel column the refresh must not touch on failure, concatenated so that one
    // comparison covers them all.
    const QString channelColumns = QStringLiteral(
        "select ID||Title||IsoLanguageCode||DefaultEnclosureStatus||ChannelURL||Link||Description||"
        "PubDate_822||LastBuildDate_822||ImageURL||Frequency||LastArchiveTime_UTC from Channel");
    const QString before = Row(channelColumns);

    // The same route now answers with an empty body.
    auto empty = Server.Serve("/feed", Feed(QByteArray()));
    EXPECT_FALSE(RunRefresh(id));
    EXPECT_EQ(Row(channelColumns), before);
    const QString lastUpdate = Row(QStringLiteral("select LastUpdateTime_UTC from Channel"));
    EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk from Channel")), QStringLiteral("0"));
    EXPECT_EQ(Row(QStringLiteral("select NextUpdateDateTime_UTC from Channel")),
              DateTimeToText(TextToDateTime(lastUpdate).addSecs(30 * 60)));
    // The item from the successful refresh survives the failed one.
    EXPECT_EQ(Count(QStringLiteral("Node")), 1);
}

// A 404 would be fetched twice; the attempt is stored while the first
// request travels, and when it cannot be, nothing more is asked or stored.
TEST_F(Refresh, AnAttemptThatCannotBeStoredEndsTheFetchAndChangesNothing) {
    cTestEndpoint gone = Feed("<html>gone</html>");
    gone.Status = 404;
    auto feed = Server.Serve("/feed", gone);
    const int64_t id = Subscribe("/feed");
    const QString state = QStringLiteral(
        "select IsLastUpdateOk || '|' || LastUpdateTime_UTC || '|' || NextUpdateDateTime_UTC "
        "from Channel");
    const QString before = Row(state);
    cChannelTable channels(Database);
    channels.OpenChannel(id);
    // The extra statement targets a table that does not exist, so recording the attempt fails
    // while the request is still in flight.
    EXPECT_EQ(channels.Record(0)->UpdateFromFeed({QStringLiteral("insert into NoSuchTable "
                                                                 "values (1)")}),
              UpdateResult::Failed);
    // At most one request: the fetch ends once the attempt cannot be recorded.
    EXPECT_LE(Server.Requests().size(), 1u);
    EXPECT_EQ(Row(state), before);
    // No fetch record was written for the channel.
    EXPECT_EQ(Count(QStringLiteral("ChannelFetch")), 0);
}

// A user subscribes to get the media: a new channel's enclosures are
// offered for download. A channel stored with another choice keeps it.
TEST_F(Refresh, ANewChannelOffersItsEnclosuresAndAChannelKeepsItsOwnChoice) {
    auto feed = Server.Serve("/feed", Feed(RssWithCategories({})));
    const int64_t id = Subscribe("/feed");
    // A newly added channel starts with default enclosure status 5.
    EXPECT_EQ(Row(QStringLiteral("select DefaultEnclosureStatus from Channel")),
              QStringLiteral("5"));
    ASSERT_TRUE(RunRefresh(id));
    // The only enclosure, item a's, takes the channel's default.
    EXPECT_EQ(Row(QStringLiteral("select Status from Enclosure")), QStringLiteral("5"));

    // The user's choice for the channel. The next refresh must neither reset it nor apply it to
    // enclosures already stored.
    Database.Execute(QStringLiteral("update Channel set DefaultEnclosureStatus = 0"));
    auto more = Server.Serve("/feed",
                             Feed("<rss><channel><title>T</title><item><guid>c</guid><enclosure "
                                  "url=\"http://e/c.mp3\" length=\"1\" type=\"audio/mpeg\"/></item>"
                                  "</channel></rss>"));
    ASSERT_TRUE(RunRefresh(id));
    // Ordered by URL inside the subquery so the concatenation is stable: a keeps 5, and the new c
    // takes the channel's 0.
    EXPECT_EQ(Row(QStringLiteral("select group_concat(Url || ':' || Status, '|') from (select "
                                 "Url, Status from Enclosure order by Url)")),
              QStringLiteral("http://e/a.mp3:5|http://e/c.mp3:0"));
    EXPECT_EQ(Row(QStringLiteral("select DefaultEnclosureStatus from Channel")),
              QStringLiteral("0"));
}

TEST_F(Refresh, AFailedStoreKeepsNothingOfTheRefreshAndLogsDownloadChannel) {
    auto feed = Server.Serve("/feed", Feed("<rss><channel><title>T</title><category>Cat</category>"
                                           "<item><guid>a</guid><enclosure url=\"u\"/></item>"
                                           "</channel></rss>"));
    const int64_t id = Subscribe("/feed");
    // Every insert into Node aborts with 'refused', so the store fails partway after the channel's
    // own category may already have been written.
    Database.Execute(QStringLiteral("create trigger RefuseNodes before insert on Node begin "
                                    "select raise(abort, 'refused'); end"));
    EXPECT_FALSE(RunRefresh(id));
    // None of the refresh's rows remain, including the category and channel link that came before
    // the items.
    for (const char* table :
         {"Node", "Enclosure", "Category", "Channel2Category", "Node2Enclosure"})
        EXPECT_EQ(Count(QString::fromLatin1(table)), 0) << table;
    // Concatenated with the flag, an unchanged or empty title leaves just "0": the feed's title
    // "T" was not kept.
    EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk || Title from Channel")),
              QStringLiteral("0"));
    // The log entry gives the source, the action, then the channel ID and the SQL error. Its
    // middle is not checked because it depends on the failing statement.
    const QString entry = Row(QStringLiteral("select Source || '|' || Action || '|' || Detail from "
                                             "ActionLog"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("feedmotor|download channel|") +
                                 QString::number(id) +
                                 QStringLiteral(" Error executing SQL statement")))
        << entry.toStdString();
    EXPECT_TRUE(entry.endsWith(QStringLiteral(": refused"))) << entry.toStdString();
}

// The update job rebuilds the counters this way, so that they never lag
// behind the items they count.
TEST_F(Refresh, StatementsGivenWithTheItemsRunAfterThemAndAloneAreUndoneWhenTheyFail) {
    const int64_t id = Subscribe("/feed");
    const QString channel = QString::number(id);
    // The callback supplies the statements to run after the items, in the same store.
    const auto update = [&](const QStringList& withItems) {
        cChannelTable channels(Database);
        channels.OpenChannel(id);
        return channels.Record(0)->UpdateFromFeed({}, [&] { return withItems; });
    };
    const QString counters = QStringLiteral("select Total || '/' || NeedRecalc from ChannelStat");
    auto first = Server.Serve("/feed", Feed(RssWithItems({"a", "b"})));
    // Run after the items, the count sees both new nodes: total 2, and the recalc flag is cleared.
    EXPECT_EQ(update({QStringLiteral("update ChannelStat set NeedRecalc = 0, Total = (select "
                                     "count(*) from Node)")}),
              UpdateResult::Stored);
    EXPECT_EQ(Row(counters), QStringLiteral("2/0"));

    auto more = Server.Serve("/feed", Feed(RssWithItems({"a", "b", "c"})));
    // The second statement inserts a Channel row whose ID already exists, so it fails. Both
    // statements are undone together, while the items of the refresh are still stored.
    EXPECT_EQ(update({QStringLiteral("update ChannelStat set NeedRecalc = 0, Total = 99"),
                      QStringLiteral("insert into Channel (ID) values (") + channel + u')'}),
              UpdateResult::Stored);
    EXPECT_EQ(Count(QStringLiteral("Node")), 3);
    EXPECT_EQ(Row(counters), QStringLiteral("2/-1"))
        << "the failed rebuild is undone; the flag the store set leaves it to the statistics job";
}

TEST_F(Refresh, UnreadableFeedsRaiseAndLeaveTheChannelInTheFailedState) {
    const struct {
        const char* document;
        const char* error;
    } cases[] = {
        {"<rss><channel><title>x</titel></channel></rss>", "line 1"},
        {"<html><body>not a feed</body></html>", "unknown feed format "},
        {"<RSS><channel/></RSS>", "unknown feed format "},
        {"<RDF:RDF xmlns:RDF=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel/></RDF:RDF>",
         "unknown feed format "},
        {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel/></rdf:RDF>",
         "out of bounds"},
        {"<rss><nochannel/></rss>", "no channel element"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>caf\xe9</title>"
         "</channel></rss>",
         "line 1"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.document);
        // The same route is served again for each case, and each case subscribes a new channel to
        // it.
        auto feed = Server.Serve("/bad", Feed(row.document));
        const int64_t id = Subscribe("/bad");
        const QString error = RefreshError(id);
        EXPECT_TRUE(error.contains(QString::fromLatin1(row.error))) << error.toStdString();
        // Every failed read leaves its channel marked as failed.
        EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk from Channel where ID = ") +
                      QString::number(id)),
                  QStringLiteral("0"));
    }
    // None of the unreadable documents produced an item.
    EXPECT_EQ(Count(QStringLiteral("Node")), 0);
}

TEST_F(Refresh, ANewChannelIsStoredAsTypedAndDueAtOnce) {
    cChannelTable channels(Database);
    // An address with no host is still stored as typed.
    const int64_t id = channels.AddChannel(QStringLiteral("http://"));
    EXPECT_EQ(Row(QStringLiteral("select ChannelURL || '|' || NextUpdateDateTime_UTC || '|' || "
                                 "Frequency || '|' || IsLastUpdateOk from Channel")),
              QStringLiteral("http://||d: 0h: 0m: 0|0"));

    // Channel 2 was due in the past, 3 is due in the future, and 4 has an empty next-update time,
    // which counts as due.
    Database.Execute(
        QStringLiteral("insert into Channel (ID, NextUpdateDateTime_UTC) values(2, '2000/01/01')"));
    Database.Execute(
        QStringLiteral("insert into Channel (ID, NextUpdateDateTime_UTC) values(3, '2999/01/01')"));
    Database.Execute(
        QStringLiteral("insert into Channel (ID, NextUpdateDateTime_UTC) values(4, '')"));
    cChannelTable due(Database);
    due.OpenDueChannels();
    QStringList ids;
    for (int index = 0; index < due.Count(); ++index)
        ids << QString::number(due.Record(index)->ID());
    // Both lists are sorted because OpenDueChannels returns due channels in no order this test
    // relies on.
    QStringList expected = {QString::number(id), QStringLiteral("2"), QStringLiteral("4")};
    ids.sort();
    expected.sort();
    EXPECT_EQ(ids, expected);
    // Due, but fetching an address without a host does not give Stored.
    EXPECT_FALSE(RunRefresh(id)) << "an address without a host fetches nothing";
}

TEST_F(Refresh, AFailedAddIsRolledBackAndReported) {
    // Every insert into Channel aborts, so AddChannel fails inside its transaction.
    Database.Execute(QStringLiteral("create trigger RefuseChannels before insert on Channel begin "
                                    "select raise(abort, 'refused'); end"));
    cChannelTable channels(Database);
    EXPECT_THROW(channels.AddChannel(QStringLiteral("http://127.0.0.1/x")), ESQLiteException);
    // The failure must leave no transaction open on the connection, or later statements would join
    // the aborted one.
    EXPECT_FALSE(Database.Connection().InTransaction());
    EXPECT_EQ(Count(QStringLiteral("Channel")), 0);
}

// The cases' last updates lie far in the future, so each expected next update is last update plus
// the interval, not a time counted from now.
TEST_F(Refresh, TheNextUpdateFollowsTheOutcomeAndTheFrequency) {
    const struct {
        const char* lastUpdate;
        int ok;
        const char* frequency;
        const char* next;
    } cases[] = {
        {"2999/01/05 10:00:00", -1, "d: 0h: 2m: 0", "2999/01/05 12:00:00"},
        {"2999/01/05 10:00:00", -1, "d: 0h: 0m: 0", "2999/01/05 10:30:00"},
        {"2999/01/05 10:00:00", -1, "d: 1h: 0m:15", "2999/01/06 10:15:00"},
        {"2999/01/05 10:00:00", -1, "unreadable", "2999/01/05 10:30:00"},
        {"2999/01/05 10:00:00", 0, "d: 2h: 0m: 0", "2999/01/05 10:30:00"},
    };
    // IDs start at 101 so that the rows added here never take ID 1, used below.
    int64_t id = 100;
    for (const auto& row : cases) {
        Database.Execute(
            QStringLiteral("insert into Channel (ID, LastUpdateTime_UTC, IsLastUpdateOk, "
                           "Frequency) values(%1, '%2', %3, '%4')")
                .arg(++id)
                .arg(QString::fromLatin1(row.lastUpdate))
                .arg(row.ok)
                .arg(QString::fromLatin1(row.frequency)));
        cChannelTable channels(Database);
        channels.OpenChannel(id);
        channels.Record(0)->ComputeNextUpdate();
        EXPECT_EQ(channels.Record(0)->NextUpdateDateTime_UTC(), QString::fromLatin1(row.next))
            << row.frequency;
    }
    cChannelTable past(Database);
    // The last update plus one minute is long past, so the next update is computed from now
    // instead. The bounds allow a second each way around the call.
    Database.Execute(QStringLiteral("insert into Channel (ID, LastUpdateTime_UTC, IsLastUpdateOk, "
                                    "Frequency) values(1, '2000/01/01', -1, 'd: 0h: 1m: 0')"));
    past.OpenChannel(1);
    const QDateTime before = LocalNow();
    past.Record(0)->ComputeNextUpdate();
    const QDateTime next = TextToDateTime(past.Record(0)->NextUpdateDateTime_UTC());
    EXPECT_GE(next, before.addSecs(59));
    EXPECT_LE(next, LocalNow().addSecs(61));
}

// What servers send before the document and in which encoding, as read
// into the channel's title.
TEST_F(Refresh, DocumentsAreReadAsServersSendThem) {
    const int64_t id = Subscribe("/feed");
    const QByteArray utf8 = "<rss><channel><title>caf\xc3\xa9</title></channel></rss>";
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray cyrillic = "<rss><channel><title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title>"
                                "</channel></rss>";
    const struct {
        const char* name;
        QByteArray document;
        const char* title;
        // Empty unless a case gives the charset that the reply's Content-Type named.
        QByteArray serverCharset = {};
    } cases[] = {
        {"newline before the declaration", "\n" + declaration + utf8, "caf\xc3\xa9"},
        {"blanks before the declaration", " \t\r\n" + declaration + utf8, "caf\xc3\xa9"},
        {"mark, then a newline", "\xEF\xBB\xBF\n" + declaration + utf8, "caf\xc3\xa9"},
        {"newline, then a mark", "\n\xEF\xBB\xBF" + declaration + utf8, "caf\xc3\xa9"},
        {"mark before a declaration naming another encoding",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='ISO-8859-1' ?>" + utf8, "caf\xc3\xa9"},
        {"undeclared UTF-8", utf8, "caf\xc3\xa9"},
        {"declaration without encoding, UTF-8", "<?xml version=\"1.0\"?>" + utf8, "caf\xc3\xa9"},
        {"undeclared windows-1252",
         "<rss><channel><title>caf\xe9 \x93q\x94 \x80</title></channel></rss>",
         "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac"},
        {"declaration without encoding, windows-1252",
         "\n<?xml version=\"1.0\"?><rss><channel><title>\xc9t\xe9</title></channel></rss>",
         "\xc3\x89t\xc3\xa9"},
        {"declared ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>"
         "<title>caf\xe9</title></channel></rss>",
         "caf\xc3\xa9"},
        {"undeclared, in the charset the server names", cyrillic, "Новости", "windows-1251"},
        {"undeclared, with a declaration the server's charset completes",
         "<?xml version=\"1.0\"?>" + cyrillic, "Новости", "windows-1251"},
        {"UTF-8 although the server names Latin-1", utf8, "caf\xc3\xa9", "ISO-8859-1"},
        {"the document's declaration over the server's charset",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>"
         "<title>caf\xe9</title></channel></rss>",
         "caf\xc3\xa9", "windows-1251"},
        {"a charset no one knows", "<rss><channel><title>caf\xe9</title></channel></rss>",
         "caf\xc3\xa9", "x-no-such\"/><evil"},
        {"not UTF-8 although the server says so",
         "<rss><channel><title>caf\xe9</title></channel></rss>", "caf\xc3\xa9", "utf-8"},
        {"not UTF-16 although the server says so",
         "<rss><channel><title>caf\xe9</title></channel></rss>", "caf\xc3\xa9", "UTF-16"},
        {"not in the charset the server names",
         "<rss><channel><title>caf\xe9 \x98</title></channel></rss>", "caf\xc3\xa9 \xcb\x9c",
         "windows-1251"},
        {"a standalone declaration, in the server's charset",
         "<?xml version=\"1.0\" standalone=\"yes\"?>" + cyrillic, "Новости", "windows-1251"},
        {"a style sheet first, in the server's charset",
         "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>" + cyrillic, "Новости",
         "windows-1251"},
    };
    // Each case only reads into the same channel and never stores, so cases cannot affect one
    // another.
    for (const auto& row : cases) {
        cReadRefresh read(Database, id, row.document, row.serverCharset);
        EXPECT_EQ(read.Channels.Record(0)->Title(), QString::fromUtf8(row.title)) << row.name;
    }

    // The charset comes from the reply's Content-Type, quoted or not.
    cTestEndpoint named = Feed(cyrillic);
    named.ContentType = "text/xml; charset=\"windows-1251\"";
    auto route = Server.Serve("/cyrillic", named);
    const int64_t cyrillicId = Subscribe("/cyrillic");
    ASSERT_EQ(Update(cyrillicId), UpdateResult::Stored);
    EXPECT_EQ(QString::fromUtf8(Database.QueryText(
                  QStringLiteral("select Title from Channel where ID = %1").arg(cyrillicId))),
              QStringLiteral("Новости"));
}

// The fields several elements may give: the format's own element first,
// the link to the site among an Atom feed's links.
TEST_F(Refresh, ChannelFieldsComeFromTheElementThatGivesThem) {
    const int64_t id = Subscribe("/feed");
    // The case documents share these openings. The Atom namespace is the default namespace, and
    // the RSS one declares the dc prefix.
    const QByteArray atom = "<feed xmlns=\"http://www.w3.org/2005/Atom\">";
    const QByteArray rss = "<rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>";
    const struct {
        QByteArray document;
        const char* link;
        const char* description;
        const char* date;
    } cases[] = {
        {atom + "<link rel=\"self\" href=\"s\"/><link rel=\"alternate\" href=\"a\"/></feed>", "a",
         "", ""},
        {atom + "<link rel=\"self\" href=\"s\"/><link href=\"a\"/><link href=\"b\"/></feed>", "a",
         "", ""},
        {atom + "<link rel=\"self\" href=\"s\"/><link rel=\"edit\" href=\"e\"/></feed>", "s", "",
         ""},
        {atom + "<subtitle>sub</subtitle><tagline>tag</tagline></feed>", "", "tag", ""},
        {atom + "<tagline></tagline><subtitle>sub</subtitle></feed>", "", "sub", ""},
        {rss + "<dc:date>2003-12-13</dc:date><pubDate>Sun, 06 Nov 1994 08:49:37 GMT</pubDate>"
               "</channel></rss>",
         "", "", "Sun, 06 Nov 1994 08:49:37 GMT"},
        {rss + "<pubDate></pubDate><dc:date>2003-12-13</dc:date></channel></rss>", "", "",
         "2003-12-13"},
    };
    for (const auto& row : cases) {
        cReadRefresh read(Database, id, row.document);
        const cChannel& channel = *read.Channels.Record(0);
        // The link is relative: it resolves against the feed's address.
        const QString link = *row.link ? Server.Url(std::string("/") + row.link) : QString();
        EXPECT_EQ(channel.Link(), link) << row.document.toStdString();
        EXPECT_EQ(channel.Description(), QString::fromLatin1(row.description))
            << row.document.toStdString();
        EXPECT_EQ(channel.PubDate_822(), QString::fromLatin1(row.date))
            << row.document.toStdString();
    }
}

namespace {

// The whole of every node row, in a stable order.
const QString AllNodes = QStringLiteral("select group_concat(Row, ';') from (select ID || ',' || "
                                        "GUID || ',' || HasBeenRead || ',' || IsPurged || ',' || "
                                        "IsArchived || ',' || DateTimeLoad_UTC as Row from Node "
                                        "order by ID)");

// Seconds from now to the channel's next update.
qint64 SecondsToNextUpdate(cSQLDatabase& database, int64_t channelId) {
    // Negative when the next update is already past.
    return LocalNow().secsTo(TextToDateTime(QString::fromUtf8(database.QueryText(
        QStringLiteral("select NextUpdateDateTime_UTC from Channel where ID = %1")
            .arg(channelId)))));
}

} // namespace

TEST_F(Refresh, ValidatorsGoBackAsReceivedAndA304LeavesEveryItemAsItWas) {
    // Weak, quoted, with blanks and a byte of Latin-1: sent back byte for
    // byte.
    const std::string etag = "W/\"v1 \\x\xE9\"";
    const std::string lastModified = "Tue, 15 Nov 1994 12:45:26 GMT";
    cTestEndpoint conditional = Feed(RssWithItems({"a", "b", "c"}));
    conditional.Headers = {{"ETag", etag}, {"Last-Modified", lastModified}};
    conditional.Conditional = true;
    auto feed = Server.Serve("/feed", conditional);
    const int64_t id = Subscribe("/feed");
    ASSERT_EQ(Update(id), UpdateResult::Stored);
    // The first request has no stored validator to send.
    EXPECT_EQ(Server.Requests().back().IfNoneMatch, "");
    EXPECT_EQ(Row(QStringLiteral("select ETag || '|' || LastModified || '|' || HttpStatus || '|' "
                                 "|| FailureReason from ChannelFetch where ChannelId = ") +
                  QString::number(id)),
              QString::fromLatin1(etag + "|" + lastModified + "|200|"));

    // A read mark and a purge flag of the user's and the feed's; the last
    // update long ago and failed.
    Database.Execute(QStringLiteral("update Node set HasBeenRead = -1 where GUID = 'a'"));
    Database.Execute(QStringLiteral("update Node set IsPurged = -1 where GUID = 'b'"));
    // The previous refresh is marked as failed with a stale schedule, so the 304 has to set both
    // again.
    Database.Execute(QStringLiteral("update Channel set IsLastUpdateOk = 0, LastUpdateTime_UTC = "
                                    "'2000/01/01 00:00:00', NextUpdateDateTime_UTC = "
                                    "'2000/01/01 00:30:00'"));
    const QString nodes = Row(AllNodes);
    ASSERT_EQ(Update(id), UpdateResult::NotModified);
    EXPECT_EQ(Server.Requests().back().IfNoneMatch, etag);
    EXPECT_EQ(Server.Requests().back().IfModifiedSince, lastModified);
    // The 304 left every node row, including its flags and load time, exactly as it was.
    EXPECT_EQ(Row(AllNodes), nodes);
    EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk from Channel")), QStringLiteral("-1"));
    // With the channel's default frequency, the next update is about 30 minutes after the 304. The
    // tolerance is 5 seconds.
    EXPECT_NEAR(static_cast<double>(SecondsToNextUpdate(Database, id)), 30 * 60, 5);
    EXPECT_EQ(Row(QStringLiteral("select ETag || '|' || HttpStatus from ChannelFetch")),
              QString::fromLatin1(etag + "|304"));

    // A feed served without validators: none are kept, none sent.
    auto plain = Server.Serve("/feed", Feed(RssWithItems({"a", "d"})));
    // Validators the server no longer sends are cleared, not kept from the earlier reply.
    ASSERT_EQ(Update(id), UpdateResult::Stored);
    EXPECT_EQ(Row(QStringLiteral("select ETag || '|' || LastModified || '|' || HttpStatus from "
                                 "ChannelFetch")),
              QStringLiteral("||200"));
    ASSERT_EQ(Update(id), UpdateResult::Stored);
    EXPECT_EQ(Server.Requests().back().IfNoneMatch, "");
    EXPECT_EQ(Server.Requests().back().IfModifiedSince, "");
    // Fetch state is one row per channel, overwritten on each refresh.
    EXPECT_EQ(Count(QStringLiteral("ChannelFetch")), 1);

    // A 304 to a request without validators says nothing about the feed.
    cTestEndpoint unasked = Feed("");
    unasked.Status = 304;
    auto broken = Server.Serve("/feed", unasked);
    // A 304 to an unconditional request is a failure, and its reason is recorded in the fetch row.
    EXPECT_EQ(Update(id), UpdateResult::Failed);
    EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk || '|' || HttpStatus || '|' || "
                                 "FailureReason from Channel join ChannelFetch on ChannelId = ID")),
              QStringLiteral("0|304|HTTP 304 Not Modified to a request without validators"));
}

// What a refresh only records about its feed may be taken back by a power
// failure (the next refresh records it again); new items may not.
TEST_F(Refresh, OnlyARefreshThatStoresItemsWaitsForTheDisk) {
    cTestEndpoint conditional = Feed(RssWithItems({"a", "b"}));
    // With a validator and a conditional endpoint, the second refresh of this channel gets a 304.
    conditional.Headers = {{"ETag", "\"1\""}};
    conditional.Conditional = true;
    auto feed = Server.Serve("/feed", conditional);
    auto broken = Server.Serve("/broken", Feed("<rss><channel><item>"));
    const int64_t unchanged = Subscribe("/feed");
    // Nothing is served at /missing, so that refresh fails.
    const int64_t missing = Subscribe("/missing");
    const int64_t malformed = Subscribe("/broken");

    // Counts waits for the disk made through the counted connection. Take returns the count so far
    // and resets it.
    cSyncCounter syncs;
    cSQLDatabase counted;
    counted.Open(File.Path());
    const auto update = [&](int64_t channelId) {
        cChannelTable channels(counted);
        channels.OpenChannel(channelId);
        return channels.Record(0)->UpdateFromFeed();
    };
    ASSERT_EQ(update(unchanged), UpdateResult::Stored);
    // Only a refresh that stores items must wait for the disk before returning.
    EXPECT_GT(syncs.Take(), 0) << "new items were not on the disk when the refresh returned";
    ASSERT_EQ(update(unchanged), UpdateResult::NotModified);
    EXPECT_EQ(syncs.Take(), 0);
    ASSERT_EQ(update(missing), UpdateResult::Failed);
    EXPECT_EQ(syncs.Take(), 0);
    // A malformed body throws, and it must also end without a wait for the disk.
    EXPECT_THROW(update(malformed), EVelmoraError);
    EXPECT_EQ(syncs.Take(), 0);

    // After a refresh, whichever way it ended, the connection's commits
    // wait for the disk again.
    counted.Execute(QStringLiteral("update Node set HasBeenRead = -1"));
    // An ordinary commit after the refreshes waits for the disk again.
    EXPECT_GT(syncs.Take(), 0);
    // Rows come back in channel ID order. The unchanged channel has no failure reason; the missing
    // and malformed ones have one.
    EXPECT_EQ(
        Row(QStringLiteral("select FailureReason <> '' from ChannelFetch order by ChannelId")),
        QStringLiteral("0|1|1"));
}

TEST_F(Refresh, ServersAskingToWaitAreAskedOnceAndLeftAloneAsLongAsTheySayUpToADay) {
    QLocale english(QLocale::English);
    // Three hours ahead, written below as an HTTP date in two of its forms.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    const QByteArray threeHoursOn =
        english.toString(later, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
    // The third form of an HTTP date, C's asctime, its day padded with a blank.
    const QByteArray threeHoursOnAsctime =
        english.toString(later, QStringLiteral("ddd MMM ")).toLatin1() +
        QByteArray::number(later.date().day()).rightJustified(2, ' ') +
        english.toString(later, QStringLiteral(" hh:mm:ss yyyy")).toLatin1();
    const struct {
        int status;
        QByteArray retryAfter;
        qint64 wait;
        const char* reason;
        // The reply's body breaks off after its headers.
        bool cut = false;
    } cases[] = {
        {429, "7200", 2 * 3600, "HTTP 429 Too Many Requests"},
        {503, "7200", 2 * 3600, "HTTP 503 Service Unavailable", true},
        {503, threeHoursOn, 3 * 3600, "HTTP 503 Service Unavailable"},
        {503, threeHoursOnAsctime, 3 * 3600, "HTTP 503 Service Unavailable"},
        {429, "604800", 24 * 3600, "HTTP 429 Too Many Requests"},
        {429, "99999999999999999999", 24 * 3600, "HTTP 429 Too Many Requests"},
        // The obsolete form's two-digit year: 1994, long past.
        {503, "Sunday, 06-Nov-94 08:49:37 GMT", 30 * 60, "HTTP 503 Service Unavailable"},
        // Sooner than the retry after any failure: the retry stands.
        {503, "60", 30 * 60, "HTTP 503 Service Unavailable"},
        {429, "", 30 * 60, "HTTP 429 Too Many Requests"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        SCOPED_TRACE(row.retryAfter.toStdString());
        cTestEndpoint busy = Feed("<html>busy</html>");
        busy.Status = row.status;
        // An empty retryAfter means the reply carries no Retry-After header at all.
        if (!row.retryAfter.isEmpty())
            busy.Headers = {{"Retry-After", row.retryAfter.toStdString()}};
        if (row.cut)
            busy.SendOnlyBytes = 5;
        auto feed = Server.Serve("/busy", busy);
        const int64_t id = Subscribe("/busy");
        const size_t requestsBefore = Server.Requests().size();
        EXPECT_EQ(Update(id), UpdateResult::Failed);
        // Exactly one request: a busy reply is never retried within the same refresh.
        EXPECT_EQ(Server.Requests().size(), requestsBefore + 1) << "a second request was sent";
        // Within 5 seconds of the wait the row expects, counted from now.
        EXPECT_NEAR(static_cast<double>(SecondsToNextUpdate(Database, id)),
                    static_cast<double>(row.wait), 5);
        EXPECT_EQ(Row(QStringLiteral("select IsLastUpdateOk || '|' || HttpStatus || '|' || "
                                     "FailureReason from Channel join ChannelFetch on ChannelId "
                                     "= ID where ID = ") +
                      QString::number(id)),
                  QStringLiteral("0|%1|%2").arg(row.status).arg(QLatin1String(row.reason)));
    }
}
