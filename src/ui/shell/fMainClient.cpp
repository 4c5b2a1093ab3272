#include "ui/shell/fMainClient.h"

#include "engine/uRefreshNow.h"
#include "engine/uThUpdateScheduler.h"
#include "engine/uThreadPool.h"
#include "ingest/uFeedDiscovery.h"
#include "storage/uPreferences.h"
#include "ui/channels/fChannelDetail.h"
#include "ui/chrome/uCountedText.h"
#include "ui/chrome/uElidedLabel.h"
#include "ui/chrome/uWindowChrome.h"
#include "ui/common/dVelmora.h"
#include "ui/common/fLoadProgress.h"
#include "ui/common/uAddFeed.h"
#include "ui/common/uListErrors.h"
#include "ui/export/fExportHTML.h"
#include "ui/queries/fQueryWindow.h"
#include "ui/shell/uEngineStatus.h"
#include "ui/shell/uSubscriptionFiles.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QSize LogoBox(249, 74);

// The query actions: menu order, toolbar order, and what each docks.
struct cQueryAction {
    const char* Name;
    const char* Caption;
    const char* Hint;
    IconSlot Slot;
    const char* MenuCaption;
    const char* ToolbarCaption;
    QueryWindowKind Kind;
};

constexpr cQueryAction QueryActions[] = {
    {"acRecentNodes", "Recent nodes", "Show nodes of the day", IconSlot::RecentNodes,
     "&Recent nodes", "&Recent nodes", QueryWindowKind::RecentNodes},
    {"acNodesByChannel", "By channel", "Show nodes by channel", IconSlot::ByChannel, "&By channel",
     "B&y channel", QueryWindowKind::NodesByChannel},
    {"acNodesByCategory", "By Category", "Show nodes by categories", IconSlot::ByCategory,
     "B&y Category", "&By Category", QueryWindowKind::NodesByCategory},
    {"acEnclosureNode", "with Media", "Show nodes with media attached", IconSlot::EnclosureReady,
     "&with Media", "&with Media", QueryWindowKind::EnclosureNodes},
    {"acDownloaded", "Downloaded", "Show all nodes marked for download", IconSlot::PageDownloaded,
     "&Downloaded", "&Downloaded", QueryWindowKind::DownloadedNodes},
    {"acQueryNodes", "All nodes", "Show all nodes", IconSlot::AllNodes, "&All nodes", "&All nodes",
     QueryWindowKind::AllNodes},
};
// Positions in QueryActions, in the toolbar's order.
constexpr int ToolbarOrder[] = {0, 2, 1, 3, 4, 5};

// Pages from feeds come from strangers: a local page may not read other
// local files or reach the network, nothing runs as a plugin, and a
// download a page starts is saved only where the user says.
void SecureForFeedContent(QWebEngineView& view) {
    QWebEngineSettings& settings = *view.settings();
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    QObject::connect(
        view.page()->profile(), &QWebEngineProfile::downloadRequested, &view,
        [&view](QWebEngineDownloadRequest* download) {
            // The profile is shared: another view's download is that view's
            // to place.
            if (download->page() != view.page())
                return;
            const QString path = QFileDialog::getSaveFileName(
                &view, QStringLiteral("Save the download"),
                QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
            if (path.isEmpty()) {
                download->cancel();
                return;
            }
            download->setDownloadDirectory(QFileInfo(path).absolutePath());
            download->setDownloadFileName(QFileInfo(path).fileName());
            download->accept();
        });
}

QPixmap ProductLogo() {
    QPixmap logo(LogoBox);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QRect(4, 5, 64, 64),
                       QIcon(QStringLiteral(":/velmora/velmora.svg")).pixmap(64));
    QFont font = painter.font();
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x1e, 0x4f, 0x8c));
    painter.drawText(QRect(76, 0, LogoBox.width() - 76, LogoBox.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Velmora"));
    return logo;
}

} // namespace

