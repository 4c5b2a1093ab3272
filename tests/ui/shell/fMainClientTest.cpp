/*
 * Drives the main client window end to end against a small database that FillDatabase writes
 * before the window exists. FData, FMain and FLoadProgress are built once in initTestCase and
 * shared by every test slot. QtTest runs the slots in the order they are declared, and some tests
 * depend on that order. The channel-details and export tests count the address-less channel that
 * the empty add-feed test leaves behind, and refresh-all runs last. Modal dialogs are answered by
 * handlers passed to WhenModalShows before the call that opens them. Modal calls do not return
 * until their dialog closes.
 */
#include "ui/shell/fMainClient.h"

#include "UiTestSupport.h"
#include "engine/uOpmlTransfer.h"
#include "engine/uStatJobs.h"
#include "engine/uThreadPool.h"
#include "model/uOMEnclosure.h"
#include "storage/uConfig.h"
#include "storage/uDTFormat.h"
#include "storage/uErrors.h"
#include "storage/uSQLValue.h"
#include "ui/channels/fChannelDetail.h"
#include "ui/channels/uChannelDetailModel.h"
#include "ui/chrome/uElidedLabel.h"
#include "ui/chrome/uVelmoraHintWindow.h"
#include "ui/common/dVelmora.h"
#include "ui/common/fLoadProgress.h"
#include "ui/export/fExportHTML.h"
#include "ui/nodes/modQueryNodes.h"
#include "ui/nodes/uNodeListModel.h"
#include "ui/shell/uNodeHints.h"
#include "ui/shell/uQtDispatcher.h"
#include "ui/shell/uVelmoraApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <future>

namespace {

// Three channels not due for years, so the scheduler leaves them alone, and
// items in every state the list draws, one of them in Hebrew. Every address
// is a closed port of this machine: the engine's downloads and the browser
// fail at once and nothing leaves the machine.
void FillDatabase() {
    // Opens the main database file that the window will read later, so the rows must be written
    // before TdmVelmora and the window are made in initTestCase.
    cSQLDatabase database;
    database.Open(GetConfig().MainDatabasePath());
    const QString later = DateTimeToText(LocalNow().addYears(10));
    const QString today = DateTimeToText(LocalNow());
    // Each string is a row literal that is appended to the same insert statement, one statement
    // per channel.
    const char* channels[] = {"(1,'Tech & Science Daily','en','http://127.0.0.1:2/tech.rss')",
                              "(2,'Podcast Hour','en','http://127.0.0.1:2/pod.rss')",
                              "(3,'חדשות היום','he','http://127.0.0.1:2/news.rss')"};
    for (const char* channel : channels)
        database.Execute(QStringLiteral("insert into Channel (ID, Title, IsoLanguageCode, "
                                        "ChannelURL) values ") +
                         QString::fromUtf8(channel));
    // The update has no where clause, so every channel row gets the far-off due time, including
    // the three inserted just above.
    database.Execute(QStringLiteral("update Channel set NextUpdateDateTime_UTC = '%1'").arg(later));
    // One row per node. read and downloaded go straight into Node columns, and enclosureStatus,
    // when it is not 0, picks the status of an attached enclosure.
    struct {
        int id, channel;
        const char* title;
        const char* language;
        int read, downloaded, enclosureStatus;
    } const nodes[] = {
        {11, 1, "Rust & C++: a tale of two compilers", "en", 0, 0, 5},
        {12, 1, "Why the sky is blue", "en", -1, 1, 0},
        {13, 2, "Episode 42: Feeds all the way down", "en", 0, 2, 1},
        {14, 2, "Episode 41: The archive", "en", -1, 4, 2},
        {15, 3, "מזג האוויר: גשם בצפון ושמש במרכז", "he", 0, 0, 0},
    };
    // The Node insert lists no columns, so the order of values must match the table's column
    // order. The title is used both as the title and inside the description, and today's date
    // fills both date slots.
    for (const auto& node : nodes) {
        database.Execute(
            QStringLiteral("insert into Node values(%1,%2,'%3','About %3: the whole story.',"
                           "'http://127.0.0.1:2/%1','g%1','','%4','%5',%6,0,0,'%5',%7)")
                .arg(node.id)
                .arg(node.channel)
                .arg(QString::fromUtf8(node.title), QString::fromLatin1(node.language), today)
                .arg(node.read)
                .arg(node.downloaded));
        // A status of 0 means no enclosure row. Here nodes 12 and 15 get none, while 11, 13 and 14
        // get one each.
        if (node.enclosureStatus == 0)
            continue;
        // Enclosure ids are the node id plus 100. For example, node 13 gets enclosure 113 with
        // status 1, and the next insert links them as (13,113). RemoveTestNodes relies on this
        // offset to keep these rows.
        database.Execute(QStringLiteral("insert into Enclosure values(%1,'http://127.0.0.1:2/"
                                        "%1.mp3','1000','audio/mpeg',%2)")
                             .arg(node.id + 100)
                             .arg(node.enclosureStatus));
        database.Execute(QStringLiteral("insert into Node2Enclosure values(%1,%2)")
                             .arg(node.id)
                             .arg(node.id + 100));
    }
    // One category, with id 7, linked only to channel 1, so the by-category list has something to
    // show.
    database.Execute(QStringLiteral("insert into Category values(7,'Science')"));
    database.Execute(QStringLiteral("insert into Channel2Category values(1,7)"));
    // Channel statistics are computed after all nodes and enclosures exist, then the category job
    // aggregates them, so the lists start with fresh counts.
    for (int64_t channel : {1, 2, 3})
        RecomputeChannelStatistics(database, channel);
    cCategoryStatJob().Run();
}

// Names the single window docked in dock, or returns "(n windows)" when there are none or several,
// so a failed comparison shows the count.
QString DockedName(QWidget& dock) {
    // Delivers pending deleteLater calls first. A window that was just replaced would otherwise
    // still be a child and be counted, and QPointers to it would not yet be null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget*> docked = dock.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return docked.size() == 1 ? docked.first()->objectName()
                              : QStringLiteral("(%1 windows)").arg(docked.size());
}

// A pool job that does nothing in Run. Its only effect is the OnDone callback given to the
// constructor, which the notice test uses to see which thread runs it.
class cNoticeJob : public cBaseJob {
public:
    explicit cNoticeJob(std::function<void()> onDone) { OnDone = std::move(onDone); }
    void Run() override {}
    QString ThreadName() const override { return QStringLiteral("cNoticeJob"); }
};

} // namespace

