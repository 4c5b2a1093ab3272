/*
 * Builds one query window from its description. The window has a node list frame, optionally below
 * a channel or category list in a vertical splitter, and optionally channel and category choosers
 * on the node frame. The constructor creates the frames. The Bind methods connect their gestures
 * to the Refresh methods, which requery the models. Showing the window fills the choosers and runs
 * the first queries; hiding it can release rows. RefreshNodes collects the order, filter, filter
 * text and the channel or category id before each node query. It takes the ids from the choosers
 * or from the upper list's selection, and runs nothing while the upper list has no selection.
 * FDescription is a reference, so the description must outlive the window.
 */
#include "ui/queries/fQueryWindow.h"

#include "readmodels/uCategoryStat.h"
#include "readmodels/uChannelStat.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uListErrors.h"
#include "ui/nodes/modQueryNodes.h"
#include "ui/nodes/uNodeListModel.h"
#include "ui/queries/modQueryCategory.h"
#include "ui/queries/modQueryChannel.h"
#include "ui/queries/uQueryWindowKinds.h"
#include "ui/queries/uStatListModels.h"

#include <QAction>
#include <QComboBox>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

using Host = TmodNodes::HostAction;

// The first entry of a chooser, standing for no restriction.
const QString NoChoice = QString(8, QLatin1Char(' '));

// The starting pane height and divider width of the splitter, one per kind of upper list.
struct cUpperLook {
    int Height;
    int Divider;
};
constexpr cUpperLook ChannelsLook{368, 9};
constexpr cUpperLook CategoriesLook{232, 6};

// The channel list order each column header selects: the icon column sorts
// by last update.
constexpr int ChannelOrderOfColumn[] = {1, 0, 2, 3, 4};

// Index 0 is the NoChoice entry, and -1 means an empty chooser; both give id 0, meaning no
// restriction.
int64_t ChosenId(const QComboBox& chooser) {
    return chooser.currentIndex() > 0 ? chooser.currentData().toLongLong() : 0;
}

// Both panes get equal starting heights, which the splitter scales to its space. Stretch factor 1
// on the node pane gives it any extra height later.
QWidget* Stacked(QWidget* upper, TmodNodes* nodes, const cUpperLook& look, QWidget* parent) {
    auto* splitter = new QSplitter(Qt::Vertical, parent);
    splitter->setObjectName(QStringLiteral("splQuery"));
    splitter->setHandleWidth(look.Divider);
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(upper);
    splitter->addWidget(nodes);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({look.Height, look.Height});
    return splitter;
}

} // namespace

