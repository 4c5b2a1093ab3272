/*
 * Exercises first start and later starts of the main window in a home that has no Velmora folder
 * when the run begins. QTest runs the slots in declaration order, and they share what is on disk.
 * The first test creates the folders and databases through PrepareDataFiles, the later window
 * tests open TfrmMainClient on them, and the restore test reads what its own first window saved.
 * Each test that builds a TfrmMainClient calls StopEngine on it before it is destroyed, and
 * cleanupTestCase shuts down the shared thread pool.
 */
#include "ui/shell/uStartUp.h"

#include "TestHttpServer.h"
#include "UiTestSupport.h"
#include "engine/uThreadPool.h"
#include "storage/uConfig.h"
#include "storage/uErrors.h"
#include "storage/uSQLDataTabRec.h"
#include "ui/common/dVelmora.h"
#include "ui/common/fLoadProgress.h"
#include "ui/shell/fMainClient.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>

// Run in a home without any Velmora folder, as on a new account.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void aNewAccountGetsItsFolderAndAWindowSayingWhereToBegin() {
        const cConfig& config = GetConfig();
        // The run must start without the root folder; otherwise nothing here proves that
        // PrepareDataFiles created it.
        QVERIFY(!QFileInfo::exists(config.RootFolder));
        PrepareDataFiles();
        for (const QString& path : {config.DataFolder, config.CacheFolder, config.ImageCacheFolder,
                                    config.MainDatabasePath(), config.ArchiveDatabasePath()})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        {
            TdmVelmora data;
            TfrmLoadProgress loadProgress;
            TfrmMainClient window(data, loadProgress);
            window.resize(1006, 721);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* status = window.findChild<QLabel*>(QStringLiteral("panStatus"));
            QVERIFY(status);
            QCOMPARE(status->text(), QStringLiteral("No feeds yet: Channel > Insert a new feed "
                                                    "(Ctrl+N), or File > Import subscriptions"));
            QVERIFY(!SaveScreenshot(window, QStringLiteral("first-start")).isEmpty());
            window.StopEngine();
        }
        // The next start finds everything in place and creates nothing.
        const QDateTime made = QFileInfo(config.MainDatabasePath()).lastModified();
        // An unchanged modification time shows that the second call neither recreated nor rewrote
        // the main database.
        PrepareDataFiles();
        QCOMPARE(QFileInfo(config.MainDatabasePath()).lastModified(), made);
    }

    // A first feed added in the window shows in the list once fetched; new
    // items of a later pass wait behind a bar until the user asks, and the
    // list then keeps the item the user was on.
    void aFirstFeedShowsOnceFetchedAndLaterItemsWaitBehindABar() {
        cTestHttpServer server;
        auto feed = server.Serve("/feed.xml", FeedOf({"One", "Two"}));
        TdmVelmora data;
        TfrmLoadProgress loadProgress;
        TfrmMainClient window(data, loadProgress);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = window.findChild<QPushButton*>(QStringLiteral("btNewItems"));
        QVERIFY(bar);
        QString said;
        // The handler for the message box is registered before the input dialog is accepted,
        // because accepting lets InsertNewFeed go on and open that box.
        WhenModalShows([&](QWidget& dialog) {
            qobject_cast<QInputDialog*>(&dialog)->setTextValue(server.Url("/feed.xml"));
            WhenModalShows([&](QWidget& box) {
                said = qobject_cast<QMessageBox*>(&box)->text();
                qobject_cast<QDialog*>(&box)->accept();
            });
            qobject_cast<QDialog*>(&dialog)->accept();
        });
        window.InsertNewFeed();
        QCOMPARE(said, QStringLiteral("Channel was successfully added to database"));
        QTreeView& list = *window.findChild<QTreeView*>(QStringLiteral("lvNodes"));
        // Fetching is asynchronous, so this waits up to 30 s for both items to appear.
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 2, 30000);
        QVERIFY(bar->isHidden());

        // Titles are in column 1; value(0) yields an invalid index when nothing matches, which the
        // next check catches.
        const QModelIndex two =
            list.model()
                ->match(list.model()->index(0, 1), Qt::DisplayRole, QStringLiteral("Two"))
                .value(0);
        QVERIFY(two.isValid());
        list.selectionModel()->setCurrentIndex(two, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        // Only "Three" is new because each guid repeats its title. The list must stay at two rows
        // while the bar announces the new item.
        auto more = server.Serve("/feed.xml", FeedOf({"One", "Two", "Three"}));
        window.RefreshAllChannels();
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
        QCOMPARE(bar->text(), QStringLiteral("1 new item: show"));
        QCOMPARE(list.model()->rowCount(), 2);
        QVERIFY(!SaveScreenshot(window, QStringLiteral("new-items-bar")).isEmpty());

        // The window is made active so that Ctrl+R reaches the list's shortcut.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&list, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(list.model()->rowCount(), 3);
        QVERIFY(bar->isHidden());
        // After the new rows are shown, the current row must still be "Two", and its whole row
        // selected.
        QCOMPARE(list.currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("Two"));
        QVERIFY(list.selectionModel()->isRowSelected(list.currentIndex().row(), QModelIndex()));
        window.StopEngine();
    }

    // Size, place, the dock's width and the docked list come back at the
    // next start; the lists keep their share of a wider window.
    void theWindowOpensAgainAsTheUserLeftIt() {
        // The data module and the progress form outlive both windows, so the second window reads
        // what the first one saved.
        TdmVelmora data;
        TfrmLoadProgress loadProgress;
        QSize leftAt;
        QList<int> dockAndBrowser;
        {
            TfrmMainClient window(data, loadProgress);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(DockedList(window), QStringLiteral("frmQueryRecentNodes"));
            auto* splitter = window.findChild<QSplitter*>(QStringLiteral("splPan"));
            const int dockBefore = splitter->sizes()[0];
            // Widening by 400 px must grow the dock by more than 50 px, which shows that the lists
            // keep their share of the width.
            window.resize(window.width() + 400, window.height());
            QTRY_VERIFY(splitter->sizes()[0] > dockBefore + 50);
            splitter->setSizes({360, splitter->width() - 360});
            // Switches the docked list, so the second start must bring back the user's choice
            // rather than the default.
            window.findChild<QAction*>(QStringLiteral("acQueryNodes"))->trigger();
            leftAt = window.size();
            dockAndBrowser = splitter->sizes();
            window.close();
            window.StopEngine();
        }
        TfrmMainClient again(data, loadProgress);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), leftAt);
        QCOMPARE(again.findChild<QSplitter*>(QStringLiteral("splPan"))->sizes(), dockAndBrowser);
        QCOMPARE(DockedList(again), QStringLiteral("frmQueryNodes"));
        again.StopEngine();
    }

    // Once the Velmora folder exists, what is missing in it may be on a
    // drive not mounted yet: it is named, with how to create it.
    void aMissingDatabaseOrDataFolderIsNamedWithHowToCreateIt() {
        const cConfig& config = GetConfig();
        const QString database = config.MainDatabasePath();
        // The database is moved aside only for this check and moved back at once, so later tests
        // still find it.
        QVERIFY(QFile::rename(database, database + QStringLiteral(".away")));
        QCOMPARE(StartUpError(),
                 QStringLiteral("Missing database \"%1\": run \"velmora-cli init\" to create it")
                     .arg(database));
        QVERIFY(QFile::rename(database + QStringLiteral(".away"), database));

        // The data folder is moved within the root folder, so the root still exists and the
        // message names the missing data folder.
        const QString away = config.RootFolder + QStringLiteral("/data-away");
        QVERIFY(QDir().rename(config.DataFolder, away));
        QCOMPARE(StartUpError(),
                 QStringLiteral("Missing data folder \"%1\": run \"velmora-cli init\" to create "
                                "it")
                     .arg(config.DataFolder));
        // PrepareDataFiles must report the missing folder without recreating it.
        QVERIFY(!QFileInfo::exists(config.DataFolder));
        QVERIFY(QDir().rename(away, config.DataFolder));
    }

    void aDamagedDatabaseIsNamedWithTheWayOut() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' make a file that Open rejects. If Open throws nothing, "shown" stays
        // empty and the prefix check fails.
        file.write(QByteArray(8192, 'x'));
        file.close();
        QString shown;
        try {
            cSQLDatabase damaged;
            damaged.Open(path);
        } catch (const EVelmoraError& error) {
            shown = StartUpFailureMessage(error);
        }
        QVERIFY2(shown.startsWith(
                     QStringLiteral("Database \"%1\": the file is not a database").arg(path)),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("Restore the file from a backup, or move it away "
                                               "and run \"velmora-cli init\" to start with an "
                                               "empty one.")),
                 qPrintable(shown));
        // Other failures are shown as they are.
        QCOMPARE(StartUpFailureMessage(EVelmoraError(QStringLiteral("Something else"))),
                 QStringLiteral("Something else"));
    }

    // Stops the pool's threads after the last test, while Qt is still running.
    void cleanupTestCase() { GetThreadPool().Shutdown(); }