class MainClientTest : public QObject {
    Q_OBJECT

private slots:
    // The database is filled before the data module and window are made, so they read the fixture
    // rows when they start. The window must be exposed before the tests click and grab it.
    void initTestCase() {
        FillDatabase();
        FData = std::make_unique<TdmVelmora>();
        FMain = std::make_unique<TfrmMainClient>(*FData, FLoadProgress);
        FMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
    }
    // The engine is stopped and the pool shut down before the window is destroyed, so no engine or
    // pool work is left running while it goes.
    void cleanupTestCase() {
        FMain->StopEngine();
        GetThreadPool().Shutdown();
        FMain.reset();
    }

    // The recent-nodes list is docked at start, and it holds three of the five fixture nodes.
    void startUpDocksTheRecentNodesWindowWithItsRows() {
        QWidget& dock = Dock();
        QCOMPARE(DockedName(dock), QStringLiteral("frmQueryRecentNodes"));
        auto* list = dock.findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 3);
    }

    // Checks the menu bar's order and each action's caption and tooltip, then checks that help is
    // disabled both as an action and as a menu.
    void menusActionsAndHelpAreAsTheUserExpects() {
        QStringList menus;
        for (QAction* menu : FMain->menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus,
                 QStringList({"&File", "&Query", "&Channel", "&Internet", "&Export", "&Help"}));
        const struct {
            const char* name;
            const char* caption;
            const char* hint;
        } actions[] = {
            {"FileExit1", "&Quit", "Quit Velmora"},
            {"acImportSubscriptions", "&Import subscriptions...",
             "Subscribe to the feeds of an OPML file"},
            {"acExportSubscriptions", "&Export subscriptions...",
             "Write every subscription to an OPML file"},
            {"acRecentNodes", "Recent nodes", "Show nodes of the day"},
            {"acNodesByChannel", "By channel", "Show nodes by channel"},
            {"acNodesByCategory", "By Category", "Show nodes by categories"},
            {"acEnclosureNode", "with Media", "Show nodes with media attached"},
            {"acDownloaded", "Downloaded", "Show all nodes marked for download"},
            {"acQueryNodes", "All nodes", "Show all nodes"},
            {"acInsertANewFeed", "Insert a new feed", "Insert a new feed"},
            {"acChannelDetail", "Channels Details", "Display all channels in a form"},
            {"acRefreshAll", "Refresh all channels", "Fetch every feed now"},
            {"acGoBack", "Go back", "Go back"},
            {"acBrowserURL", "Browse", "Browse with URL"},
            {"HelpContents1", "&Help", "Rubriques d'aide"},
        };
        for (const auto& expected : actions) {
            auto* action = FMain->findChild<QAction*>(QString::fromLatin1(expected.name));
            QVERIFY2(action, expected.name);
            QCOMPARE(action->text(), QString::fromLatin1(expected.caption));
            QCOMPARE(action->toolTip(), QString::fromUtf8(expected.hint));
        }
        // The help action exists but is disabled, and so is the last menu-bar entry, which the
        // list above shows is the Help menu.
        QVERIFY(!FMain->findChild<QAction*>(QStringLiteral("HelpContents1"))->isEnabled());
        QAction* helpMenu = FMain->menuBar()->actions().last();
        QVERIFY(!helpMenu->isEnabled());
    }

    // Each query action must replace the docked window with a new one, and choosing the list
    // already docked must not reuse it.
    void eachQueryActionDocksAFreshWindow() {
        const struct {
            const char* action;
            const char* window;
        } cases[] = {
            {"acNodesByChannel", "frmQueryNodesByChannel"},
            {"acNodesByCategory", "frmQueryNodesByCategory"},
            {"acEnclosureNode", "frmQueryEnclosureNode"},
            {"acDownloaded", "frmQueryDownloadedNodes"},
            {"acQueryNodes", "frmQueryNodes"},
            {"acRecentNodes", "frmQueryRecentNodes"},
        };
        for (const auto& step : cases) {
            // A QPointer to the window docked now. It turns null once that window is deleted.
            QPointer<QWidget> before =
                Dock().findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            FMain->findChild<QAction*>(QString::fromLatin1(step.action))->trigger();
            // DockedName flushes deferred deletes, so by the next line the replaced window must be
            // gone and before must be null.
            QCOMPARE(DockedName(Dock()), QString::fromLatin1(step.window));
            QVERIFY(before.isNull());
        }
        QPointer<QWidget> recent =
            Dock().findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        FMain->findChild<QAction*>(QStringLiteral("acRecentNodes"))->trigger();
        QCOMPARE(DockedName(Dock()), QStringLiteral("frmQueryRecentNodes"));
        QVERIFY2(recent.isNull(), "choosing the same list again docks a fresh copy");
    }

    // Accepting the dialog without typing still adds a channel, shows a success message and makes
    // the engine run a schedule pass.
    void addingAFeedWithAnEmptyFieldAddsItSaysSoAndTheEngineLooksAtOnce() {
        const int64_t before = ChannelCount();
        const int64_t passes = SchedulePasses();
        QString message;
        // The handler is registered before InsertNewFeed because the input dialog runs modally and
        // InsertNewFeed only returns after it closes.
        WhenModalShows([&](QWidget& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), QStringLiteral("Enter a new channel URL ..."));
            QCOMPARE(input->labelText(), QStringLiteral("http://"));
            auto* field = input->findChild<QLineEdit*>();
            QCOMPARE(field->maxLength(), 255);
            // The field must be wide enough to show a typical feed address in full.
            QVERIFY(field->width() > field->fontMetrics().horizontalAdvance(
                                         QStringLiteral("https://www.example.org/blog/feed.xml")));
            // Registered inside the first handler and before accept, so the message box that
            // follows the input dialog is read and closed too.
            WhenModalShows([&](QWidget& box) {
                message = qobject_cast<QMessageBox*>(&box)->text();
                qobject_cast<QDialog*>(&box)->accept();
            });
            input->accept();
        });
        FMain->InsertNewFeed();
        QCOMPARE(message, QStringLiteral("Channel was successfully added to database"));
        QCOMPARE(ChannelCount(), before + 1);
        // The engine's planned pass is up to a minute away.
        QTRY_VERIFY_WITH_TIMEOUT(SchedulePasses() > passes, 20000);
    }

    // Adding the same address twice leaves one row and a different message the second time.
    void theSameAddressAddedTwiceIsOneChannelAndTheSecondTimeSaysSo() {
        const QString url = QStringLiteral("http://127.0.0.1:2/twice.rss");
        // Deletes the channel however the test ends, so the channel count seen by later tests (and
        // the export count of 3) does not include it.
        const auto removed = qScopeGuard([&] {
            FData->Database().Execute(
                QStringLiteral("delete from Channel where ChannelURL = %1").arg(QuotedText(url)));
        });
        const QString added = AddFeedAnswering(url);
        const int64_t after = ChannelCount();
        QCOMPARE(added, QStringLiteral("Channel was successfully added to database"));
        QCOMPARE(AddFeedAnswering(url), QStringLiteral("This channel is already in the database"));
        // The second, rejected attempt must not change the count taken after the first.
        QCOMPARE(ChannelCount(), after);
        QCOMPARE(FData->Database().QueryInt(
                     QStringLiteral("select count(*) from Channel where ChannelURL = %1")
                         .arg(QuotedText(url))),
                 1);
    }

    // Rejecting the dialog must leave the channel count unchanged.
    void cancellingTheAddFeedDialogAddsNothing() {
        const int64_t before = ChannelCount();
        WhenModalShows([](QWidget& dialog) { qobject_cast<QDialog*>(&dialog)->reject(); });
        FMain->InsertNewFeed();
        QCOMPARE(ChannelCount(), before);
    }

    // Two triggers must give two separate top-level detail windows, each listing every channel
    // row.
    void channelsDetailsOpensAnotherWindowEachTime() {
        QAction* details = FMain->findChild<QAction*>(QStringLiteral("acChannelDetail"));
        QVERIFY(details->isEnabled());
        details->trigger();
        details->trigger();
        const QList<TfrmChannelDetail*> windows =
            FMain->findChildren<TfrmChannelDetail*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(windows.size(), 2);
        for (TfrmChannelDetail* window : windows) {
            QVERIFY(window->isWindow() && window->isVisible());
            // Every subscription, the one added above without an address too.
            QCOMPARE(window->Model().rowCount(), ChannelCount());
            // close deletes the window, so the test waits for the QPointer to turn null before
            // closing the next one.
            QPointer<TfrmChannelDetail> closed(window);
            window->close();
            QTRY_VERIFY(closed.isNull());
        }
    }

    // Exports to a temporary folder, then imports a hand-written OPML file and a plain text file.
    // The folder is removed when the test returns.
    void subscriptionsGoOutToAnOpmlFileAndComeInFromOne() {
        QTemporaryDir folder;
        const QString exported = folder.filePath(QStringLiteral("mine.opml"));
        QString message = Answer("acExportSubscriptions", exported);
        // The fixture's three channels: the one the add-feed test above added
        // has no address, and is left out.
        QCOMPARE(message, QStringLiteral("3 feeds exported to %1.").arg(exported));
        // The written file must read back as three outlines, matching the count in the message.
        QCOMPARE(ReadOpmlFile(exported).size(), 3);

        // One feed known already, one new: the new one only is added, and the
        // engine looks for it at once.
        const QString incoming = folder.filePath(QStringLiteral("friend.opml"));
        // One address is already a fixture channel and the other is new, which gives the "1 added,
        // 1 already subscribed" message.
        WriteFile(incoming, "<opml version=\"2.0\"><body><outline text=\"News\">"
                            "<outline type=\"rss\" xmlUrl=\"http://127.0.0.1:2/tech.rss\"/>"
                            "<outline type=\"rss\" xmlUrl=\"http://127.0.0.1:2/friend.rss\"/>"
                            "</outline></body></opml>");
        const int64_t before = ChannelCount();
        const int64_t passes = SchedulePasses();
        // Answer reuses the same dialog handling for import: it types the path into the file
        // dialog and returns the message box text.
        message = Answer("acImportSubscriptions", incoming);
        QCOMPARE(message, QStringLiteral("1 feed added, 1 already subscribed."));
        QCOMPARE(ChannelCount(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(SchedulePasses() > passes, 20000);

        // A file that is not OPML must produce a message that starts with the fixed sentence and
        // names the file, and it must add nothing.
        const QString notOpml = folder.filePath(QStringLiteral("notes.txt"));
        WriteFile(notOpml, "shopping list");
        message = Answer("acImportSubscriptions", notOpml);
        QVERIFY2(message.startsWith(QStringLiteral("No subscription was imported.\n\n")) &&
                     message.contains(notOpml),
                 qPrintable(message));
        QCOMPARE(ChannelCount(), before + 1);
    }

    // The browser, made on first use, joins the window without making its
    // native window anew (which flashes it, and may move it).
    void browseWithAnEmptyAddressDoesNothingAndATypedOneLoadsInTheSameWindow() {
        // With an empty address, Browse and Go back must not create the browser. The check after
        // these triggers confirms that no web child exists yet.
        auto* address = FMain->findChild<QComboBox*>(QStringLiteral("cbUrl"));
        address->setEditText(QString());
        FMain->findChild<QAction*>(QStringLiteral("acBrowserURL"))->trigger();
        FMain->findChild<QAction*>(QStringLiteral("acGoBack"))->trigger();
        QVERIFY2(!FMain->findChild<QWebEngineView*>(QStringLiteral("web")),
                 "the browser is made on first use only");
        // The native window and its id are recorded before the browser is first made, so the test
        // can show the browser joins the existing native window.
        QWindow* native = FMain->windowHandle();
        const WId id = FMain->winId();
        QSignalSpy nativeDestroyed(native, &QObject::destroyed);
        const int historyBefore = address->count();
        address->setEditText(QStringLiteral("about:blank"));
        FMain->findChild<QAction*>(QStringLiteral("acBrowserURL"))->trigger();
        auto* web = FMain->findChild<QWebEngineView*>(QStringLiteral("web"));
        QVERIFY(web);
        QTRY_COMPARE(web->url(), QUrl(QStringLiteral("about:blank")));
        QTRY_VERIFY(web->isVisible());
        QCOMPARE(nativeDestroyed.count(), 0);
        QCOMPARE(FMain->windowHandle(), native);
        QCOMPARE(FMain->winId(), id);
        // Loading a typed address must not add an entry to the address box's list.
        QCOMPARE(address->count(), historyBefore);
        address->setEditText(QString());
        FMain->findChild<QAction*>(QStringLiteral("acBrowserURL"))->trigger();
        // Nothing signals that a load did not happen, so the test waits a fixed time and then
        // checks the page is still about:blank.
        QTest::qWait(100);
        QCOMPARE(web->url(), QUrl(QStringLiteral("about:blank")));
    }

    // A click then a double-click on the first row's title cell must fill the preview, put the
    // node's link first in the address box, load it in the browser, and give the list its hint.
    void doubleClickFillsThePreviewAndNavigatesTheBrowser() {
        auto* list = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        QVERIFY(list);
        const QModelIndex first = list->model()->index(0, 1);
        const QString title = first.data(Qt::DisplayRole).toString();
        const QRect cell = list->visualRect(first);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(FMain->findChild<TElidedLabel*>(QStringLiteral("stNodeTitle"))->FullText(), title);
        auto* address = FMain->findChild<QComboBox*>(QStringLiteral("cbUrl"));
        // Fixture links all start with this prefix, so the first box entry comes from the node
        // that was opened.
        QVERIFY(address->itemText(0).startsWith(QStringLiteral("http://127.0.0.1:2/")));
        QTRY_COMPARE(FMain->findChild<QWebEngineView*>(QStringLiteral("web"))->url(),
                     QUrl(address->itemText(0)));
        QVERIFY(FMain->findChild<QPlainTextEdit*>(QStringLiteral("memNodeDescription"))
                    ->toPlainText()
                    .contains(QStringLiteral("About")));
        QCOMPARE(TNodeHints::HintFor(*list).Text,
                 QStringLiteral("About %1: the whole story.").arg(title));
        // With no current item, the list's hint text is empty.
        list->setCurrentIndex(QModelIndex());
        QCOMPARE(TNodeHints::HintFor(*list).Text, QString());
    }

    // The preview labels elide long text and keep the full text as tooltip, and the logo is scaled
    // to the sizes checked below.
    void longTitlesInThePreviewEndInAnEllipsisWithTheWholeTitleAsHint() {
        const QString longTitle = QStringLiteral("A channel title far too long for the logo "
                                                 "column of the preview strip to show");
        QPixmap smallIcon(16, 16);
        smallIcon.fill(Qt::darkCyan);
        QPixmap wideIcon(300, 50);
        wideIcon.fill(Qt::darkCyan);
        FMain->ShowNodePreview({smallIcon, longTitle, QStringLiteral("Short"), QString(),
                                QStringLiteral("http://127.0.0.1:2/long")});
        auto* channelTitle = FMain->findChild<TElidedLabel*>(QStringLiteral("stChannelTitle"));
        // The elided text ends with the single ellipsis character U+2026.
        QVERIFY(channelTitle->text().endsWith(QChar(0x2026)));
        QVERIFY(channelTitle->width() <= 263);
        QCOMPARE(channelTitle->toolTip(), longTitle);
        auto* nodeTitle = FMain->findChild<TElidedLabel*>(QStringLiteral("stNodeTitle"));
        QCOMPARE(nodeTitle->text(), QStringLiteral("Short"));
        QCOMPARE(nodeTitle->toolTip(), QStringLiteral("Title of current node"));
        auto* logo = FMain->findChild<QLabel*>(QStringLiteral("imChannel"));
        // A 16 by 16 icon is shown at its own size.
        QCOMPARE(logo->pixmap().size(), QSize(16, 16));
        FMain->ShowNodePreview({wideIcon, longTitle, QStringLiteral("Short"), QString(),
                                QStringLiteral("http://127.0.0.1:2/long")});
        // The same call with a 300 by 50 icon must show the logo at the size checked here.
        QCOMPARE(logo->pixmap().size(), QSize(249, 74));
    }

    // A job's OnDone must run on the GUI thread, and the repaint it asks for must reach the docked
    // list.
    void engineNoticesRunOnTheGuiThreadAndRepaintTheDockedList() {
        auto* list = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        cPaintCounter paints;
        // The counter sees every event sent to the viewport and counts only paints.
        list->viewport()->installEventFilter(&paints);
        std::promise<bool> onGuiThread;
        QPointer<TfrmMainClient> main = FMain.get();
        // main is a QPointer copy, so the callback skips the repaint if the window is gone. The
        // promise is captured by reference and outlives the wait below.
        GetThreadPool().AddJob(std::make_unique<cNoticeJob>([&, main] {
            onGuiThread.set_value(QThread::currentThread() == qApp->thread());
            if (main)
                main->RepaintChannelIcons();
        }));
        auto ran = onGuiThread.get_future();
        // Polling with a zero wait keeps the event loop running inside QTRY. A blocking get() here
        // would stop the GUI thread that the callback is checked to run on.
        QTRY_VERIFY(ran.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(ran.get());
        QTRY_VERIFY(paints.Count > 0);
    }

    // The export window must open modally with one row and win the activation back from the main
    // window. It must also be deleted once it closes.
    void theExportWindowOpensModallyAndKeepsTheActivation() {
        auto* action = FMain->findChild<QAction*>(QStringLiteral("acExportHTML"));
        QVERIFY(action->isEnabled());
        QString opened;
        int rows = -1;
        bool keptInFront = false;
        WhenModalShows([&](QWidget& window) {
            // The guard rejects the dialog even if a QTRY below fails and leaves the lambda early,
            // so the modal call returns instead of waiting forever.
            const auto close =
                qScopeGuard([&window] { qobject_cast<QDialog*>(&window)->reject(); });
            opened = window.objectName();
            rows =
                window.findChild<QAbstractItemView*>(QStringLiteral("lvNode"))->model()->rowCount();
            // A window of the export window's own takes the activation...
            QWidget owned(&window, Qt::Window);
            owned.show();
            owned.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &owned);
            // ...then the main window is activated while the export window
            // blocks it: the activation goes on to the export window.
            QEvent activated(QEvent::WindowActivate);
            QApplication::sendEvent(FMain.get(), &activated);
            QTRY_COMPARE(QApplication::activeWindow(), &window);
            keptInFront = true;
        });
        action->trigger();
        QCOMPARE(opened, QStringLiteral("frmExportHTML"));
        QCOMPARE(rows, 1);
        QVERIFY(keptInFront);
        // No export window may remain as a child once the modal call returns.
        QVERIFY2(!FMain->findChild<TfrmExportHTML*>(), "destroyed when it closes");
    }

    // Docks the all-nodes list and opens one known item. It then asks the list for a tooltip and
    // checks the application's hint window, takes screenshots, and checks which top-level windows
    // show.
    void aHintOverTheListShowsTheFocusedItemInTheHintWindow() {
        FMain->findChild<QAction*>(QStringLiteral("acQueryNodes"))->trigger();
        QCOMPARE(DockedName(Dock()), QStringLiteral("frmQueryNodes"));
        auto* list = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        // The row is found by title because the list's order is not fixed by this test.
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 1), Qt::DisplayRole, QStringLiteral("Why the sky is blue"));
        QCOMPARE(found.size(), 1);
        const QModelIndex first = found.first();
        const QPoint at = list->visualRect(first).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(FMain->findChild<TElidedLabel*>(QStringLiteral("stNodeTitle"))->FullText(),
                 QStringLiteral("Why the sky is blue"));
        // A ToolTip help event at the item's centre, in viewport and in global coordinates, as the
        // toolkit would send one.
        QHelpEvent request(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &request);
        TVelmoraHintWindow& hint = static_cast<TVelmoraApplication*>(qApp)->Hints().Window();
        QVERIFY(hint.isVisible());
        QCOMPARE(hint.HintText(), QStringLiteral("About %1: the whole story.")
                                      .arg(first.data(Qt::DisplayRole).toString()));
        // Gives the hint window time to paint before the screen area under the main window's frame
        // is grabbed. The grab includes the hint shown over the window.
        QTest::qWait(300);
        const QRect shown = FMain->frameGeometry();
        const QPixmap screen =
            FMain->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
        QVERIFY(QFile::exists(SaveScreenshot(screen, QStringLiteral("main-window-hint"))));

        // The black strip lies along the window's bottom edge.
        auto* strip = FMain->findChild<QWidget*>(QStringLiteral("panGlassBottom"));
        QCOMPARE(strip->height(), 10);
        // The strip's bottom edge, mapped into the main window, must be the window's own bottom
        // edge.
        QCOMPARE(strip->mapTo(FMain.get(), QPoint(0, strip->height())).y(), FMain->height());
        const QImage window = FMain->grab().toImage();
        // Five pixels up from the bottom at mid width lies inside the 10-pixel strip, so this
        // pixel must be black.
        QCOMPARE(QColor(window.pixel(window.width() / 2, window.height() - 5)), QColor(Qt::black));

        // Besides the main window, only windows the window manager keeps
        // off the taskbar: tool windows, hints, menus and owned dialogs.
        FLoadProgress.ShowProgress();
        FMain->OpenChannelDetail();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == FMain.get() || !window->isVisible())
                continue;
            const Qt::WindowType type = window->windowType();
            QVERIFY2(type == Qt::Tool || type == Qt::ToolTip || type == Qt::Popup ||
                         (type == Qt::Dialog && window->parentWidget()),
                     qPrintable(window->objectName()));
        }
        FLoadProgress.HideProgress();
        // Each detail window must have a close button and is closed here, so later tests do not
        // see it.
        for (auto* detail : FMain->findChildren<TfrmChannelDetail*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(detail->windowFlags().testFlag(Qt::WindowCloseButtonHint),
                     "the window manager gives the detail window its close button");
            detail->close();
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The click at the same point must hide the hint window.
        QVERIFY2(!hint.isVisible(), "a click puts the hint away");
    }

    // An exception thrown from an event handler must not escape sendEvent: the event is reported
    // unhandled and the main window stays up.
    void anErrorInAnEventHandlerIsSwallowed() {
        cRaisingObject raising;
        QEvent event(QEvent::User);
        QVERIFY(!QApplication::sendEvent(&raising, &event));
        QVERIFY(FMain->isVisible());
    }

    void theKeyboardAloneDocksAListChoosesAChannelAndReadsAnItem() {
        // Every node is set unread, so marking one read with Space changes its HasBeenRead to the
        // -1 checked below.
        FData->Database().Execute(QStringLiteral("update Node set HasBeenRead = 0"));
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
        // The toolbar's access key docks its list; the list that chooses
        // the items takes the keys.
        QTest::keyClick(FMain.get(), Qt::Key_Y, Qt::AltModifier);
        QCOMPARE(DockedName(Dock()), QStringLiteral("frmQueryNodesByChannel"));
        auto* channels = Dock().findChild<QTreeView*>(QStringLiteral("lvChannel"));
        auto* nodes = Dock().findChild<QTreeView*>(QStringLiteral("lvNodes"));
        QTRY_COMPARE(QApplication::focusWidget(), channels);
        // Enter on the row shown as current lists its items, as a click does.
        QVERIFY(channels->currentIndex().isValid());
        QTest::keyClick(channels, Qt::Key_Return);
        QVERIFY(nodes->model()->rowCount() > 0);
        // Tab goes down to the items' frame: its filter, then its list.
        QStringList passed;
        // At most 20 presses, so a focus chain that never reaches the list ends the loop instead
        // of hanging. Each stop is recorded for the failure message.
        for (int press = 0; press < 20 && QApplication::focusWidget() != nodes; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            passed << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(QApplication::focusWidget(), nodes);
        // The filter box must be passed on the way, and the channel list must not be met again.
        QVERIFY2(passed.contains(QStringLiteral("edNodesFilter")), qPrintable(passed.join(',')));
        QVERIFY2(!passed.contains(QStringLiteral("lvChannel")), qPrintable(passed.join(',')));
        // Space marks the row shown as current read.
        const QString title = nodes->currentIndex().siblingAtColumn(1).data().toString();
        QTest::keyClick(nodes, Qt::Key_Space);
        QCOMPARE(FData->Database().QueryInt64(
                     QStringLiteral("select HasBeenRead from Node where Title = %1")
                         .arg(QuotedText(title))),
                 -1);
        // From the list, Tab goes on to the right: the item's description,
        // then the address box.
        QTest::keyClick(nodes, Qt::Key_Tab);
        // From the node list, focus must move to the description and then to the address box.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("memNodeDescription"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* address = FMain->findChild<QComboBox*>(QStringLiteral("cbUrl"));
        QCOMPARE(QApplication::focusWidget(), address);
    }

    // After two loads, Alt+Left must go back to the first page and the address box must show its
    // address.
    void goBackAnswersItsShortcutAndTheAddressBoxFollowsThePage() {
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
        const QUrl first(QStringLiteral("data:text/html,first"));
        const QUrl second(QStringLiteral("data:text/html,second"));
        FMain->Navigate(first);
        auto* web = FMain->findChild<QWebEngineView*>(QStringLiteral("web"));
        // The first load must finish before the second starts, so the history holds two pages and
        // Back is possible.
        QTRY_COMPARE(web->url(), first);
        QTRY_VERIFY(!web->page()->isLoading());
        FMain->Navigate(second);
        QTRY_COMPARE(web->url(), second);
        QTRY_VERIFY(web->history()->canGoBack());
        // Wherever the focus is, also in the address box.
        auto* address = FMain->findChild<QComboBox*>(QStringLiteral("cbUrl"));
        // After Navigate, focus is expected in the address box. Alt+Left is then sent to the
        // window, not to the browser.
        QCOMPARE(QApplication::focusWidget(), address);
        QCOMPARE(address->currentText(), second.toString());
        QTest::keyClick(FMain.get(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(web->url(), first);
        QCOMPARE(address->currentText(), first.toString());
    }

    // Javascript, file and data links from feed items must be shown in the address box but never
    // loaded, whether opened from the list or typed in the box. The browser settings must also
    // keep local content from reaching files, remote URLs or plugins.
    void onlyWebLinksFromFeedsAreFollowedTheOthersAreShown() {
        const QString links[] = {
            QStringLiteral("javascript:document.title='ran'"),
            QStringLiteral("file:///etc/passwd"),
            QStringLiteral("data:text/html,<script>document.title='ran'</script>"),
        };
        // Node ids start at 21, above the fixture's, so RemoveTestNodes deletes exactly these.
        int id = 20;
        for (const QString& link : links) {
            ++id;
            AddTodaysNode(id, QStringLiteral("Hostile link %1").arg(id), link);
        }
        // Removes the added nodes however the test ends, so later lists hold only the fixture
        // rows.
        const auto removed = qScopeGuard([this] { RemoveTestNodes(); });
        QWebEngineView& web = BlankBrowser();
        TmodNodes* nodes = DockAllNodes();
        QVERIFY(nodes);
        auto* address = FMain->findChild<QComboBox*>(QStringLiteral("cbUrl"));
        id = 20;
        for (const QString& link : links) {
            // The pre-increment gives 21, 22, 23, the same ids the nodes were added with.
            SelectNode(*nodes, QStringLiteral("Hostile link %1").arg(++id));
            nodes->BrowseNode();
            QCOMPARE(address->itemText(0), link);
            // The wait gives a load that should not happen time to start before the page is
            // checked.
            QTest::qWait(200);
            QCOMPARE(web.url(), QUrl(QStringLiteral("about:blank")));
            QVERIFY(web.title() != QStringLiteral("ran"));
            // Enter in the box does not load it either.
            FMain->BrowseTypedAddress();
            QTest::qWait(200);
            QVERIFY2(web.url() != QUrl(link) && web.title() != QStringLiteral("ran"),
                     qPrintable(link));
        }
        QWebEngineSettings& settings = *web.settings();
        QVERIFY(!settings.testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        QVERIFY(!settings.testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QVERIFY(!settings.testAttribute(QWebEngineSettings::PluginsEnabled));
    }

    // Cached enclosure files for nodes 31 to 33 are written with the same scripted page. HTML and
    // SVG must go to the desktop opener, MP4 must load in the browser as a file URL, and the
    // script must never run.
    void aDownloadedEnclosureOpensAsMediaOrWithTheDesktopNeverAsALocalPage() {
        const QString opened = SetUpDesktopOpener();
        const QByteArray page = "<html><body><script>document.title='ran'</script></body></html>";
        const struct {
            int Id;
            const char* Extension;
            bool InTheBrowser;
        } cases[] = {{31, "html", false}, {32, "svg", false}, {33, "mp4", true}};
        for (const auto& row : cases) {
            AddTodaysNode(row.Id, QStringLiteral("Enclosure %1").arg(row.Id),
                          QStringLiteral("http://127.0.0.1:2/%1").arg(row.Id));
            // Each enclosure address ends in the case's extension, for example show31.html.
            const QString url =
                QStringLiteral("http://127.0.0.1:2/show%1.%2").arg(row.Id).arg(row.Extension);
            FData->Database().Execute(
                QStringLiteral("insert into Enclosure values(%1,'%2','1','',%3)")
                    .arg(row.Id + 100)
                    .arg(url)
                    .arg(dsDownloaded));
            FData->Database().Execute(QStringLiteral("insert into Node2Enclosure values(%1,%2)")
                                          .arg(row.Id)
                                          .arg(row.Id + 100));
            // The cached file is named by enclosure id and extension, for example 131.html for
            // node 31, in the cache folder.
            WriteFile(GetConfig().CacheFolder +
                          QStringLiteral("%1.%2").arg(row.Id + 100).arg(row.Extension),
                      page.constData());
        }
        const auto removed = qScopeGuard([this] { RemoveTestNodes(); });
        QWebEngineView& web = BlankBrowser();
        TmodNodes* nodes = DockAllNodes();
        QVERIFY(nodes);
        for (const auto& row : cases) {
            const QString file = GetConfig().CacheFolder +
                                 QStringLiteral("%1.%2").arg(row.Id + 100).arg(row.Extension);
            SelectNode(*nodes, QStringLiteral("Enclosure %1").arg(row.Id));
            // The spy is made before OpenEnclosure so it cannot miss the loadFinished of this
            // load.
            QSignalSpy loaded(&web, &QWebEngineView::loadFinished);
            nodes->OpenEnclosure();
            if (row.InTheBrowser) {
                QTRY_COMPARE(web.url(), QUrl::fromLocalFile(file));
                QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
                QTest::qWait(300);
            } else {
                // The opener script appends each path it was given to the file, so the test waits
                // until this file's path appears.
                QTRY_VERIFY_WITH_TIMEOUT(ReadText(opened).contains(file), 10000);
                QCOMPARE(web.url(), QUrl(QStringLiteral("about:blank")));
            }
            QVERIFY2(web.title() != QStringLiteral("ran"), qPrintable(file));
        }
    }

    // Opening an item in the system browser must pass its link to the desktop opener, which logs
    // it.
    void anItemsWebLinkOpensInTheDesktopsBrowser() {
        const QString opened = SetUpDesktopOpener();
        TmodNodes* nodes = DockAllNodes();
        QVERIFY(nodes);
        // Row 0's link and title come from the model's own roles, and SelectNode then finds the
        // row again by its title.
        const QModelIndex first = nodes->Model().index(0, 0);
        const QString link = first.data(cNodeListModel::LinkRole).toString();
        QVERIFY(link.startsWith(QStringLiteral("http://")));
        SelectNode(*nodes, first.data(cNodeListModel::TitleRole).toString());
        nodes->OpenInSystemBrowser();
        QTRY_VERIFY_WITH_TIMEOUT(ReadText(opened).contains(link), 10000);
    }

    // A page that starts a download must ask where to save it with a file dialog, and the file
    // must end up at the chosen path with the expected contents.
    void aDownloadAPageStartsIsSavedWhereTheUserSays() {
        BlankBrowser();
        const QString target = QDir::homePath() + QStringLiteral("/chosen/download.bin");
        // The folder is made first so the dialog can save into it.
        QDir().mkpath(QFileInfo(target).absolutePath());
        bool asked = false;
        WhenModalShows([&](QWidget& picker) {
            auto* dialog = qobject_cast<QFileDialog*>(&picker);
            QVERIFY(dialog);
            asked = true;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        // A data URL with a binary type makes the page start a download instead of showing itself.
        FMain->Navigate(QUrl(QStringLiteral("data:application/octet-stream;base64,aGVsbG8=")));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(ReadText(target), QStringLiteral("hello"), 15000);
    }

    // Screenshots the window with all five nodes and an item opened, then the by-channel view with
    // one channel's two nodes.
    void screenshotOfThePopulatedMainWindow() {
        // The all-nodes list holds read and unread items, every enclosure
        // and page state, and the Hebrew item.
        FMain->findChild<QAction*>(QStringLiteral("acQueryNodes"))->trigger();
        QCOMPARE(DockedName(Dock()), QStringLiteral("frmQueryNodes"));
        auto* list = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        QCOMPARE(list->model()->rowCount(), 5);
        // The selected row opened, so the preview shows an item.
        const QRect cell = list->visualRect(list->model()->index(1, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(FMain->findChild<TElidedLabel*>(QStringLiteral("stNodeTitle"))->FullText(),
                 list->model()->index(1, 1).data().toString());
        QTest::qWait(200);
        QVERIFY(QFile::exists(SaveScreenshot(*FMain, QStringLiteral("main-window-all-nodes"))));
        FMain->findChild<QAction*>(QStringLiteral("acNodesByChannel"))->trigger();
        QCOMPARE(DockedName(Dock()), QStringLiteral("frmQueryNodesByChannel"));
        // A channel chosen, so its nodes fill the lower list.
        auto* channels = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvChannel"));
        QVERIFY(channels);
        // Clicking row 1 of the channel list chooses that channel, and its two nodes then fill the
        // lower list.
        const QRect channel = channels->visualRect(channels->model()->index(1, 1));
        QTest::mouseClick(channels->viewport(), Qt::LeftButton, {}, channel.center());
        auto* nodes = Dock().findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        QTRY_COMPARE(nodes->model()->rowCount(), 2);
        QTest::qWait(200);
        QVERIFY(QFile::exists(SaveScreenshot(*FMain, QStringLiteral("main-window-by-channel"))));
    }

    // Refresh all must answer the standard Refresh key and make the engine log an update for a
    // fixture channel, even though none is due.
    void refreshAllUpdatesEveryChannelAtOnce() {
        // The fixture's channels are due in ten years. Last, since their
        // updates then fail (their addresses are a closed port).
        const auto updates = [this] {
            // Counts ActionLog update rows for one fixture channel, chosen by title.
            return FData->Database().QueryInt64(QStringLiteral(
                "select count(*) from ActionLog where Action = 'update channel' and Detail = "
                "'Podcast Hour'"));
        };
        const int64_t before = updates();
        QAction* refreshAll = FMain->findChild<QAction*>(QStringLiteral("acRefreshAll"));
        QCOMPARE(refreshAll->shortcut(), QKeySequence(QKeySequence::Refresh));
        refreshAll->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(updates() > before, 20000);
    }

private:
    // Counts paint events while passing every event through unchanged.
    struct cPaintCounter : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // The bool comparison adds 1 for a paint and 0 otherwise.
            Count += event->type() == QEvent::Paint;
            return false;
        }
    };
    // Throws on every event sent to it, whatever its type.
    struct cRaisingObject : QObject {
        bool event(QEvent*) override { throw EVelmoraError(QStringLiteral("handler failed")); }
    };

    // The panel that holds the docked query window. It must exist, as it is dereferenced without a
    // check.
    QWidget& Dock() { return *FMain->findChild<QWidget*>(QStringLiteral("panDockQuery")); }
    // Each engine schedule pass leaves one such ActionLog row, so tests compare counts before and
    // after to see a pass.
    int64_t SchedulePasses() {
        return FData->Database().QueryInt64(
            QStringLiteral("select count(*) from ActionLog where Action = 'next schedule'"));
    }
    // Triggers the action, types the path into its file dialog as a user
    // would, and returns the text of the message that follows.
    QString Answer(const char* action, const QString& path) {
        QString message;
        // The file dialog's name field is filled and the dialog is done with Accepted. The
        // message-box handler is registered first, so the box that follows is read and closed.
        WhenModalShows([&](QWidget& picker) {
            auto* dialog = qobject_cast<QFileDialog*>(&picker);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            WhenModalShows([&](QWidget& box) {
                message = qobject_cast<QMessageBox*>(&box)->text();
                qobject_cast<QDialog*>(&box)->accept();
            });
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        FMain->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        return message;
    }
    // Adds an unread node of channel 1 dated now. Title and link are quoted with QuotedText, so
    // quotes in the hostile links keep the statement intact.
    void AddTodaysNode(int id, const QString& title, const QString& link) {
        FData->Database().Execute(
            QStringLiteral("insert into Node values(%1,1,%2,'',%3,'h%1','','en','%4',0,0,0,'%4',0)")
                .arg(id)
                .arg(QuotedText(title), QuotedText(link), DateTimeToText(LocalNow())));
    }
    // The node frame of a fresh all-nodes window, the one docked before gone.
    TmodNodes* DockAllNodes() {
        // The previous docked window is deleted later, so deferred deletes are flushed before the
        // search. Otherwise findChild could return the old frame.
        FMain->DockQuery(QueryWindowKind::AllNodes);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Dock().findChild<TmodNodes*>();
    }
    // What a test added beyond the filled database (its ids above 20).
    void RemoveTestNodes() {
        // Test nodes use ids above 20 and their enclosures ids above 120 (node id plus 100). The
        // fixture's 11 to 15 and 111 to 114 stay.
        FData->Database().Execute(QStringLiteral("delete from Node where ID > 20"));
        FData->Database().Execute(QStringLiteral("delete from Node2Enclosure where NodeID > 20"));
        FData->Database().Execute(QStringLiteral("delete from Enclosure where ID > 120"));
    }
    // The browser, made if need be, showing nothing.
    QWebEngineView& BlankBrowser() {
        // Navigate makes the browser on first use, so the web child exists after it. The wait's
        // result is ignored, and callers check the page themselves.
        FMain->Navigate(QUrl(QStringLiteral("about:blank")));
        auto* web = FMain->findChild<QWebEngineView*>(QStringLiteral("web"));
        static_cast<void>(
            QTest::qWaitFor([&] { return web->url() == QUrl(QStringLiteral("about:blank")); }));
        return *web;
    }
    static void SelectNode(TmodNodes& nodes, const QString& title) {
        auto* list = nodes.findChild<QAbstractItemView*>(QStringLiteral("lvNodes"));
        const QAbstractItemModel& model = *list->model();
        int found = -1;
        // The docked list reads its rows once it shows.
        static_cast<void>(QTest::qWaitFor([&] {
            for (int row = 0; row < model.rowCount() && found < 0; ++row)
                if (model.index(row, 1).data().toString() == title)
                    found = row;
            return found >= 0;
        }));
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("no row titled ") + title));
        // Makes the row current and selected, which the node frame's actions then act on.
        list->selectionModel()->setCurrentIndex(
            model.index(found, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The desktop's application for pages, SVG pictures and web addresses
    // (its web browser), found as a
    // freedesktop desktop finds it (xdg-open): a script noting the files it
    // was asked to open in the file whose path it returns.
    static QString SetUpDesktopOpener() {
        // All files are written under the home folder, where the desktop looks up its applications
        // and defaults.
        const QString home = QDir::homePath();
        const QString opened = home + QStringLiteral("/opened.txt");
        const QString script = home + QStringLiteral("/opener.sh");
        // The script appends its first argument as one line to opened.txt. It must be executable
        // to be run.
        WriteFile(script, qPrintable(QStringLiteral("#!/bin/sh\necho \"$1\" >> %1\n").arg(opened)));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home + QStringLiteral("/.local/share/applications"));
        // The entry passes the address or path as %u and claims HTML, SVG, http and https. MP4 is
        // not listed.
        WriteFile(home + QStringLiteral("/.local/share/applications/test-opener.desktop"),
                  qPrintable(QStringLiteral("[Desktop Entry]\nType=Application\nName=Opener\n"
                                            "Exec=%1 %u\nMimeType=text/html;image/svg+xml;"
                                            "x-scheme-handler/http;x-scheme-handler/https;\n")
                                 .arg(script)));
        QDir().mkpath(home + QStringLiteral("/.config"));
        // mimeapps.list makes this entry the default for the same four types.
        WriteFile(home + QStringLiteral("/.config/mimeapps.list"),
                  "[Default Applications]\ntext/html=test-opener.desktop\n"
                  "image/svg+xml=test-opener.desktop\nx-scheme-handler/http=test-opener.desktop\n"
                  "x-scheme-handler/https=test-opener.desktop\n");
        return opened;
    }
    // Returns empty when the file does not exist yet, so polling before the opener has written
    // simply tries again.
    static QString ReadText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Types the address into the add-feed dialog; returns what it then says.
    QString AddFeedAnswering(const QString& url) {
        QString message;
        WhenModalShows([&](QWidget& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            QVERIFY(input);
            input->setTextValue(url);
            WhenModalShows([&](QWidget& box) {
                message = qobject_cast<QMessageBox*>(&box)->text();
                qobject_cast<QDialog*>(&box)->accept();
            });
            input->accept();
        });
        FMain->InsertNewFeed();
        return message;
    }
    // The file is truncated and written. It is closed when the QFile goes out of scope.
    static void WriteFile(const QString& path, const char* text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    int64_t ChannelCount() {
        return FData->Database().QueryInt64(QStringLiteral("select count(*) from Channel"));
    }

    // Declared before FData and FMain, which are destroyed first in reverse order, so the window's
    // references to it and to the data module stay valid while it lives.
    TfrmLoadProgress FLoadProgress;
    std::unique_ptr<TdmVelmora> FData;
    std::unique_ptr<TfrmMainClient> FMain;
};

VELMORA_UI_WINDOW_TEST(MainClientTest)

#include "fMainClientTest.moc"
