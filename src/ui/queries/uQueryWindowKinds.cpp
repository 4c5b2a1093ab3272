/*
 * Holds one fixed description per query window kind and finds it by kind. Each entry gives the
 * window and node frame names, the title, the upper list, the toolbar layout, whether choosers
 * show, the starting filter, the host actions as a bitmask, how a column click behaves and whether
 * the window is released on hide. Each entry's Query lambda passes only the cNodeQueryArgs fields
 * that its table method takes, so one args value serves every kind.
 */
#include "ui/queries/uQueryWindowKinds.h"

namespace {

using Layout = TmodNodes::ToolbarLayout;
using Host = TmodNodes::HostAction;

// Shared by the recent, downloaded and enclosure entries, and other host action bits are OR-ed
// onto it. A HostActions of 0 enables none.
constexpr int EnclosureToggle = HostActionBit(Host::EnclosureReadyOnly);

// Lookup matches on Kind, not on position, so entries can be reordered, except that the first
// entry is the fallback for an unknown kind. If two entries had the same kind, only the earlier
// one would ever be found.
const cQueryWindowDescription Descriptions[] = {
    {.Kind = QueryWindowKind::RecentNodes,
     .WindowName = "frmQueryRecentNodes",
     .NodeFrameName = "modRecentNodes",
     // The trailing blank is the title as it has always read.
     .Title = "Display recent nodes ",
     .Upper = QueryUpperList::None,
     .Toolbar = Layout::OneRow,
     .Choosers = true,
     .InitialFilter = NoFilter,
     .HostActions = EnclosureToggle | HostActionBit(Host::ChannelNodeByChannelId),
     .ColumnClick = NodeColumnClick::DateOrChannel,
     .ReleaseOnHide = true,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             table.QueryRecentNodes(args.Order, args.Filter, args.TitleFilter, args.ChannelId,
                                    args.CategoryId);
         }},
    {.Kind = QueryWindowKind::AllNodes,
     .WindowName = "frmQueryNodes",
     .NodeFrameName = "modAllNodes",
     .Title = "All nodes",
     .Upper = QueryUpperList::None,
     .Toolbar = Layout::OneRow,
     .Choosers = true,
     .InitialFilter = NoFilter,
     .HostActions = 0,
     .ColumnClick = NodeColumnClick::DateOrChannel,
     .ReleaseOnHide = false,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             // args.Filter is not passed, so this window's list does not change with it.
             table.QueryAllNodes(args.Order, args.TitleFilter, args.ChannelId, args.CategoryId);
         }},
    {.Kind = QueryWindowKind::DownloadedNodes,
     .WindowName = "frmQueryDownloadedNodes",
     .NodeFrameName = "modDownloadedNodes",
     .Title = "Downloaded Nodes",
     .Upper = QueryUpperList::None,
     .Toolbar = Layout::TitleAlone,
     .Choosers = false,
     .InitialFilter = NoFilter,
     .HostActions = EnclosureToggle,
     .ColumnClick = NodeColumnClick::DateOrChannel,
     .ReleaseOnHide = false,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             // Neither this query nor the enclosure query below receives ChannelId or CategoryId.
             table.QueryDownloadedNodes(args.Order, args.Filter, args.TitleFilter);
         }},
    {.Kind = QueryWindowKind::EnclosureNodes,
     .WindowName = "frmQueryEnclosureNode",
     // "mop", not "mod": the frame's name as it has always been.
     .NodeFrameName = "mopEnclosureNode",
     .Title = "Nodes with enclosure",
     .Upper = QueryUpperList::None,
     .Toolbar = Layout::TwoRows,
     .Choosers = false,
     .InitialFilter = EnclosureReadyOnly,
     .HostActions = EnclosureToggle,
     .ColumnClick = NodeColumnClick::DateOrChannel,
     .ReleaseOnHide = false,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             table.QueryEnclosureNodes(args.Order, args.Filter, args.TitleFilter);
         }},
    {.Kind = QueryWindowKind::NodesByChannel,
     .WindowName = "frmQueryNodesByChannel",
     .NodeFrameName = "modNodesByChannel",
     .Title = "Nodes in selected channel",
     .Upper = QueryUpperList::Channels,
     .Toolbar = Layout::TwoRows,
     .Choosers = false,
     .InitialFilter = NoFilter,
     .HostActions = HostActionBit(Host::UnreadOnly),
     .ColumnClick = NodeColumnClick::None,
     .ReleaseOnHide = true,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             // Here ChannelId comes before TitleFilter, unlike in the other queries, following
             // this method's own parameter order.
             table.QueryNodesByChannel(args.Order, args.Filter, args.ChannelId, args.TitleFilter);
         }},
    {.Kind = QueryWindowKind::NodesByCategory,
     .WindowName = "frmQueryNodesByCategory",
     .NodeFrameName = "modNodesByCategory",
     .Title = "Nodes in selected categories",
     .Upper = QueryUpperList::Categories,
     .Toolbar = Layout::TwoRows,
     .Choosers = false,
     .InitialFilter = NoFilter,
     .HostActions = 0,
     .ColumnClick = NodeColumnClick::CategoryOrder,
     .ReleaseOnHide = true,
     .Query =
         [](cNodeChannelTable& table, const cNodeQueryArgs& args) {
             // Only the order, the title filter and the category reach this query. Filter and
             // ChannelId are dropped.
             table.QueryNodesByCategory(args.Order, args.TitleFilter, args.CategoryId);
         }},
};

} // namespace

const cQueryWindowDescription& QueryWindowDescription(QueryWindowKind kind) {
    for (const cQueryWindowDescription& description : Descriptions)
        if (description.Kind == kind)
            return description;
    // A kind with no entry gets the first entry, RecentNodes, instead of a failure, so the caller
    // always receives a valid reference.
    return Descriptions[0];
}
