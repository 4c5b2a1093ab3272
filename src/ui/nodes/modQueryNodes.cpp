/*
 * Builds the node list frame and routes every way of acting on a row into the same item methods.
 * These include the Enter and Space keys, a double click, the delegate's status icons and the
 * context menu. Each item method reads the row through SelectedRow and changes it through the
 * model's row methods, wrapped in RunGuarded with a short label. Host actions start disabled, and
 * the host window gives each one a handler through BindAction. ActionLooks, the ActionLook enum
 * and HostActionLooks describe every action built here, so their orders must agree.
 */
#include "ui/nodes/modQueryNodes.h"

#include "ingest/uFeedDiscovery.h"
#include "model/uOMEnclosure.h"
#include "platform/uDesktopServices.h"
#include "ui/chrome/uFlowLayout.h"
#include "ui/chrome/uReportList.h"
#include "ui/chrome/uTitleButton.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uListErrors.h"
#include "ui/nodes/uEnclosureViewer.h"
#include "ui/nodes/uNodeListModel.h"
#include "ui/nodes/uNodePreview.h"
#include "ui/nodes/uNodeRowDelegate.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One action's object name, caption, tooltip hint, icon slot and whether it toggles; MakeAction
// turns an entry into a QAction.
struct cActionLook {
    const char* Name;
    const char* Caption;
    const char* Hint;
    IconSlot Slot;
    bool Checkable;
};

// Indexes into ActionLooks: each enumerator's value must equal its entry's position there, because
// MakeAction indexes the array directly.
enum ActionLook {
    ReadNodeLook,
    BrowserLook,
    EnclosureLook,
    DownloadLook,
    EnclosureReadyOnlyLook,
    UnreadOnlyLook,
    ChannelNodeByChannelIdLook,
};

// The context menu labels each item action with its hint, not its caption, so an empty caption
// loses nothing there.
constexpr cActionLook ActionLooks[] = {
    {"acReadNode", "", "Mark current node as read", IconSlot::Unread, false},
    {"acBrowser", "", "Browser current node", IconSlot::Browser, false},
    {"acEnclosure", "acEnclosure", "Download enclosure linked to current node",
     IconSlot::EnclosureReady, false},
    {"acDownload", "acDownload", "Download URL of this node", IconSlot::PageDownloaded, false},
    {"acEnclosureReadyOnly", "Nodes with enclosure", "Display nodes with ready enclosure",
     IconSlot::EnclosureReadyOnly, true},
    {"acUnreadOnly", "Unread nodes", "Display unread nodes only", IconSlot::UnreadOnly, true},
    {"acChannelNodeByChannelId", "Go to channel", "Filter on current node's parent channel",
     IconSlot::ByChannel, false},
};

// In HostAction's order: FHostActions[int(action)] holds the action built from the entry at the
// same index, which Action and SetChoosersVisible rely on.
constexpr int HostActionLooks[] = {EnclosureReadyOnlyLook, UnreadOnlyLook,
                                   ChannelNodeByChannelIdLook};

// Pixel widths: the fixed channel column and the status column's minimum, then the widths handed
// to the flow layout with the filter box and each chooser.
constexpr int ChannelWidth = 64;
constexpr int StatusWidth = 32;
constexpr int FilterWidth = 90;
constexpr int ChooserWidth = 145;

// Enter opens the current item as a double click does; Space marks it read.
class cNodeListView : public QTreeView {
public:
    cNodeListView(std::function<void()> open, std::function<void()> read, QWidget* parent)
        : QTreeView(parent), FOpen(std::move(open)), FRead(std::move(read)) {}

protected:
    // Selecting the current row first lets a key act on the row under the focus cursor even when
    // nothing is selected. Handled keys return without passing the event to QTreeView, so its own
    // handling of them does not also run.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SelectCurrentRowIfNoneSelected(*this);
            FOpen();
            return;
        case Qt::Key_Space:
            SelectCurrentRowIfNoneSelected(*this);
            FRead();
            return;
        default:
            QTreeView::keyPressEvent(event);
        }
    }

private:
    std::function<void()> FOpen;
    std::function<void()> FRead;
};