TfrmMainClient::TfrmMainClient(TdmVelmora& data, TfrmLoadProgress& loadProgress)
    : FData(data), FLoadProgress(loadProgress) {
    setObjectName(QStringLiteral("frmMainClient"));
    setWindowTitle(QStringLiteral("Velmora"));
    ResizeWithinScreen(*this, QSize(1006, 721));
    ApplyMainWindowChrome(*this);
    CreateActions();
    CreateMenus();

    auto* back = new QWidget(this);
    auto* backLayout = new QVBoxLayout(back);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->setSpacing(0);

    auto* splitter = FSplitter = new QSplitter(Qt::Horizontal, back);
    splitter->setObjectName(QStringLiteral("splPan"));
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    // The new-items bar above the docked list, outside the panel whose
    // children are the docked windows.
    auto* dockColumn = new QWidget(splitter);
    auto* columnLayout = new QVBoxLayout(dockColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    FNewItemsBar = new QPushButton(dockColumn);
    FNewItemsBar->setObjectName(QStringLiteral("btNewItems"));
    FNewItemsBar->setToolTip(QStringLiteral("Read the list again (Ctrl+R)"));
    FNewItemsBar->hide();
    connect(FNewItemsBar, &QPushButton::clicked, this, &TfrmMainClient::ShowNewItems);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this,
            &TfrmMainClient::ShowNewItems);
    columnLayout->addWidget(FNewItemsBar);
    FDockQuery = new QWidget(dockColumn);
    FDockQuery->setObjectName(QStringLiteral("panDockQuery"));
    columnLayout->addWidget(FDockQuery, 1);
    // A narrow window takes its width from the browser first, and the
    // lists keep enough of theirs to read a title.
    FDockQuery->setMinimumWidth(200);
    auto* dockLayout = new QVBoxLayout(FDockQuery);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(CreatePreviewStrip());
    rightLayout->addWidget(CreateBrowserArea(), 1);
    splitter->addWidget(dockColumn);
    splitter->addWidget(right);
    // The lists keep their share of the width as the window grows.
    splitter->setStretchFactor(0, 24);
    splitter->setStretchFactor(1, 76);
    splitter->setSizes({240, 761});
    // As the user left them; a saved state that does not read is ignored.
    splitter->restoreState(cPreferences::MainWindowSplitter());
    restoreGeometry(cPreferences::MainWindowGeometry());
    backLayout->addWidget(splitter, 1);

    FEngineStatus = new TEngineStatus(FData.Database(), GetThreadPool(), back);
    connect(FEngineStatus, &TEngineStatus::updatePassEnded, this, &TfrmMainClient::PassEnded);
    backLayout->addWidget(FEngineStatus);
    auto* glass = new QWidget(back);
    glass->setObjectName(QStringLiteral("panGlassBottom"));
    glass->setFixedHeight(10);
    glass->setAutoFillBackground(true);
    QPalette black = glass->palette();
    black.setColor(QPalette::Window, Qt::black);
    glass->setPalette(black);
    backLayout->addWidget(glass);
    setCentralWidget(back);

    // A channel picture stored by the engine shows at once.
    // The notice runs on the GUI thread and the destructor withdraws it.
    FData.ChannelIcons().WhenIconsChange([this] { RepaintChannelIcons(); });
    // The engine starts last, once everything it may call back into exists.
    FScheduler = std::make_unique<cThUpdateScheduler>(GetThreadPool());
    connect(&FData, &TdmVelmora::ChannelsMayBeDue, this, [this] {
        if (FScheduler)
            FScheduler->RunPassNow();
    });
}

TfrmMainClient::~TfrmMainClient() {
    FData.ChannelIcons().WhenIconsChange({});
    StopEngine();
}

void TfrmMainClient::StopEngine() {
    FScheduler.reset();
}