TfrmQuery::TfrmQuery(const cQueryWindowDescription& description, TdmVelmora& data,
                     cNodePreviewTarget& preview, QWidget* parent)
    : QWidget(parent), FDescription(description) {
    setObjectName(QString::fromLatin1(description.WindowName));
    // Made from top to bottom: Tab goes through the frames in that order.
    switch (description.Upper) {
    case QueryUpperList::Channels:
        FChannels = new TmodChannel(data, this);
        // Order 1 is what a click on column 0 selects through ChannelOrderOfColumn, so the list
        // starts as that header would sort it.
        FChannels->Model().SetOrder(1);
        break;
    case QueryUpperList::Categories:
        FCategories = new TmodCategory(data, this);
        break;
    case QueryUpperList::None:
        break;
    }
    FNodes = new TmodNodes(data, preview, this);
    FNodes->setObjectName(QString::fromLatin1(description.NodeFrameName));
    FNodes->SetTitle(QString::fromLatin1(description.Title));
    FNodes->SetToolbarLayout(description.Toolbar);
    // The choosers show only without an upper list. Whether they are filled depends on
    // description.Choosers alone.
    FNodes->SetChoosersVisible(description.Upper == QueryUpperList::None);
    FNodes->Model().SetFilter(description.InitialFilter);
    // The action's check mark starts from the initial filter bit, so ToggleFilter's first call
    // flips the right state.
    FNodes->Action(Host::EnclosureReadyOnly)
        .setChecked(description.InitialFilter & EnclosureReadyOnly);

    QWidget* content = FNodes;
    if (FChannels) {
        content = Stacked(FChannels, FNodes, ChannelsLook, this);
        BindChannelFrame();
    } else if (FCategories) {
        content = Stacked(FCategories, FNodes, CategoriesLook, this);
        BindCategoryFrame();
    }
    // These tables exist only when the description asks for choosers. FillChoosers runs only under
    // the same flag, so it never meets a null table.
    if (description.Choosers) {
        FChannelChoices = std::make_unique<cChannelStatTable>(data.Database());
        FCategoryChoices = std::make_unique<cCategoryStatTable>(data.Database());
    }
    BindNodeFrame();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

TfrmQuery::~TfrmQuery() = default;

void TfrmQuery::BindNodeFrame() {
    connect(FNodes, &TmodNodes::TitleClicked, this, &TfrmQuery::RefreshNodes);
    connect(FNodes, &TmodNodes::FilterChanged, this, &TfrmQuery::RefreshNodes);
    if (FDescription.Choosers) {
        // A chooser change requeries the nodes. FillChoosers blocks these signals while it
        // rebuilds the lists.
        for (QComboBox* chooser : {&FNodes->ChannelChooser(), &FNodes->CategoryChooser()})
            connect(chooser, &QComboBox::currentIndexChanged, this, &TfrmQuery::RefreshNodes);
    }
    switch (FDescription.ColumnClick) {
    case NodeColumnClick::DateOrChannel:
        connect(FNodes, &TmodNodes::ColumnClicked, this, &TfrmQuery::SortNodes);
        break;
    case NodeColumnClick::CategoryOrder:
        // This branch uses FCategories, so it only works in a window whose upper list is the
        // category list.
        connect(FNodes, &TmodNodes::ColumnClicked, this, [this](int column) {
            FCategories->Model().SetOrder(column);
            RefreshCategories();
        });
        break;
    case NodeColumnClick::None:
        break;
    }
    // Each toggle pairs an action with the filter bit it flips. It is bound only when the
    // description's HostActions has that action's bit.
    const std::pair<Host, int> toggles[] = {{Host::EnclosureReadyOnly, EnclosureReadyOnly},
                                            {Host::UnreadOnly, UnreadOnly}};
    for (const auto& [action, flag] : toggles)
        if (FDescription.HostActions & HostActionBit(action))
            FNodes->BindAction(action, [this, action, flag] {
                ToggleFilter(flag, FNodes->Action(action).isChecked());
            });
    if (FDescription.HostActions & HostActionBit(Host::ChannelNodeByChannelId))
        FNodes->BindAction(Host::ChannelNodeByChannelId, [this] { GoToChannel(); });
}

void TfrmQuery::BindChannelFrame() {
    connect(FChannels, &TmodStatList::TitleClicked, this, &TfrmQuery::RefreshChannels);
    connect(FChannels, &TmodStatList::FilterChanged, this, &TfrmQuery::RefreshChannels);
    // The column indexes a five-entry table: column 0 gives order 1, column 1 gives order 0, and
    // columns 2 to 4 map to themselves.
    connect(FChannels, &TmodStatList::ColumnClicked, this, [this](int column) {
        FChannels->Model().SetOrder(ChannelOrderOfColumn[column]);
        RefreshChannels();
    });
    // Picking a channel row reruns the node query with that row's id, through RefreshNodes.
    connect(FChannels, &TmodStatList::RowClicked, this, &TfrmQuery::RefreshNodes);
    FChannels->BindAction(TmodChannel::SelectChannel, [this] { RefreshNodes(); });
    // Id 0 means no row is selected, and then nothing is marked.
    FChannels->BindAction(TmodChannel::MarkChannelAsRead, [this] {
        if (const int64_t channel = FChannels->SelectedId())
            FNodes->Model().MarkChannelRead(channel);
    });
}

void TfrmQuery::BindCategoryFrame() {
    connect(FCategories, &TmodStatList::TitleClicked, this, &TfrmQuery::RefreshCategories);
    connect(FCategories, &TmodStatList::FilterChanged, this, &TfrmQuery::RefreshCategories);
    connect(FCategories, &TmodStatList::ColumnClicked, this, [this](int column) {
        FCategories->Model().SetOrder(column);
        RefreshCategories();
    });
    connect(FCategories, &TmodStatList::RowClicked, this, &TfrmQuery::RefreshNodes);
    FCategories->BindAction(TmodCategory::MarkAllNodesAsReadForCategory, [this] {
        if (const int64_t category = FCategories->SelectedId())
            FNodes->Model().MarkCategoryRead(category);
    });
}

void TfrmQuery::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show from the window system, such as a restore, keeps the rows. Only a show from the
    // application requeries.
    if (event->spontaneous())
        return;
    if (FDescription.Choosers)
        RunGuarded("filling the choosers", [this] { FillChoosers(); });
    switch (FDescription.Upper) {
    case QueryUpperList::Channels:
        RefreshChannels();
        // The node list is emptied, not queried: it stays empty until a channel row is picked.
        FNodes->Model().Requery([](cNodeChannelTable& table) { table.ClearNodes(); });
        break;
    case QueryUpperList::Categories:
        RefreshCategories();
        FNodes->Model().Requery([](cNodeChannelTable& table) { table.ClearNodes(); });
        break;
    case QueryUpperList::None:
        RefreshNodes();
        break;
    }
    // The keys go to the first list, filled: the one that chooses the
    // items, if any.
    if (FChannels)
        FChannels->FocusList();
    else if (FCategories)
        FCategories->FocusList();
    else
        FNodes->FocusList();
}