private:
    // An RSS feed of items with these titles, dated an hour ago.
    static cTestEndpoint FeedOf(const QStringList& titles) {
        // Each guid repeats its title, so a later fetch recognises the items it already has. The
        // date is an hour in the past.
        QByteArray body = "<rss version=\"2.0\"><channel><title>First feed</title>";
        const QByteArray date =
            QDateTime::currentDateTime().addSecs(-3600).toString(Qt::RFC2822Date).toUtf8();
        for (const QString& title : titles)
            body += "<item><title>" + title.toUtf8() + "</title><guid>" + title.toUtf8() +
                    "</guid><pubDate>" + date + "</pubDate></item>";
        cTestEndpoint endpoint;
        endpoint.Body = body + "</channel></rss>";
        return endpoint;
    }
    static QString DockedList(QWidget& window) {
        // Returns the name of the first direct child of the dock, or an empty string when the dock
        // holds none.
        QWidget* docked = window.findChild<QWidget*>(QStringLiteral("panDockQuery"))
                              ->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        return docked ? docked->objectName() : QString();
    }
    // Returns the start-up error message, or an empty string when PrepareDataFiles succeeds.
    static QString StartUpError() {
        try {
            PrepareDataFiles();
        } catch (const EVelmoraError& error) {
            return error.Message();
        }
        return QString();
    }
};

VELMORA_UI_NEW_ACCOUNT_TEST(StartUpTest)

#include "uStartUpTest.moc"