QAction* TfrmMainClient::NewAction(const QString& name, const QString& caption, const QString& hint,
                                   IconSlot slot) {
    auto* action = new QAction(FData.ButtonImages().Icon(slot), caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

void TfrmMainClient::CreateActions() {
    FActions.Quit = NewAction(QStringLiteral("FileExit1"), QStringLiteral("&Quit"),
                              QStringLiteral("Quit Velmora"), IconSlot::Quit);
    FActions.Quit->setShortcut(QKeySequence::Quit);
    connect(FActions.Quit, &QAction::triggered, this, &QWidget::close);
    FActions.ImportSubscriptions = NewAction(
        QStringLiteral("acImportSubscriptions"), QStringLiteral("&Import subscriptions..."),
        QStringLiteral("Subscribe to the feeds of an OPML file"), IconSlot::ImportSubscriptions);
    connect(FActions.ImportSubscriptions, &QAction::triggered, this,
            [this] { AskAndImportSubscriptions(*this, FData); });
    FActions.ExportSubscriptions = NewAction(
        QStringLiteral("acExportSubscriptions"), QStringLiteral("&Export subscriptions..."),
        QStringLiteral("Write every subscription to an OPML file"), IconSlot::ExportSubscriptions);
    connect(FActions.ExportSubscriptions, &QAction::triggered, this,
            [this] { AskAndExportSubscriptions(*this, FData); });

    static_assert(std::size(QueryActions) == std::tuple_size_v<decltype(FActions.Queries)>);
    for (size_t position = 0; position < std::size(QueryActions); ++position) {
        const cQueryAction& query = QueryActions[position];
        QAction* action =
            NewAction(QString::fromLatin1(query.Name), QString::fromLatin1(query.Caption),
                      QString::fromLatin1(query.Hint), query.Slot);
        const QueryWindowKind kind = query.Kind;
        connect(action, &QAction::triggered, this, [this, kind] { DockQuery(kind); });
        FActions.Queries[position] = action;
    }

    FActions.InsertFeed =
        NewAction(QStringLiteral("acInsertANewFeed"), QStringLiteral("Insert a new feed"),
                  QStringLiteral("Insert a new feed"), IconSlot::InsertFeed);
    FActions.InsertFeed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(FActions.InsertFeed, &QAction::triggered, this, &TfrmMainClient::InsertNewFeed);
    FActions.RefreshAll =
        NewAction(QStringLiteral("acRefreshAll"), QStringLiteral("Refresh all channels"),
                  QStringLiteral("Fetch every feed now"), IconSlot::RefreshAll);
    FActions.RefreshAll->setShortcut(QKeySequence::Refresh);
    // A held key would queue every feed again and again.
    FActions.RefreshAll->setAutoRepeat(false);
    connect(FActions.RefreshAll, &QAction::triggered, this, &TfrmMainClient::RefreshAllChannels);
    FActions.ChannelDetails =
        NewAction(QStringLiteral("acChannelDetail"), QStringLiteral("Channels Details"),
                  QStringLiteral("Display all channels in a form"), IconSlot::ChannelsDetails);
    connect(FActions.ChannelDetails, &QAction::triggered, this, &TfrmMainClient::OpenChannelDetail);

    FActions.GoBack = NewAction(QStringLiteral("acGoBack"), QStringLiteral("Go back"),
                                QStringLiteral("Go back"), IconSlot::GoBack);
    FActions.GoBack->setShortcut(QKeySequence::Back);
    connect(FActions.GoBack, &QAction::triggered, this, [this] {
        if (FWeb && FWeb->history()->canGoBack())
            FWeb->back();
    });
    FActions.Browse = NewAction(QStringLiteral("acBrowserURL"), QStringLiteral("Browse"),
                                QStringLiteral("Browse with URL"), IconSlot::Browse);
    connect(FActions.Browse, &QAction::triggered, this, &TfrmMainClient::BrowseTypedAddress);

    FActions.ExportHTML = NewAction(
        QStringLiteral("acExportHTML"), QStringLiteral("Export as HTML"),
        QStringLiteral("Export all downloaded pages to a directory"), IconSlot::ExportHTML);
    connect(FActions.ExportHTML, &QAction::triggered, this, &TfrmMainClient::ExportPages);
    // The help entry's hint is French on purpose: it is the text the
    // program has always shown there, and help itself stays disabled.
    FActions.Help = NewAction(QStringLiteral("HelpContents1"), QStringLiteral("&Help"),
                              QStringLiteral("Rubriques d'aide"), IconSlot::AllNodes);
    FActions.Help->setEnabled(false);
}

void TfrmMainClient::CreateMenus() {
    // A menu entry shares its action with the toolbar but has a caption of
    // its own: a second action carrying the entry's caption forwards to it.
    // The entry shows the target's shortcut, which the target itself
    // answers wherever the window has the focus: two actions with one
    // shortcut would make Qt refuse both as ambiguous.
    auto entry = [this](QMenu* menu, QAction* target, const QString& caption) {
        QAction* shown = menu->addAction(target->icon(), caption, target, &QAction::trigger);
        shown->setToolTip(target->toolTip());
        shown->setStatusTip(target->statusTip());
        if (!target->shortcut().isEmpty()) {
            addAction(target);
            shown->setShortcut(target->shortcut());
            shown->setShortcutContext(Qt::WidgetShortcut);
        }
        shown->setEnabled(target->isEnabled());
        connect(target, &QAction::changed, shown,
                [shown, target] { shown->setEnabled(target->isEnabled()); });
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("acbMain"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(FActions.ImportSubscriptions);
    file->addAction(FActions.ExportSubscriptions);
    file->addSeparator();
    file->addAction(FActions.Quit);
    QMenu* query = bar->addMenu(QStringLiteral("&Query"));
    for (size_t position = 0; position < std::size(QueryActions); ++position)
        entry(query, FActions.Queries[position],
              QString::fromLatin1(QueryActions[position].MenuCaption));
    QMenu* channel = bar->addMenu(QStringLiteral("&Channel"));
    entry(channel, FActions.InsertFeed, QStringLiteral("&Insert a new feed"));
    entry(channel, FActions.RefreshAll, QStringLiteral("&Refresh all channels"));
    entry(channel, FActions.ChannelDetails, QStringLiteral("&Channels Details"));
    QMenu* internet = bar->addMenu(QStringLiteral("&Internet"));
    entry(internet, FActions.GoBack, QStringLiteral("&Go back"));
    entry(internet, FActions.Browse, QStringLiteral("&Browse"));
    QMenu* exportMenu = bar->addMenu(QStringLiteral("&Export"));
    entry(exportMenu, FActions.ExportHTML, QStringLiteral("&Export as HTML"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(FActions.Help);
    help->setEnabled(false);

    QToolBar* toolbar = addToolBar(QStringLiteral("Query"));
    toolbar->setObjectName(QStringLiteral("atbQuery"));
    toolbar->setFixedHeight(28);
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    for (int position : ToolbarOrder) {
        const cQueryAction& item = QueryActions[position];
        QAction* target = FActions.Queries[static_cast<size_t>(position)];
        const QString caption = QString::fromLatin1(item.ToolbarCaption);
        QAction* shown = toolbar->addAction(target->icon(), caption, target, &QAction::trigger);
        shown->setToolTip(target->toolTip());
        // A tool button draws no access key: the caption's is a shortcut.
        shown->setShortcut(QKeySequence::mnemonic(caption));
    }
}

QWidget* TfrmMainClient::CreatePreviewStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("panClientTop"));
    strip->setFixedHeight(112);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);

    auto* channel = new QWidget(strip);
    channel->setObjectName(QStringLiteral("panChannel"));
    channel->setFixedWidth(263);
    auto* channelLayout = new QVBoxLayout(channel);
    channelLayout->setContentsMargins(7, 4, 7, 4);
    FChannelLogo = new QLabel(channel);
    FChannelLogo->setObjectName(QStringLiteral("imChannel"));
    FChannelLogo->setFixedSize(LogoBox);
    FChannelLogo->setAlignment(Qt::AlignCenter);
    FChannelLogo->setToolTip(QStringLiteral("Logo of current node's channel"));
    FChannelLogo->setPixmap(ProductLogo());
    FChannelTitle = new TElidedLabel(QString(), channel);
    FChannelTitle->setObjectName(QStringLiteral("stChannelTitle"));
    FChannelTitle->setAlignment(Qt::AlignCenter);
    FChannelTitle->SetHint(QStringLiteral("Title of current node's channel"));
    FChannelTitle->setFont(QFont(QStringLiteral("Arial Unicode MS"), 8));
    channelLayout->addWidget(FChannelLogo);
    channelLayout->addWidget(FChannelTitle);

    auto* node = new QWidget(strip);
    node->setObjectName(QStringLiteral("panNode"));
    auto* nodeLayout = new QVBoxLayout(node);
    nodeLayout->setContentsMargins(4, 4, 4, 4);
    FNodeTitle = new TElidedLabel(QStringLiteral("Velmora"), node);
    FNodeTitle->setObjectName(QStringLiteral("stNodeTitle"));
    FNodeTitle->setAlignment(Qt::AlignCenter);
    FNodeTitle->SetHint(QStringLiteral("Title of current node"));
    QFont titleFont = FNodeTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 2);
    FNodeTitle->setFont(titleFont);
    FNodeDescription = new QPlainTextEdit(node);
    FNodeDescription->setObjectName(QStringLiteral("memNodeDescription"));
    FNodeDescription->setFrameShape(QFrame::NoFrame);
    FNodeDescription->setReadOnly(true);
    FNodeDescription->setFixedHeight(73);
    FNodeDescription->setToolTip(QStringLiteral("Description of current node"));
    FNodeDescription->setPlainText(
        QStringLiteral("Select a node on the left side to be displayed here."));
    nodeLayout->addWidget(FNodeTitle);
    nodeLayout->addWidget(FNodeDescription);

    stripLayout->addWidget(channel);
    stripLayout->addWidget(node, 1);
    return strip;
}

QWidget* TfrmMainClient::CreateBrowserArea() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QToolBar(area);
    toolbar->setObjectName(QStringLiteral("atbBrowser"));
    toolbar->setFixedHeight(25);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->addAction(FActions.GoBack);
    toolbar->addAction(FActions.Browse);
    FUrl = new QComboBox(toolbar);
    FUrl->setObjectName(QStringLiteral("cbUrl"));
    FUrl->setEditable(true);
    FUrl->setInsertPolicy(QComboBox::NoInsert);
    // As wide as the toolbar allows, so that it never drops into the
    // toolbar's overflow menu when the dock panel is widened.
    FUrl->setMinimumWidth(160);
    FUrl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(FUrl->lineEdit(), &QLineEdit::returnPressed, this, &TfrmMainClient::BrowseTypedAddress);
    toolbar->addWidget(FUrl);
    FBrowserArea = new QWidget(area);
    FBrowserArea->setObjectName(QStringLiteral("panBrowser"));
    FBrowserArea->setAutoFillBackground(true);
    QPalette white = FBrowserArea->palette();
    white.setColor(QPalette::Window, Qt::white);
    FBrowserArea->setPalette(white);
    auto* browserLayout = new QVBoxLayout(FBrowserArea);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    // The web view draws through OpenGL, and the first such widget in a
    // shown window makes Qt destroy the window and create it anew (a flash,
    // and a move under some window managers). A hidden OpenGL widget makes
    // the window of that kind from the start, while the view itself, which
    // costs half the start-up time, still starts only when first needed.
    // Only where OpenGL works: elsewhere such a window could not draw.
    if (QOpenGLContext probe; probe.create()) {
        auto* openGlFromTheStart = new QOpenGLWidget(FBrowserArea);
        openGlFromTheStart->setObjectName(QStringLiteral("glFromTheStart"));
        openGlFromTheStart->hide();
    }
    layout->addWidget(toolbar);
    layout->addWidget(FBrowserArea, 1);
    return area;
}

QWebEngineView& TfrmMainClient::Browser() {
    if (!FWeb) {
        FWeb = new QWebEngineView(FBrowserArea);
        FWeb->setObjectName(QStringLiteral("web"));
        SecureForFeedContent(*FWeb);
        FBrowserArea->layout()->addWidget(FWeb);
        // The box names the page shown (after Go back, a redirect, a
        // link followed), unless the user is typing another address.
        connect(FWeb, &QWebEngineView::urlChanged, this, [this](const QUrl& address) {
            if (!FUrl->hasFocus() || !FUrl->lineEdit()->isModified())
                FUrl->setEditText(address.toString());
        });
    }
    return *FWeb;
}

void TfrmMainClient::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The list docked when the window was last closed; the recent items
    // on a first start, or for a value the program does not know.
    const int docked = cPreferences::DockedList();
    for (size_t position = 0; position < std::size(QueryActions); ++position)
        if (int(QueryActions[position].Kind) == docked) {
            FActions.Queries[position]->trigger();
            return;
        }
    FActions.Queries[0]->trigger();
}