QComboBox* MakeChooser(const char* name, QWidget* parent) {
    auto* chooser = new QComboBox(parent);
    chooser->setObjectName(QString::fromLatin1(name));
    // The toolbar gives it its full width; a long channel title must not
    // keep it from shrinking on a row narrower than that.
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    chooser->setMinimumContentsLength(1);
    return chooser;
}

} // namespace

// FModel is parented to this frame, so it lives exactly as long as the frame.
TmodNodes::TmodNodes(TdmVelmora& data, cNodePreviewTarget& preview, QWidget* parent)
    : QWidget(parent), FData(data), FPreview(preview), FModel(new cNodeListModel(data, this)) {
    setObjectName(QStringLiteral("modNodes"));
    // The toolbar is made before the list, which is the order Tab goes.
    BuildHostActions();
    BuildToolbar();
    BuildList();
    BuildItemActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolbar);
    // Stretch factor 1 gives the list all extra height; the toolbar keeps its own.
    layout->addWidget(FList, 1);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // WidgetWithChildrenShortcut makes the platform's Find sequence work while focus is anywhere
    // inside this frame. Selecting the filter's text lets typing replace it.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        FFilter->setFocus(Qt::ShortcutFocusReason);
        FFilter->selectAll();
    });
}

TmodNodes::~TmodNodes() = default;

// The icon comes from FData's button images by slot, and the tooltip doubles as status tip.
// Precondition: look is a valid ActionLook index.
QAction* TmodNodes::MakeAction(int look) {
    const cActionLook& entry = ActionLooks[look];
    auto* action = new QAction(FData.ButtonImages().Icon(entry.Slot),
                               QString::fromLatin1(entry.Caption), this);
    action->setObjectName(QString::fromLatin1(entry.Name));
    action->setToolTip(QString::fromLatin1(entry.Hint));
    action->setStatusTip(action->toolTip());
    action->setCheckable(entry.Checkable);
    return action;
}

void TmodNodes::BuildHostActions() {
    for (int index = 0; index < 3; ++index) {
        FHostActions[index] = MakeAction(HostActionLooks[index]);
        // Only BindAction enables a host action, so one without a handler stays inert.
        FHostActions[index]->setEnabled(false);
    }
}

void TmodNodes::BuildItemActions() {
    const std::pair<int, void (TmodNodes::*)()> itemActions[] = {
        {ReadNodeLook, &TmodNodes::ReadNode},
        {BrowserLook, &TmodNodes::BrowseNode},
        {EnclosureLook, &TmodNodes::OpenEnclosure},
        {DownloadLook, &TmodNodes::DownloadPage},
    };
    // Each item action goes on the list itself, where ShowItemMenu finds it again through
    // FList->actions().
    for (const auto& [look, handler] : itemActions) {
        QAction* action = MakeAction(look);
        FList->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded("a node action", [&] { (this->*handler)(); }); });
    }
    // These three are not added to the list, so only ShowItemMenu shows them, after a separator,
    // with their enabled state set for the row.
    const auto menuAction = [this](const char* caption, void (TmodNodes::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded("a node action", [&] { (this->*handler)(); }); });
        return action;
    };
    FMarkUnread = menuAction("Mark as unread", &TmodNodes::MarkUnread);
    FOpenInSystemBrowser =
        menuAction("Open in the system browser", &TmodNodes::OpenInSystemBrowser);
    FCopyLink = menuAction("Copy link", &TmodNodes::CopyLink);
    // The list then emits customContextMenuRequested instead of showing its own action list.
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FList, &QWidget::customContextMenuRequested, this, &TmodNodes::ShowItemMenu);
}

