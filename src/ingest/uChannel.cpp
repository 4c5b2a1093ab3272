// cChannel reading a fetched feed (RSS, RDF or Atom) into the refresh
// tables, storing them through cRefreshStore with the count of items stored
// as new, and the channel table's queries and writes.

#include "ingest/uChannel.h"

#include "ingest/uCategoryLinks.h"
#include "ingest/uFeedBytes.h"
#include "ingest/uHTMLParser.h"
#include "ingest/uRefreshStore.h"
#include "ingest/uRefreshTables.h"
#include "model/uOMEnclosure.h"
#include "storage/uDTFormat.h"
#include "storage/uErrors.h"
#include "storage/uSQLValue.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

bool Named(cXMLNode node, const char* name) {
    return cXML::QualifiedName(node) == name;
}

std::atomic<int64_t> NewItemsStored{0};

} // namespace

int64_t ItemsStoredAsNew() {
    return NewItemsStored.load();
}

bool cChannel::StoreRefresh(cRefreshTables& tables, bool feedRead,
                            const std::function<QStringList()>& withItems) {
    cRefreshStore store(*this, tables, feedRead, withItems);
    bool stored = false;
    Owner->Database().InTransaction([&] { stored = store.Run(); });
    // Counted once committed: a transaction rolled back stored none.
    NewItemsStored += store.NewItemCount();
    return stored;
}

void cChannel::ReadFeed(const QByteArray& body, cRefreshTables& tables, const QString& documentUrl,
                        const QByteArray& serverCharset) {
    FDocumentUrl = documentUrl.isEmpty() ? ChannelURL() : documentUrl;
    std::unique_ptr<cXMLDocument> document = cXML::NewDocument();
    cXML::LoadDocument(*document, ReadableFeedDocument(body, serverCharset));
    cXMLNode root = document->Root();

    tables.ChannelCategories.LoadChannelLinks(ID());
    tables.Nodes.OpenChannelNodes(*this, FDocumentUrl);
    tables.Nodes.MarkAllAbsent();

    const QByteArray format = cXML::QualifiedName(root);
    if (format == "rss")
        ReadRss(root, tables);
    else if (format == "rdf:RDF")
        ReadRdf(root, tables);
    else if (format == "feed")
        ReadAtom(root, tables);
    else
        throw EVelmoraError(QStringLiteral("unknown feed format ") + ChannelURL());
    tables.Nodes.WritePurgeFlags();
}

void cChannel::AddChannelCategories(cXMLNode category, cRefreshTables& tables) {
    const QString text = HtmlToText(cXML::InnerText(category));
    EnsureCategories(tables.Categories, text);
    LinkChannelCategories(tables.ChannelCategories, text, *this, tables.Categories);
}

// The names a format gives to the channel's own fields, and how it writes
// its link and image.
struct cChannelFormat {
    const char* Description;
    const char* PubDate;
    const char* Language;
    bool LinkInHref;
    bool ImageAsResource;
    // Read only where the names above give nothing.
    const char* LaterDescription;
    bool DublinCoreDate;
};

constexpr cChannelFormat RssFields{.Description = "description",
                                   .PubDate = "pubDate",
                                   .Language = "language",
                                   .LinkInHref = false,
                                   .ImageAsResource = false,
                                   .LaterDescription = nullptr,
                                   .DublinCoreDate = true};
constexpr cChannelFormat RdfFields{.Description = "description",
                                   .PubDate = "pubDate",
                                   .Language = "dc:language",
                                   .LinkInHref = false,
                                   .ImageAsResource = true,
                                   .LaterDescription = nullptr,
                                   .DublinCoreDate = true};
constexpr cChannelFormat AtomFields{.Description = "tagline",
                                    .PubDate = "modified",
                                    .Language = "language",
                                    .LinkInHref = true,
                                    .ImageAsResource = false,
                                    .LaterDescription = "subtitle",
                                    .DublinCoreDate = false};

// What this feed's channel elements gave, for what is read after them.
struct cChannelReading {
    bool DescriptionGiven = false;
    bool DateGiven = false;
    std::vector<cXMLNode> Links;
};

bool cChannel::ReadChannelField(cXMLNode child, const cChannelFormat& format,
                                cRefreshTables& tables, cChannelReading& reading) {
    if (Named(child, "title")) {
        SetTitle(ConvertedFeedText(child));
    } else if (Named(child, "link")) {
        // Atom feeds link to themselves and their editors too: the link to
        // the site is chosen among all of them afterwards.
        if (format.LinkInHref)
            reading.Links.push_back(child);
        else
            SetLink(ResolvedFeedUrl(child, cXML::InnerText(child), FDocumentUrl));
    } else if (Named(child, format.Description)) {
        SetDescription(ConvertedFeedText(child));
        reading.DescriptionGiven = !Description().isEmpty();
    } else if (Named(child, format.PubDate)) {
        SetPubDate_822(cXML::InnerText(child));
        reading.DateGiven = !PubDate_822().isEmpty();
    } else if (Named(child, format.Language)) {
        SetIsoLanguageCode(cXML::InnerText(child));
    } else if (Named(child, "image")) {
        if (format.ImageAsResource) {
            SetImageURL(
                ResolvedFeedUrl(child, cXML::AttributeText(child, "rdf:resource"), FDocumentUrl));
        } else {
            cXMLNode url = cXML::FindChild(child, "url");
            SetImageURL(url ? ResolvedFeedUrl(url, cXML::InnerText(url), FDocumentUrl) : QString());
        }
    } else if (Named(child, "category")) {
        AddChannelCategories(child, tables);
    } else {
        return false;
    }
    return true;
}