void TfrmMainClient::closeEvent(QCloseEvent* event) {
    cPreferences::SetMainWindowLayout(saveGeometry(), FSplitter->saveState(), int(FDocked));
    QMainWindow::closeEvent(event);
}

void TfrmMainClient::DockQuery(QueryWindowKind kind) {
    FLoadProgress.ShowProgress();
    for (QWidget* docked : FDockQuery->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        docked->hide();
        docked->deleteLater();
    }
    FDocked = kind;
    // A fresh list shows everything stored.
    FNewItemsWaiting = 0;
    FNewItemsBar->hide();
    QWidget* window = CreateQueryWindow(kind, FData, *this, FDockQuery);
    FDockQuery->layout()->addWidget(window);
    window->show();
    FLoadProgress.HideProgress();
}

void TfrmMainClient::InsertNewFeed() {
    if (AskAndAddFeed(*this, FData))
        FRereadAfterPass = true;
}

void TfrmMainClient::ShowNewItems() {
    FNewItemsWaiting = 0;
    FNewItemsBar->hide();
    for (auto* docked : FDockQuery->findChildren<TfrmQuery*>(Qt::FindDirectChildrenOnly))
        if (docked->isVisible())
            docked->RereadKeepingPlace();
}

void TfrmMainClient::PassEnded(qint64 newItems) {
    if (FRereadAfterPass) {
        FRereadAfterPass = false;
        ShowNewItems();
        return;
    }
    if (newItems <= 0)
        return;
    FNewItemsWaiting += newItems;
    FNewItemsBar->setText(Counted(FNewItemsWaiting, "new item", "new items") +
                          QStringLiteral(": show"));
    FNewItemsBar->show();
}

