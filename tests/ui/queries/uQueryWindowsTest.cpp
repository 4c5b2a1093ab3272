/*
 * Qt Test case that docks each kind of query window into a bare panel and drives it with real
 * mouse clicks, key presses and triggered actions, then checks list contents, sort indicators,
 * action states and widget geometry. One TdmVelmora data module lives for the whole run, while
 * init refills its database from the node list fixture before each test, so edits made by one test
 * do not reach the next. Dock must run before any helper that looks up children, because those
 * helpers search the window it stores by object name. cleanup destroys the panel, which also
 * destroys the window. The statistics list models and the title button are also exercised on their
 * own, without a window.
 */
#include "NodeListFixture.h"
#include "UiTestSupport.h"

#include "ui/chrome/uTitleButton.h"
#include "ui/common/dVelmora.h"
#include "ui/nodes/uNodeListModel.h"
#include "ui/queries/fQueryWindows.h"
#include "ui/queries/uStatListModels.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <memory>

// QtTest runs these private slots in declaration order; each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class QueryWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before everything; init and cleanup run around every test function
    // and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void statisticsModelsPassTheTester();
    void eachWindowHasItsNameTitleAndHandledActions_data();
    void eachWindowHasItsNameTitleAndHandledActions();
    void recentNodesRequeryOnChooserAndFilterAndReleaseOnHide();
    void goToChannelRestrictsToTheItemsChannelAndBack();
    void nodeColumnClicksAlternateDateAndChannelOrderAndTheHeaderShowsIt();
    void enclosureWindowStartsWithReadyEnclosuresOnly();
    void byChannelListsChannelsThenTheNodesOfTheClickedOne();
    void byCategoryNodeHeaderClicksSortTheCategoryList();
    void everyListIsAReadOnlyWholeRowReport_data();
    void everyListIsAReadOnlyWholeRowReport();
    void everyCountShowsInANarrowDock_data();
    void everyCountShowsInANarrowDock();
    void screenshotsOfDockedWindows();
    void toolbarControlsWrapInsideTheDockInTheirOrder_data();
    void toolbarControlsWrapInsideTheDockInTheirOrder();
    void toolbarTitleIsCutAtItsEndOnlyWhenTooNarrow_data();
    void toolbarTitleIsCutAtItsEndOnlyWhenTooNarrow();
    void screenshotsAtDockWidths();

private:
    // The kind's window docked in a panel of the given size, shown.
    QWidget* Dock(QueryWindowKind kind, QSize size = QSize(420, 640));
    // The current window must have a QTreeView child with this object name, because the findChild
    // result is dereferenced directly.
    QTreeView& List(const char* name) { return *FWindow->findChild<QTreeView*>(name); }
    // Node IDs of the lvNodes rows in model order, as NodeIds reads them from the view's model.
    QList<qint64> Nodes() { return NodeIds(*List("lvNodes").model()); }
    // Display texts of one column of the named list, from the top row to the bottom one.
    QStringList Column(const char* list, int column);
    // Clicks through the real header viewport, so the view's own sort handling runs rather than a
    // direct model call.
    void ClickHeader(const char* list, int column);
    // Clicks the centre of a cell; column 1 is used unless another is given.
    void ClickRow(const char* list, int row, int column = 1);
    // Same precondition as List: an action with this object name must exist under the current
    // window.
    QAction& Action(const char* name) { return *FWindow->findChild<QAction*>(name); }
    // Where the widget lies in the query window.
    QRect Placed(const QWidget& widget) {
        // Mapping the top-left corner to FWindow puts controls from different toolbars in one
        // coordinate space, so their rectangles can be compared directly.
        return QRect(widget.mapTo(FWindow, QPoint(0, 0)), widget.size());
    }
    // Reads one integer straight from the database, so a test can check what an action stored
    // rather than what a list shows.
    int Stored(const char* query) { return FData->Database().QueryInt(QString::fromUtf8(query)); }

    // Created once in initTestCase; only the database content is refilled per test.
    std::unique_ptr<TdmVelmora> FData;
    // Passed to every window that Dock creates.
    cPreviewRecorder FPreview;
    // Owns the panel and, through Qt parenting, the window placed in it.
    std::unique_ptr<QWidget> FDock;
    // Non-owning pointer to the window inside FDock; cleared in cleanup after the panel is
    // destroyed.
    QWidget* FWindow = nullptr;
};