void TfrmQuery::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide keeps everything. Otherwise the rows are dropped only when the
    // description says so.
    if (event->spontaneous() || !FDescription.ReleaseOnHide)
        return;
    if (FCategories)
        FCategories->Model().Release();
    FNodes->Model().Release();
}

void TfrmQuery::FillChoosers() {
    QComboBox& channels = FNodes->ChannelChooser();
    QComboBox& categories = FNodes->CategoryChooser();
    // The blockers keep each clear and add from firing currentIndexChanged, and so from starting a
    // requery. They lift at the end of the method, after the first entry (NoChoice) has become
    // current, so every show starts unrestricted.
    const QSignalBlocker channelsQuiet(channels);
    const QSignalBlocker categoriesQuiet(categories);
    channels.clear();
    categories.clear();
    channels.addItem(NoChoice);
    categories.addItem(NoChoice);
    FChannelChoices->QueryChannelsWithNew();
    for (int row = 0; row < FChannelChoices->Count(); ++row) {
        const cChannelStat* channel = FChannelChoices->Record(row);
        // The id is stored as qint64 item data; ChosenId and GoToChannel read it back.
        channels.addItem(channel->Title(), QVariant::fromValue<qint64>(channel->Id()));
    }
    FCategoryChoices->QueryCategoriesWithNew();
    for (int row = 0; row < FCategoryChoices->Count(); ++row) {
        const cCategoryStat* category = FCategoryChoices->Record(row);
        categories.addItem(category->Libelle(), QVariant::fromValue<qint64>(category->Id()));
    }
}

void TfrmQuery::RefreshNodes() {
    // The two zeros are the channel and category ids, meaning no restriction until set below.
    cNodeQueryArgs args{FNodes->Model().Order(), FNodes->Model().Filter(), FNodes->FilterText(), 0,
                        0};
    if (FDescription.Choosers) {
        args.ChannelId = ChosenId(FNodes->ChannelChooser());
        args.CategoryId = ChosenId(FNodes->CategoryChooser());
    }
    // With an upper list, its selection replaces the chooser id. With no selection the method
    // returns early, and the node rows stay as they were.
    if (FChannels && !(args.ChannelId = FChannels->SelectedId()))
        return;
    if (FCategories && !(args.CategoryId = FCategories->SelectedId()))
        return;
    FNodes->Model().Requery([&](cNodeChannelTable& table) { FDescription.Query(table, args); });
    // Where a header click sorts these rows, the header says how they are.
    if (FDescription.ColumnClick == NodeColumnClick::DateOrChannel)
        FNodes->ShowSortOrder(args.Order);
}

void TfrmQuery::RefreshChannels() {
    FChannels->Model().Requery(FChannels->FilterText());
}

void TfrmQuery::RefreshCategories() {
    FCategories->Model().Requery(FCategories->FilterText());
}

void TfrmQuery::RereadKeepingPlace() {
    FNodes->KeepingPlace([this] { RefreshNodes(); });
}

void TfrmQuery::SortNodes(int column) {
    cNodeListModel& model = FNodes->Model();
    switch (column) {
    // The channel column alternates between date and channel order; from any other order it goes
    // to date order.
    case cNodeListModel::ChannelColumn:
        model.SetOrder(model.Order() == NodeOrder::ByDate ? NodeOrder::ByChannel
                                                          : NodeOrder::ByDate);
        break;
    case cNodeListModel::TitleColumn:
        model.SetOrder(NodeOrder::ByTitle);
        break;
    case cNodeListModel::StatusColumn:
        model.SetOrder(NodeOrder::ByReadState);
        break;
    default:
        // Other columns change nothing and run no query.
        return;
    }
    RefreshNodes();
}

void TfrmQuery::ToggleFilter(int flag, bool on) {
    cNodeListModel& model = FNodes->Model();
    // Sets or clears only this bit: filter 0b01 with flag 0b10 becomes 0b11 when on and stays 0b01
    // when off.
    model.SetFilter(on ? model.Filter() | flag : model.Filter() & ~flag);
    RefreshNodes();
}

void TfrmQuery::GoToChannel() {
    QComboBox& chooser = FNodes->ChannelChooser();
    // Index 0 means no restriction. While a channel is chosen, the target stays 0, so the action
    // clears the restriction.
    int target = 0;
    // Without a restriction and with no item selected, the list is only read
    // again.
    if (const int row = FNodes->SelectedRow(); chooser.currentIndex() == 0 && row >= 0) {
        const QVariant channel = FNodes->Model().index(row, 0).data(cNodeListModel::ChannelIdRole);
        // If the item's channel is not in the chooser, findData gives -1 and the max turns it into
        // 0.
        target = std::max(0, chooser.findData(channel));
    }
    {
        // Blocked so setting the index does not requery by itself; the single RefreshNodes below
        // does it.
        const QSignalBlocker quiet(chooser);
        chooser.setCurrentIndex(target);
    }
    RefreshNodes();
}