void TfrmMainClient::RefreshAllChannels() {
    RunGuarded("refreshing every channel", [this] {
        QueueChannelUpdates(GetThreadPool(), ChannelsToRefresh(FData.Database(), true));
    });
}

void TfrmMainClient::OpenChannelDetail() {
    auto* window = new TfrmChannelDetail(FData, this);
    window->show();
}

void TfrmMainClient::ExportPages() {
    TfrmExportHTML window(FLoadProgress, this);
    window.exec();
}

void TfrmMainClient::BrowseTypedAddress() {
    const QString typed = FUrl->currentText();
    FUrl->lineEdit()->setModified(false);
    if (typed.isEmpty())
        return;
    // The box also holds links from feeds: one that would read a local
    // file (file:), run script in the page on show (javascript:) or make
    // one up (data:) is not loaded from it either.
    const QUrl address = QUrl::fromUserInput(typed);
    if (IsWebAddress(address.toString(QUrl::FullyEncoded)) ||
        address.scheme() == QLatin1String("about"))
        Browser().load(address);
}

void TfrmMainClient::ShowNodePreview(const cNodePreview& preview) {
    const QPixmap& icon = preview.ChannelIcon;
    // A small picture keeps its size; a larger one fills the box, stretched.
    if (icon.width() < LogoBox.width() && icon.height() < LogoBox.height())
        FChannelLogo->setPixmap(icon);
    else
        FChannelLogo->setPixmap(
            icon.scaled(LogoBox, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    FChannelTitle->SetFullText(preview.ChannelTitle);
    FNodeTitle->SetFullText(preview.NodeTitle);
    FUrl->insertItem(0, preview.Link);
    FUrl->setCurrentIndex(0);
    FNodeDescription->setPlainText(preview.Description);
}

void TfrmMainClient::Navigate(const QUrl& address) {
    Browser().load(address);
}

void TfrmMainClient::RepaintChannelIcons() {
    update();
    for (QAbstractItemView* list : FDockQuery->findChildren<QAbstractItemView*>())
        list->viewport()->update();
}