void QueryWindowsTest::initTestCase() {
    FData = std::make_unique<TdmVelmora>();
}

void QueryWindowsTest::init() {
    // Refilling here rather than in initTestCase resets read flags, renames and counter updates
    // made by earlier tests.
    FillNodeListFixture(FData->Database());
}

void QueryWindowsTest::cleanup() {
    // Destroying the panel deletes its child window, so FWindow is cleared to avoid keeping a
    // dangling pointer.
    FDock.reset();
    FWindow = nullptr;
}

QWidget* QueryWindowsTest::Dock(QueryWindowKind kind, QSize size) {
    // Each call replaces FDock, which destroys any earlier panel and its window; the screenshot
    // tests rely on this when they dock several windows in turn.
    FDock = std::make_unique<QWidget>();
    FDock->setObjectName(QStringLiteral("panDockQuery"));
    auto* layout = new QHBoxLayout(FDock.get());
    // Zero margins let the window fill the panel exactly; the toolbar test checks that the window
    // width equals the requested dock width.
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is created with the panel as parent, so the panel owns it.
    FWindow = CreateQueryWindow(kind, *FData, FPreview, FDock.get());
    layout->addWidget(FWindow);
    // Resized before showing so the first layout pass already uses the requested size; both
    // widgets are shown so isVisible checks and geometry reflect a real layout.
    FDock->resize(size);
    FDock->show();
    FWindow->show();
    return FWindow;
}

QStringList QueryWindowsTest::Column(const char* list, int column) {
    const QAbstractItemModel& model = *List(list).model();
    QStringList texts;
    // Reads display data through the view's model, so the order matches what the view lists.
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void QueryWindowsTest::ClickHeader(const char* list, int column) {
    QHeaderView& header = *List(list).header();
    // The x coordinate is the section's left edge in viewport coordinates plus half its width, for
    // example 100 + 80 / 2 = 140; the y coordinate is the middle of the header.
    QTest::mouseClick(
        header.viewport(), Qt::LeftButton, {},
        QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
               header.height() / 2));
}

void QueryWindowsTest::ClickRow(const char* list, int row, int column) {
    QTreeView& view = List(list);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(view.model()->index(row, column)).center());
}