void TmodNodes::ShowItemMenu(const QPoint& at) {
    // A right click on a row makes that row current and the only selection before the menu opens,
    // so every entry acts on the clicked row. A request off any row falls back to the current row.
    // With no selected row, no menu appears.
    const QModelIndex under = FList->indexAt(at);
    if (under.isValid())
        FList->selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    else
        SelectCurrentRowIfNoneSelected(*FList);
    if (SelectedRow() < 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmNode"));
    // The toolbar's captions are names; the hints say what each does.
    for (QAction* action : FList->actions())
        menu.addAction(action->icon(), action->toolTip(), action, &QAction::trigger);
    menu.addSeparator();
    const QModelIndex row = FModel->index(SelectedRow(), 0);
    const QString link = row.data(cNodeListModel::LinkRole).toString();
    // Only a web link goes to the desktop's browser (see BrowseNode).
    FMarkUnread->setEnabled(row.data(cNodeListModel::HasBeenReadRole).toBool());
    FOpenInSystemBrowser->setEnabled(IsWebAddress(QUrl(link).toString(QUrl::FullyEncoded)));
    FCopyLink->setEnabled(!link.isEmpty());
    menu.addActions({FMarkUnread, FOpenInSystemBrowser, FCopyLink});
    // exec blocks until the menu closes. The menu lives on the stack and goes on return, while its
    // actions, owned by the frame, remain.
    menu.exec(FList->viewport()->mapToGlobal(at));
}

void TmodNodes::BuildToolbar() {
    FToolbar = new QWidget(this);
    FToolbar->setObjectName(QStringLiteral("tbNode"));
    FTitle = new cTitleButton(QStringLiteral("Nodes"), FToolbar);
    FTitle->setObjectName(QStringLiteral("tntTitle"));
    connect(FTitle, &QToolButton::clicked, this, &TmodNodes::TitleClicked);

    FFilter = new QLineEdit(FToolbar);
    FFilter->setObjectName(QStringLiteral("edNodesFilter"));
    FFilter->setFrame(false);
    FFilter->setToolTip(QStringLiteral("Filter on current selection"));
    // The filter box takes the tooltip background and text colours, so it stands apart from the
    // toolbar without a frame.
    QPalette tinted = FFilter->palette();
    tinted.setColor(QPalette::Base, tinted.color(QPalette::ToolTipBase));
    tinted.setColor(QPalette::Text, tinted.color(QPalette::ToolTipText));
    FFilter->setPalette(tinted);
    connect(FFilter, &QLineEdit::textChanged, this, &TmodNodes::FilterChanged);

    // A button with a default action mirrors its icon, tooltip, enabled and checked state and
    // triggers it on click. Each button's object name is the action's name plus "Button".
    for (int index = 0; index < 3; ++index) {
        FHostButtons[index] = new QToolButton(FToolbar);
        FHostButtons[index]->setObjectName(FHostActions[index]->objectName() +
                                           QStringLiteral("Button"));
        FHostButtons[index]->setAutoRaise(true);
        FHostButtons[index]->setDefaultAction(FHostActions[index]);
    }
    FChannelChooser = MakeChooser("cbChannel", FToolbar);
    FCategoryChooser = MakeChooser("cbCategory", FToolbar);
    // Places the widgets with the current FLayout, TwoRows at construction; calling it later
    // rebuilds the rows.
    SetToolbarLayout(FLayout);
}

void TmodNodes::BuildList() {
    // Enter here and a double click below both open the row through BrowseNode.
    auto* list = new cNodeListView(
        [this] { RunGuarded("opening a node", [this] { BrowseNode(); }); },
        [this] { RunGuarded("marking a node read", [this] { ReadNode(); }); }, this);
    FList = list;
    FList->setObjectName(QStringLiteral("lvNodes"));
    FList->setModel(FModel);
    auto* delegate = new cNodeRowDelegate(FData.ButtonImages(), FList);
    cListRowDelegate::Install(*FList, delegate);
    SetUpReportList(*FList);

    QHeaderView* header = FList->header();
    // Only the title column stretches. Stretching the last section is turned off because that is
    // the fixed status column, which would otherwise take the slack.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(StatusWidth);
    header->setSectionResizeMode(cNodeListModel::ChannelColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(cNodeListModel::TitleColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(cNodeListModel::StatusColumn, QHeaderView::Fixed);
    header->resizeSection(cNodeListModel::ChannelColumn, ChannelWidth);
    // Wide enough for its caption too, which is wider than its icons.
    header->resizeSection(
        cNodeListModel::StatusColumn,
        std::max(StatusWidth, header->sectionSizeHint(cNodeListModel::StatusColumn)));
    // Header clicks are only passed on as ColumnClicked; sorting is left to whoever handles that
    // signal.
    connect(header, &QHeaderView::sectionClicked, this, &TmodNodes::ColumnClicked);

    connect(FList, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded("opening a node", [this] { BrowseNode(); }); });
    // The delegate reports a click on one of a row's status icons. RunZone selects that row and
    // runs the matching item action.
    connect(delegate, &cNodeRowDelegate::StatusZoneClicked, this, &TmodNodes::RunZone);
}

void TmodNodes::ShowSortOrder(NodeOrder order) {
    QHeaderView& header = *FList->header();
    header.setSortIndicatorShown(true);
    // By NodeOrder: date, channel, title, read state.
    static constexpr std::pair<int, Qt::SortOrder> Shown[] = {
        {cNodeListModel::ChannelColumn, Qt::DescendingOrder},
        {cNodeListModel::ChannelColumn, Qt::AscendingOrder},
        {cNodeListModel::TitleColumn, Qt::AscendingOrder},
        {cNodeListModel::StatusColumn, Qt::AscendingOrder},
    };
    // Precondition: order is one of the four values listed, since Shown is indexed by its integer
    // value.
    const auto& [column, way] = Shown[static_cast<int>(order)];
    header.setSortIndicator(column, way);
    // The indicator takes room beside the caption: the fixed columns widen
    // so that neither is cut.
    for (const int column : {cNodeListModel::ChannelColumn, cNodeListModel::StatusColumn})
        header.resizeSection(column,
                             std::max(header.sectionSize(column), header.sectionSizeHint(column)));
}

// The selection is remembered by node id, not row number, because the reread may add, drop or
// reorder rows; the scroll offset is restored by value. Example: node 42 selected at row 7, then
// found at row 3 after the reread, ends up selected at row 3. If node 42 is gone, this method
// selects nothing.
void TmodNodes::KeepingPlace(const std::function<void()>& reread) {
    const int row = SelectedRow();
    const QVariant selected =
        row >= 0 ? FModel->index(row, 0).data(cNodeListModel::NodeIdRole) : QVariant();
    const int scrolled = FList->verticalScrollBar()->value();
    reread();
    // The scroll range follows the new rows only once they are laid out.
    FList->doItemsLayout();
    FList->verticalScrollBar()->setValue(scrolled);
    if (!selected.isValid())
        return;
    // Searches column 0 from the first row for at most one exact match of the remembered id.
    const QModelIndexList found = FModel->match(FModel->index(0, 0), cNodeListModel::NodeIdRole,
                                                selected, 1, Qt::MatchExactly);
    if (!found.isEmpty())
        FList->selectionModel()->setCurrentIndex(
            found.first(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TmodNodes::FocusList() {
    FList->setFocus(Qt::OtherFocusReason);
}

void TmodNodes::SetTitle(const QString& title) {
    FTitle->setText(title);
}

void TmodNodes::SetToolbarLayout(ToolbarLayout layout) {
    FLayout = layout;
    // A widget takes a new layout only when it has none, so the old one is deleted first. The
    // child widgets stay children of FToolbar, so the new layout can add them again.
    delete FToolbar->layout();
    // A row wider than the dock panel continues on the next one.
    auto* rows = new cFlowLayout(FToolbar);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->AddWidget(FTitle);
    if (layout == ToolbarLayout::TitleAlone)
        rows->AddRowBreak();
    rows->AddWidget(FFilter, FilterWidth);
    for (QToolButton* button : FHostButtons)
        rows->AddWidget(button);
    if (layout != ToolbarLayout::OneRow)
        rows->AddRowBreak();
    rows->AddWidget(FChannelChooser, ChooserWidth);
    rows->AddWidget(FCategoryChooser, ChooserWidth);
}

void TmodNodes::SetChoosersVisible(bool visible) {
    FChannelChooser->setVisible(visible);
    FCategoryChooser->setVisible(visible);
    // Only the button is hidden; its action keeps its enabled state and its handlers.
    FHostButtons[int(HostAction::ChannelNodeByChannelId)]->setVisible(visible);
}

// Each call enables the action and adds one more connection, so binding the same action twice runs
// both handlers on every trigger. The handler is copied into the lambda, so the caller's function
// object need not outlive the call.
void TmodNodes::BindAction(HostAction action, const std::function<void()>& handler) {
    QAction& bound = Action(action);
    bound.setEnabled(true);
    connect(&bound, &QAction::triggered, this,
            [handler] { RunGuarded("a node list action", handler); });
}

QAction& TmodNodes::Action(HostAction action) {
    return *FHostActions[int(action)];
}

QString TmodNodes::FilterText() const {
    return FFilter->text();
}

int TmodNodes::SelectedRow() const {
    return SelectedReportRow(*FList);
}

void TmodNodes::RunZone(const QModelIndex& index, NodeStatusZone zone) {
    // The clicked row becomes current and the only selection first, because every item action
    // reads SelectedRow. The None zone does nothing beyond that selection.
    FList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    RunGuarded("a status icon", [&] {
        switch (zone) {
        case NodeStatusZone::Read:
            ReadNode();
            break;
        case NodeStatusZone::Enclosure:
            OpenEnclosure();
            break;
        case NodeStatusZone::Download:
            DownloadPage();
            break;
        case NodeStatusZone::None:
            break;
        }
    });
}

// A pointer to a model member taking a row; with no selected row nothing is called.
void TmodNodes::ChangeSelectedRow(void (cNodeListModel::*change)(int row)) {
    const int row = SelectedRow();
    if (row >= 0)
        (FModel->*change)(row);
}

void TmodNodes::ReadNode() {
    ChangeSelectedRow(&cNodeListModel::MarkRead);
}

void TmodNodes::BrowseNode() {
    const int row = SelectedRow();
    // HasResult guards against a list that has no query result yet.
    if (!FModel->HasResult() || row < 0)
        return;
    // The row is marked read and the preview shown even when the link is then refused; only
    // navigation depends on the link.
    FModel->MarkRead(row);
    const QModelIndex index = FModel->index(row, 0);
    cNodePreview preview;
    preview.ChannelIcon = index.data(cNodeListModel::ChannelIconRole).value<QPixmap>();
    preview.ChannelTitle = index.data(cNodeListModel::ChannelTitleRole).toString();
    preview.NodeTitle = index.data(cNodeListModel::TitleRole).toString();
    preview.Description = index.data(cNodeListModel::DescriptionRole).toString();
    preview.Link = index.data(cNodeListModel::LinkRole).toString();
    FPreview.ShowNodePreview(preview);
    // Only web addresses are followed: a feed's file:, javascript: or
    // data: link would read local files or run script. Encoded first, as
    // the browser would load it, so that a blank in a path is no refusal.
    const QUrl link(preview.Link);
    if (IsWebAddress(link.toString(QUrl::FullyEncoded)))
        FPreview.Navigate(link);
}

void TmodNodes::OpenEnclosure() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A downloaded enclosure opens by its extension, in the preview or in the desktop application.
    // An empty file name, meaning no enclosure record, does nothing. An offered or failed one is
    // requested. Any other status does nothing.
    switch (FModel->index(row, 0).data(cNodeListModel::EnclosureStatusRole).toInt()) {
    case dsDownloaded: {
        const QString file = FModel->ReadyEnclosureFile(row);
        if (file.isEmpty())
            break;
        if (ViewerForEnclosure(file) == EnclosureViewer::EmbeddedBrowser)
            FPreview.Navigate(QUrl::fromLocalFile(file));
        else
            OpenWithDesktopApplication(file);
        break;
    }
    case dsOffered:
    case dsFailed:
        FModel->RequestEnclosure(row);
        break;
    default:
        break;
    }
}

void TmodNodes::MarkUnread() {
    ChangeSelectedRow(&cNodeListModel::MarkUnread);
}

void TmodNodes::OpenInSystemBrowser() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QUrl link(FModel->index(row, 0).data(cNodeListModel::LinkRole).toString());
    if (IsWebAddress(link.toString(QUrl::FullyEncoded)))
        ::OpenInSystemBrowser(link);
}

void TmodNodes::CopyLink() {
    const int row = SelectedRow();
    if (row >= 0)
        QGuiApplication::clipboard()->setText(
            FModel->index(row, 0).data(cNodeListModel::LinkRole).toString());
}

void TmodNodes::DownloadPage() {
    ChangeSelectedRow(&cNodeListModel::RequestPage);
}