void cChannel::ReadChannelAdditions(cXMLNode context, const cChannelFormat& format,
                                    const cChannelReading& reading) {
    if (cXMLNode link = AlternateLink(reading.Links))
        SetLink(ResolvedFeedUrl(link, cXML::AttributeText(link, "href"), FDocumentUrl));
    if (!reading.DescriptionGiven && format.LaterDescription)
        if (cXMLNode description = cXML::FindChild(context, format.LaterDescription))
            SetDescription(ConvertedFeedText(description));
    if (!reading.DateGiven && format.DublinCoreDate)
        if (cXMLNode date = DublinCoreDate(context))
            SetPubDate_822(cXML::InnerText(date));
}

void cChannel::ReadRss(cXMLNode root, cRefreshTables& tables) {
    cXMLNode context = cXML::FindChild(root, "channel");
    if (!context)
        throw EVelmoraError(QStringLiteral("no channel element in ") + ChannelURL());
    cChannelReading reading;
    for (cXMLNode child : cXML::Children(context))
        if (!ReadChannelField(child, RssFields, tables, reading) && Named(child, "item"))
            tables.Nodes.ParseRssItem(*this, child, tables.Collectors);
    ReadChannelAdditions(context, RssFields, reading);
}

void cChannel::ReadRdf(cXMLNode root, cRefreshTables& tables) {
    const std::vector<cXMLNode> children = cXML::Children(root);
    // Comments and processing instructions are no part of the feed: the
    // channel is the first element and the image fallback the next one.
    const auto elementFrom = [&](size_t position) {
        while (position < children.size() && !cXML::IsElement(children[position]))
            ++position;
        return position;
    };
    const size_t channelAt = elementFrom(0);
    // Raises as a missing position does when the root holds no element.
    cXMLNode context = cXML::ChildAt(root, static_cast<int>(channelAt));
    cChannelReading reading;
    for (cXMLNode child : cXML::Children(context))
        ReadChannelField(child, RdfFields, tables, reading);
    ReadChannelAdditions(context, RdfFields, reading);
    if (ImageURL().isEmpty()) {
        cXMLNode next = cXML::ChildAt(root, static_cast<int>(elementFrom(channelAt + 1)));
        if (Named(next, "image")) {
            cXMLNode url = cXML::FindChild(next, "url");
            SetImageURL(url ? ResolvedFeedUrl(url, cXML::InnerText(url), FDocumentUrl) : QString());
        }
    }
    for (size_t position = channelAt + 1; position < children.size(); ++position)
        if (Named(children[position], "item"))
            tables.Nodes.ParseRdfItem(*this, children[position], tables.Collectors);
}

void cChannel::ReadAtom(cXMLNode root, cRefreshTables& tables) {
    cXMLNode head = cXML::FindChild(root, "head");
    cXMLNode context = head ? head : root;
    cChannelReading reading;
    for (cXMLNode child : cXML::Children(context))
        if (!ReadChannelField(child, AtomFields, tables, reading) && Named(child, "entry"))
            tables.Nodes.ParseAtomEntry(*this, child, tables.Collectors);
    ReadChannelAdditions(context, AtomFields, reading);
}

cChannelTable::cChannelTable(cSQLDatabase& database)
    : cOmChannelTable(database, &RecordClassOf<cChannel>()) {}

namespace {

// The first condition compares the column with the one-character text of a
// double quote, which no stored time equals: it is the statement as it has
// always read, kept on purpose. A channel never scheduled (empty text) is
// due through the second, as empty text sorts before every time.
QString DueNow() {
    return QStringLiteral(" where (NextUpdateDateTime_UTC = \"\"\"\") or "
                          "(NextUpdateDateTime_Utc <= ") %
           QuotedText(DateTimeToText(LocalNow())) % u')';
}

} // namespace

void cChannelTable::OpenDueChannels() {
    Query(QStringLiteral("select * from channel") % DueNow());
}

QList<int64_t> DueChannelIds(cSQLDatabase& database) {
    return database.QueryInt64Column(QStringLiteral("select ID from channel") % DueNow());
}

void cChannelTable::OpenChannel(int64_t channelId) {
    Query(QStringLiteral("select * from channel where channel.id = ") % NumberText(channelId));
}

int64_t cChannelTable::AddChannel(const QString& url) {
    cChannel* channel = NewChannel();
    channel->SetChannelURL(url);
    // A user subscribes to a podcast to get its media: each enclosure is
    // offered for download (an icon to click, the "with Media" list).
    channel->SetDefaultEnclosureStatus(dsOffered);
    channel->SetNextUpdateDateTime_UTC(QString());
    Database().SaveAllInTransaction();
    return channel->ID();
}

void cChannelTable::RemoveChannel(int64_t channelId) {
    const QString id = NumberText(channelId);
    Database().InTransaction([&] {
        // Its categories lose nodes: their counters are rebuilt.
        Database().Execute(FlagCategoriesOfChannel(id));
        Database().Execute(QStringLiteral(" delete from enclosure  where id in  (select "
                                          "n2.enclosureid from node2enclosure n2,node n where "
                                          "n2.nodeid = n.id  and n.parentchannelid = ") %
                           id % QStringLiteral(" ) "));
        Database().Execute(QStringLiteral(" delete from node2enclosure  where nodeid in  (select "
                                          "id from node  where parentchannelid = ") %
                           id % QStringLiteral(" )"));
        Database().Execute(QStringLiteral(" delete from node2category  where nodeid in  (select "
                                          "id from node  where parentchannelid = ") %
                           id % QStringLiteral(" )"));
        Database().Execute(QStringLiteral(" delete from node  where parentchannelid = ") % id);
        Database().Execute(QStringLiteral(" delete from channel  where id = ") % id);
        // What its server said is of no use once the subscription is gone.
        Database().Execute(QStringLiteral("delete from ChannelFetch where ChannelId = ") % id);
    });
}