// Runs the statistics models without any window; each QAbstractItemModelTester checks its model's
// consistency on every change and reports failures through QtTest.
void QueryWindowsTest::statisticsModelsPassTheTester() {
    cChannelListModel channels(*FData);
    QAbstractItemModelTester channelTester(&channels,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With order 2 set before the first query, the first row is Alpha News, whose total is 4.
    channels.SetOrder(2);
    QVERIFY(channels.Requery(QString()));
    QCOMPARE(channels.rowCount(), 3);
    QCOMPARE(channels.index(0, cChannelListModel::TitleColumn).data().toString(),
             QStringLiteral("Alpha News"));
    QCOMPARE(channels.index(0, cChannelListModel::TotalColumn).data().toInt(), 4);
    QCOMPARE(channels.index(1, 0).data(cChannelListModel::LanguageRole).toString(),
             QStringLiteral("HE"));
    QCOMPARE(channels.headerData(4, Qt::Horizontal).toString(), QStringLiteral("New"));
    // The filter text is mixed case, yet one of the three channels remains.
    channels.Requery(QStringLiteral("gAm"));
    QCOMPARE(channels.rowCount(), 1);
    // Release empties the model, which the tester also checks for consistency.
    channels.Release();
    QCOMPARE(channels.rowCount(), 0);

    cCategoryListModel categories(*FData);
    QAbstractItemModelTester categoryTester(&categories,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(categories.Requery(QString()));
    QCOMPARE(categories.index(0, 0).data().toString(), QStringLiteral("Tech"));
    // StatIdRole carries the row's stored ID; the second category row has ID 100.
    QCOMPARE(categories.index(1, 0).data(StatIdRole).toLongLong(), 100);
    QCOMPARE(categories.headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Category's Title"));
    categories.Release();
    QCOMPARE(categories.rowCount(), 0);
}

void QueryWindowsTest::eachWindowHasItsNameTitleAndHandledActions_data() {
    QTest::addColumn<QueryWindowKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // acEnclosureReadyOnly, acUnreadOnly, acChannelNodeByChannelId
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<bool>("choosersShown");
    QTest::newRow("recent") << QueryWindowKind::RecentNodes << "frmQueryRecentNodes"
                            << "Display recent nodes " << QList<bool>{true, false, true} << true;
    QTest::newRow("all") << QueryWindowKind::AllNodes << "frmQueryNodes"
                         << "All nodes" << QList<bool>{false, false, false} << true;
    QTest::newRow("downloaded") << QueryWindowKind::DownloadedNodes << "frmQueryDownloadedNodes"
                                << "Downloaded Nodes" << QList<bool>{true, false, false} << true;
    QTest::newRow("with media") << QueryWindowKind::EnclosureNodes << "frmQueryEnclosureNode"
                                << "Nodes with enclosure" << QList<bool>{true, false, false}
                                << true;
    QTest::newRow("by channel") << QueryWindowKind::NodesByChannel << "frmQueryNodesByChannel"
                                << "Nodes in selected channel" << QList<bool>{false, true, false}
                                << false;
    QTest::newRow("by category") << QueryWindowKind::NodesByCategory << "frmQueryNodesByCategory"
                                 << "Nodes in selected categories"
                                 << QList<bool>{false, false, false} << false;
}

void QueryWindowsTest::eachWindowHasItsNameTitleAndHandledActions() {
    QFETCH(QueryWindowKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QList<bool>, enabled);
    QFETCH(bool, choosersShown);
    Dock(kind);
    QCOMPARE(FWindow->objectName(), name);
    QCOMPARE(FWindow->findChild<QToolButton*>("tntTitle")->text(), title);
    const char* actions[] = {"acEnclosureReadyOnly", "acUnreadOnly", "acChannelNodeByChannelId"};
    // Each index pairs an action name with its expected enabled flag; the failure message names
    // the action that does not match.
    for (int index = 0; index < 3; ++index)
        QVERIFY2(Action(actions[index]).isEnabled() == enabled[index], actions[index]);
    // The channel and category choosers are visible in the four plain node lists and hidden in the
    // by-channel and by-category windows, which have their own lists.
    QCOMPARE(FWindow->findChild<QComboBox*>("cbChannel")->isVisible(), choosersShown);
    QCOMPARE(FWindow->findChild<QComboBox*>("cbCategory")->isVisible(), choosersShown);
}

void QueryWindowsTest::recentNodesRequeryOnChooserAndFilterAndReleaseOnHide() {
    Dock(QueryWindowKind::RecentNodes);
    // Five nodes are listed; node 16, which the all-nodes window shows, is left out here.
    QCOMPARE(Nodes(), (QList<qint64>{15, 11, 12, 13, 14}));
    auto& channels = *FWindow->findChild<QComboBox*>("cbChannel");
    auto& categories = *FWindow->findChild<QComboBox*>("cbCategory");
    // Index 0 is a blank entry of eight spaces that puts no channel restriction on the list.
    const QStringList channelChoices{QStringLiteral("        "), QStringLiteral("Alpha News"),
                                     QStringLiteral("Beta Daily")};
    QCOMPARE(channels.count(), 3);
    for (int index = 0; index < channels.count(); ++index)
        QCOMPARE(channels.itemText(index), channelChoices[index]);
    QCOMPARE(categories.itemText(1), QStringLiteral("Tech"));

    // Each chooser change requeries at once; the channel is reset to index 0 before a category is
    // picked, so the two restrictions are never combined here.
    channels.setCurrentIndex(2);
    QCOMPARE(Nodes(), (QList<qint64>{13, 14}));
    channels.setCurrentIndex(0);
    categories.setCurrentIndex(1);
    QCOMPARE(Nodes(), (QList<qint64>{12}));
    categories.setCurrentIndex(0);

    auto& filter = *FWindow->findChild<QLineEdit*>("edNodesFilter");
    // Every key press requeries without Enter: "e" keeps four of the five nodes and "ed" keeps
    // two.
    QTest::keyClick(&filter, Qt::Key_E);
    QCOMPARE(Nodes(), (QList<qint64>{15, 11, 12, 14}));
    QTest::keyClick(&filter, Qt::Key_D);
    QCOMPARE(Nodes(), (QList<qint64>{11, 14}));

    // An item marked read stays listed until the list is queried again.
    ClickRow("lvNodes", 0);
    Action("acReadNode").trigger();
    QCOMPARE(Nodes(), (QList<qint64>{11, 14}));
    // Clicking the title button requeries, and node 11, marked read from row 0, drops out, so this
    // list leaves read items out.
    QTest::mouseClick(FWindow->findChild<QToolButton*>("tntTitle"), Qt::LeftButton);
    QCOMPARE(Nodes(), (QList<qint64>{14}));

    // Hiding the window releases the node list's rows.
    FWindow->hide();
    QCOMPARE(List("lvNodes").model()->rowCount(), 0);
}

void QueryWindowsTest::goToChannelRestrictsToTheItemsChannelAndBack() {
    Dock(QueryWindowKind::RecentNodes);
    auto& channels = *FWindow->findChild<QComboBox*>("cbChannel");
    QAction& goToChannel = Action("acChannelNodeByChannelId");
    // With nothing selected the list is read again.
    FData->Database().Execute(QStringLiteral("update Node set Title = 'Renamed' where ID = 12"));
    goToChannel.trigger();
    QCOMPARE(channels.currentIndex(), 0);
    QVERIFY(Column("lvNodes", 1).contains(QStringLiteral("Renamed")));

    // RowOfNode finds node 12's current row, so the click does not depend on the list order.
    ClickRow("lvNodes", RowOfNode(*List("lvNodes").model(), 12));
    goToChannel.trigger();
    QCOMPARE(channels.currentText(), QStringLiteral("Alpha News"));
    QCOMPARE(Nodes(), (QList<qint64>{11, 12}));
    // A second trigger turns the restriction off, returning to index 0 and all five nodes.
    goToChannel.trigger();
    QCOMPARE(channels.currentIndex(), 0);
    QCOMPARE(Nodes().size(), 5);

    // Gamma Weekly has no new items, so it cannot be chosen.
    ClickRow("lvNodes", RowOfNode(*List("lvNodes").model(), 15));
    goToChannel.trigger();
    QCOMPARE(channels.currentIndex(), 0);
    QCOMPARE(Nodes().size(), 5);
}

void QueryWindowsTest::nodeColumnClicksAlternateDateAndChannelOrderAndTheHeaderShowsIt() {
    Dock(QueryWindowKind::AllNodes);
    // The default order sorts by date on column 0, newest first.
    const QList<qint64> byDate{15, 11, 12, 13, 14, 16};
    QCOMPARE(Nodes(), byDate);
    const QHeaderView& header = *List("lvNodes").header();
    QVERIFY(header.isSortIndicatorShown());
    QCOMPARE(header.sortIndicatorSection(), 0);
    QCOMPARE(header.sortIndicatorOrder(), Qt::DescendingOrder);
    // Each step clicks one header and checks the order and the indicator: the date column sorts
    // descending and the others ascending.
    const struct {
        int Column;
        QList<qint64> Expected;
    } steps[] = {
        {1, {14, 11, 16, 12, 15, 13}}, // title
        {0, byDate},                   // back to date after a title sort
        {2, {}},                       // read state: the read item first
        {0, byDate},
    };
    for (const auto& step : steps) {
        ClickHeader("lvNodes", step.Column);
        if (step.Expected.isEmpty())
            QCOMPARE(Nodes().first(), 16);
        else
            QCOMPARE(Nodes(), step.Expected);
        QCOMPARE(header.sortIndicatorSection(), step.Column);
        QCOMPARE(header.sortIndicatorOrder(),
                 step.Column == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // Clicking column 0 while it already sorts by date switches it to channel order, ascending, so
    // column 0 shows channel names grouped; a further click goes back to date order.
    ClickHeader("lvNodes", 0);
    QCOMPARE(Column("lvNodes", 0), (QStringList{"Alpha News", "Alpha News", "Alpha News",
                                                "Beta Daily", "Beta Daily", "Gamma Weekly"}));
    QCOMPARE(header.sortIndicatorSection(), 0);
    QCOMPARE(header.sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader("lvNodes", 0);
    QCOMPARE(Nodes(), byDate);
}

void QueryWindowsTest::enclosureWindowStartsWithReadyEnclosuresOnly() {
    Dock(QueryWindowKind::EnclosureNodes);
    // The window opens with ready-only checked, listing one node; triggering unchecks it and four
    // nodes appear.
    QVERIFY(Action("acEnclosureReadyOnly").isChecked());
    QCOMPARE(Nodes(), (QList<qint64>{12}));
    Action("acEnclosureReadyOnly").trigger();
    QCOMPARE(Nodes(), (QList<qint64>{15, 11, 12, 13}));
}

void QueryWindowsTest::byChannelListsChannelsThenTheNodesOfTheClickedOne() {
    Dock(QueryWindowKind::NodesByChannel);
    QCOMPARE(Column("lvChannel", 1),
             (QStringList{"Beta Daily", "Gamma Weekly", "Alpha News"})); // last update first
    // No nodes are listed until a channel row is clicked, and acSelectChannel with no channel
    // selected leaves the node list empty.
    QCOMPARE(List("lvNodes").model()->rowCount(), 0);
    Action("acSelectChannel").trigger();
    QCOMPARE(List("lvNodes").model()->rowCount(), 0);

    // Row 2 holds the channel updated least recently, and its nodes are 11, 12 and 16.
    ClickRow("lvChannel", 2);
    QCOMPARE(Nodes(), (QList<qint64>{11, 12, 16}));
    // Unread-only drops node 16; typing "q" in the filter then keeps node 12.
    Action("acUnreadOnly").trigger();
    QCOMPARE(Nodes(), (QList<qint64>{11, 12}));
    QTest::keyClick(FWindow->findChild<QLineEdit*>("edNodesFilter"), Qt::Key_Q);
    QCOMPARE(Nodes(), (QList<qint64>{12}));

    Action("acMarkChannelAsRead").trigger();
    // The count is read from the stored read flags, not from the lists.
    QCOMPARE(Stored("select count(*) from Node where ParentChannelId = 1 and HasBeenRead = 0"), 0);
    QCOMPARE(Column("lvChannel", 3).last(), QStringLiteral("3")); // counters wait for their job

    // This header click puts the channels in alphabetical title order; typing "ta" then keeps only
    // Beta Daily.
    ClickHeader("lvChannel", 2);
    QCOMPARE(Column("lvChannel", 1), (QStringList{"Alpha News", "Beta Daily", "Gamma Weekly"}));
    QTest::keyClicks(FWindow->findChild<QLineEdit*>("edChannelFilter"), QStringLiteral("ta"));
    QCOMPARE(Column("lvChannel", 1), (QStringList{"Beta Daily"}));

    // Hiding releases the node list, but the channel list keeps its one filtered row, unlike the
    // by-category window, which releases both lists.
    FWindow->hide();
    QCOMPARE(List("lvNodes").model()->rowCount(), 0);
    QCOMPARE(List("lvChannel").model()->rowCount(), 1);
}

void QueryWindowsTest::byCategoryNodeHeaderClicksSortTheCategoryList() {
    Dock(QueryWindowKind::NodesByCategory);
    QCOMPARE(Column("lvCategory", 0), (QStringList{"Tech", "World"}));
    // Clicks column 0 of the World row; its nodes are 13 and 14.
    ClickRow("lvCategory", 1, 0);
    QCOMPARE(Nodes(), (QList<qint64>{13, 14}));

    // The node list's "Title" header sorts the categories by total.
    ClickHeader("lvNodes", 1);
    QCOMPARE(Column("lvCategory", 0), (QStringList{"World", "Tech"}));
    // The header click reorders the category list without changing the two listed nodes.
    QCOMPARE(List("lvNodes").model()->rowCount(), 2);
    // The category list's own header restores the title order.
    ClickHeader("lvCategory", 0);
    QCOMPARE(Column("lvCategory", 0), (QStringList{"Tech", "World"}));

    ClickRow("lvCategory", 1, 0);
    QTest::keyClick(FWindow->findChild<QLineEdit*>("edNodesFilter"), Qt::Key_F);
    QCOMPARE(Nodes(), (QList<qint64>{14}));
    // Marking all nodes read for the category writes to the database but does not requery the node
    // list, so node 14 stays listed.
    Action("acMarkAllNodesAsReadForCategory").trigger();
    QCOMPARE(Stored("select count(*) from Node where ParentChannelId = 2 and HasBeenRead = 0"), 0);
    QCOMPARE(Nodes(), (QList<qint64>{14}));

    FWindow->hide();
    QCOMPARE(List("lvCategory").model()->rowCount(), 0);
    QCOMPARE(List("lvNodes").model()->rowCount(), 0);
}

void QueryWindowsTest::everyListIsAReadOnlyWholeRowReport_data() {
    QTest::addColumn<QueryWindowKind>("kind");
    QTest::addColumn<QString>("list");
    // Owner-drawn rows: 64 pixels and the grid line, on the window's background.
    QTest::addColumn<bool>("ownerDrawn");
    QTest::newRow("nodes") << QueryWindowKind::RecentNodes << "lvNodes" << true;
    QTest::newRow("channels") << QueryWindowKind::NodesByChannel << "lvChannel" << true;
    QTest::newRow("categories") << QueryWindowKind::NodesByCategory << "lvCategory" << false;
}

void QueryWindowsTest::everyListIsAReadOnlyWholeRowReport() {
    QFETCH(QueryWindowKind, kind);
    QFETCH(QString, list);
    QFETCH(bool, ownerDrawn);
    Dock(kind);
    // Converts the data row's QString into the const char* that List takes.
    QTreeView& view = List(list.toLatin1().constData());
    QVERIFY(!view.rootIsDecorated());
    QVERIFY(view.uniformRowHeights());
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(view.header()->sectionsClickable());
    // A transparent Base colour marks the owner-drawn lists; the category list keeps an opaque
    // one.
    QCOMPARE(view.palette().color(QPalette::Base).alpha() == 0, ownerDrawn);
    QVERIFY(view.model()->rowCount() > 0);
    if (ownerDrawn)
        QCOMPARE(view.visualRect(view.model()->index(0, 1)).height(), 65);
}

void QueryWindowsTest::everyCountShowsInANarrowDock_data() {
    QTest::addColumn<QueryWindowKind>("kind");
    QTest::addColumn<QString>("list");
    QTest::newRow("channels") << QueryWindowKind::NodesByChannel << "lvChannel";
    QTest::newRow("categories") << QueryWindowKind::NodesByCategory << "lvCategory";
}

void QueryWindowsTest::everyCountShowsInANarrowDock() {
    QFETCH(QueryWindowKind, kind);
    QFETCH(QString, list);
    // Counts wider than their column captions.
    for (const char* table : {"ChannelStat", "CategoryStat"})
        FData->Database().Execute(
            QStringLiteral("update %1 set Total = 29005, Unread = 28989, New = 20000")
                .arg(QLatin1String(table)));
    // The 240-pixel width is the dock width the toolbar test also uses.
    Dock(kind, QSize(240, 640));
    QTreeView& view = List(list.toLatin1().constData());
    const QHeaderView& header = *view.header();
    // Checks the last three columns, which hold the counts: each section must be wider than its
    // first-row text in the view's font.
    for (int column = header.count() - 3; column < header.count(); ++column) {
        const QString shown = view.model()->index(0, column).data().toString();
        QVERIFY2(header.sectionSize(column) > view.fontMetrics().horizontalAdvance(shown),
                 qPrintable(QStringLiteral("%1 in a column of %2 pixels")
                                .arg(shown)
                                .arg(header.sectionSize(column))));
    }
    // The last column must end inside the viewport, so every count is visible without scrolling
    // sideways.
    const int last = header.count() - 1;
    QVERIFY2(header.sectionViewportPosition(last) + header.sectionSize(last) <=
                 view.viewport()->width(),
             qPrintable(QStringLiteral("the last column ends at %1 of %2")
                            .arg(header.sectionViewportPosition(last) + header.sectionSize(last))
                            .arg(view.viewport()->width())));
}

void QueryWindowsTest::screenshotsOfDockedWindows() {
    Dock(QueryWindowKind::RecentNodes, QSize(460, 620));
    QTreeView& nodes = List("lvNodes");
    // Mark the first item read through its status icon, then select the Hebrew one.
    const QRect status = nodes.visualRect(nodes.model()->index(0, cNodeListModel::StatusColumn));
    QTest::mouseClick(nodes.viewport(), Qt::LeftButton, {},
                      QPoint(status.center().x(), status.top() + 9));
    ClickRow("lvNodes", RowOfNode(*nodes.model(), 13));
    // Confirms the status click marked row 0 read before the screenshot is taken.
    QCOMPARE(nodes.model()->index(0, 0).data(cNodeListModel::HasBeenReadRole), QVariant(true));
    // SaveScreenshot returns the saved path; the test only checks that the file exists.
    QVERIFY(QFile::exists(SaveScreenshot(*FDock, QStringLiteral("recent-nodes-docked"))));

    // Docking a second window replaces the first panel.
    Dock(QueryWindowKind::NodesByChannel, QSize(460, 760));
    ClickRow("lvChannel", 2);
    ClickRow("lvNodes", 1);
    QVERIFY(QFile::exists(SaveScreenshot(*FDock, QStringLiteral("nodes-by-channel"))));
}

void QueryWindowsTest::toolbarControlsWrapInsideTheDockInTheirOrder_data() {
    QTest::addColumn<QueryWindowKind>("kind");
    QTest::addColumn<QStringList>("toolbars");
    QTest::addColumn<int>("width");
    const struct {
        const char* Name;
        QueryWindowKind Kind;
        QStringList Toolbars;
    } windows[] = {
        {"recent", QueryWindowKind::RecentNodes, {"tbNode"}},
        {"all", QueryWindowKind::AllNodes, {"tbNode"}},
        {"downloaded", QueryWindowKind::DownloadedNodes, {"tbNode"}},
        {"with media", QueryWindowKind::EnclosureNodes, {"tbNode"}},
        {"by channel", QueryWindowKind::NodesByChannel, {"tbChannel", "tbNode"}},
        {"by category", QueryWindowKind::NodesByCategory, {"tbCategory", "tbNode"}},
    };
    // The dock panel's width, the narrowest it is meant for, a wider one,
    // and one so narrow that controls have to shrink.
    for (const int width : {240, 200, 400, 120})
        for (const auto& window : windows)
            QTest::addRow("%s at %d", window.Name, width)
                << window.Kind << window.Toolbars << width;
}

void QueryWindowsTest::toolbarControlsWrapInsideTheDockInTheirOrder() {
    QFETCH(QueryWindowKind, kind);
    QFETCH(QStringList, toolbars);
    QFETCH(int, width);
    Dock(kind, QSize(width, 640));
    // Holds because Dock removed the panel's layout margins.
    QCOMPARE(FWindow->width(), width);
    // Widths the filter edits and choosers keep whenever the toolbar's content area can fit them.
    const QHash<QString, int> designWidths{{"edNodesFilter", 90},
                                           {"edChannelFilter", 121},
                                           {"edCategoryFilter", 121},
                                           {"cbChannel", 145},
                                           {"cbCategory", 145}};
    for (const QString& name : toolbars) {
        const auto* toolbar = FWindow->findChild<QWidget*>(name);
        QVERIFY2(toolbar, qPrintable(name));
        const QLayout& layout = *toolbar->layout();
        QList<const QWidget*> controls;
        // Hidden controls are skipped, such as the choosers that the by-channel and by-category
        // windows hide.
        for (int index = 0; index < layout.count(); ++index)
            if (const QWidget* control = layout.itemAt(index)->widget(); !control->isHidden())
                controls << control;
        QVERIFY(controls.size() >= 3);
        for (int index = 0; index < controls.size(); ++index) {
            const QWidget& control = *controls[index];
            const QRect place = Placed(control);
            const QByteArray what = (name + QLatin1Char('/') + control.objectName() +
                                     QLatin1Char('#') + QString::number(index))
                                        .toUtf8();
            // Each control must be non-empty, lie inside its toolbar and the window, and overlap
            // none of the controls before it.
            QVERIFY2(!place.isEmpty(), what);
            QVERIFY2(Placed(*toolbar).contains(place), what);
            QVERIFY2(FWindow->rect().contains(place), what);
            for (int earlier = 0; earlier < index; ++earlier)
                QVERIFY2(!Placed(*controls[earlier]).intersects(place), what);
            // Right of the previous control on its row, or on a later row.
            if (index > 0) {
                const QRect previous = Placed(*controls[index - 1]);
                // Two controls share a row when their vertical spans overlap, for example tops 0
                // and bottoms 23 for both.
                const bool sameRow =
                    place.top() <= previous.bottom() && place.bottom() >= previous.top();
                QVERIFY2(sameRow ? place.left() > previous.right()
                                 : place.top() > previous.bottom(),
                         what);
            }
            if (designWidths.contains(control.objectName())) {
                const int design = designWidths[control.objectName()];
                // A control keeps its design width when the content area fits it; otherwise it
                // must be narrower, as the 145-pixel choosers are at a width of 120.
                if (design <= layout.contentsRect().width())
                    QCOMPARE(control.width(), design);
                else
                    QVERIFY2(control.width() < design, what);
            }
        }
        // The frame's list takes the rest of its height, right below the toolbar.
        const QWidget& frame = *toolbar->parentWidget();
        // An empty name matches any QTreeView; only direct children of the toolbar's parent are
        // searched.
        const auto* list = frame.findChild<QTreeView*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(list);
        // QRect::bottom is top + height - 1, so the list starts one pixel below it.
        QCOMPARE(Placed(*list).top(), Placed(*toolbar).bottom() + 1);
        QCOMPARE(Placed(*list).bottom(), Placed(frame).bottom());
        QCOMPARE(Placed(*list).width(), width);
    }
    // The node list reaches the window's bottom edge.
    QCOMPARE(Placed(List("lvNodes")).bottom(), FWindow->rect().bottom());
}

void QueryWindowsTest::toolbarTitleIsCutAtItsEndOnlyWhenTooNarrow_data() {
    // Pixels subtracted from the button's size hint; -40 gives 40 pixels of extra room.
    QTest::addColumn<int>("lessThanItsText"); // pixels
    QTest::addColumn<bool>("whole");
    QTest::newRow("room to spare") << -40 << true;
    QTest::newRow("just enough") << 0 << true;
    QTest::newRow("a pixel short") << 1 << false;
    QTest::newRow("half") << 100 << false;
}

void QueryWindowsTest::toolbarTitleIsCutAtItsEndOnlyWhenTooNarrow() {
    QFETCH(int, lessThanItsText);
    QFETCH(bool, whole);
    const QString text = QStringLiteral("Nodes in selected categories");
    cTitleButton title(text);
    // For the "half" row the button is 100 pixels narrower than its text needs.
    title.resize(title.sizeHint().width() - lessThanItsText, title.sizeHint().height());
    const QString shown = title.DisplayedText();
    if (whole) {
        QCOMPARE(shown, text);
    } else {
        // A cut title ends with the ellipsis character, and what comes before it is a prefix of
        // the full text, so the text is cut only at its end.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.size() > 1 && text.startsWith(shown.chopped(1)), qPrintable(shown));
    }
    // Only the displayed text changes; text() still returns the full title.
    QCOMPARE(title.text(), text);
    // Never narrower than the ellipsis alone.
    title.resize(title.minimumSizeHint());
    // At the minimum size hint only the ellipsis is shown.
    QCOMPARE(title.DisplayedText(), QString(QChar(0x2026)));
}

void QueryWindowsTest::screenshotsAtDockWidths() {
    // Each width saves three screenshots, named with a "-240" or "-400" suffix; each Dock call
    // replaces the previous panel.
    for (const int width : {240, 400}) {
        const QString suffix = QStringLiteral("-%1").arg(width);
        Dock(QueryWindowKind::RecentNodes, QSize(width, 640));
        ClickRow("lvNodes", 1);
        QVERIFY(QFile::exists(SaveScreenshot(*FDock, QStringLiteral("recent-nodes") + suffix)));

        Dock(QueryWindowKind::NodesByChannel, QSize(width, 640));
        ClickRow("lvChannel", 2);
        ClickRow("lvNodes", 1);
        QVERIFY(QFile::exists(SaveScreenshot(*FDock, QStringLiteral("nodes-by-channel") + suffix)));

        Dock(QueryWindowKind::NodesByCategory, QSize(width, 640));
        QVERIFY(
            QFile::exists(SaveScreenshot(*FDock, QStringLiteral("nodes-by-category") + suffix)));
    }
}

VELMORA_UI_TEST(QueryWindowsTest)
#include "uQueryWindowsTest.moc"
