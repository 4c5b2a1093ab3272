/*
 * Tests the HTML export dialog against a main database and cache folder that each test fills
 * itself. PutPages replaces the channel and node rows and writes one cache file per saved page.
 * Each test builds a TfrmExportHTML over the one progress window FProgress, and Export clicks the
 * export button while WhenModalShows answers the closing message. FProgressShows counts that
 * progress window's show and hide events, so tests can check how often it appeared and that it was
 * hidden before the message. init empties the temporary target folder FTarget before every test
 * and resets those counts.
 */
#include "ui/export/fExportHTML.h"

#include "UiTestSupport.h"
#include "storage/uConfig.h"
#include "storage/uSQLValue.h"
#include "storage/uSpecialFolder.h"
#include "ui/common/fLoadProgress.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// One page as PutPages writes it: a Node row in channel 1, plus a cache file when Saved is set.
struct cPage {
    int Id;
    QString Title;
    // Written as the last column of the Node row; the first test shows that pages with state 2 or
    // 4, and an archived page with state 1, are not listed.
    int PageState = 1;
    bool Saved = true; // whether the page file is in the cache folder
    // Written through FlagText into the column after the read flag.
    bool Archived = false;
};

// Replaces every node by the pages given, one channel, dated a day apart in
// the order given (oldest first), and their saved files "page <id>".
void PutPages(const QList<cPage>& pages) {
    // Every node and channel row is deleted first, so the dialog sees only the pages of this call.
    cSQLDatabase database;
    database.Open(GetConfig().MainDatabasePath());
    database.Execute(QStringLiteral("delete from Node"));
    database.Execute(QStringLiteral("delete from Channel"));
    database.Execute(QStringLiteral("insert into Channel (ID, Title, IsoLanguageCode) values "
                                    "(1,'Daily Pages','en')"));
    // The cache folder is removed and recreated, so files from an earlier test cannot stand in for
    // a page that is not Saved.
    QDir cache(GetConfig().CacheFolder);
    cache.removeRecursively();
    QDir().mkpath(cache.path());
    QStringList rows;
    // The day counter dates the pages in the order given: the first gets 2024/01/01 08:00:00, the
    // second 2024/01/02 08:00:00, and so on. The list's date order therefore matches the list
    // order.
    int day = 0;
    for (const cPage& page : pages) {
        const QString date =
            QDate(2024, 1, 1).addDays(day++).toString(u"yyyy/MM/dd") + QStringLiteral(" 08:00:00");
        rows << QStringLiteral("(%1,1,%2,'','https://pages.example/%1','g%1','','en','',0,%3,0,"
                               "'%4',%5)")
                    .arg(page.Id)
                    .arg(QuotedText(page.Title), FlagText(page.Archived), date)
                    .arg(page.PageState);
        // A page that is not Saved has no file in the cache, and the export counts it as skipped.
        // Each file holds "page <id>", so a test can tell which page a target file came from.
        if (page.Saved) {
            QFile file(cache.filePath(QStringLiteral("%1.mht").arg(page.Id)));
            // A failing QVERIFY returns only from this helper, but the test is already marked as
            // failed.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("page %1").arg(page.Id).toUtf8());
        }
    }
    // With no pages, no insert is run, since the statement would have nothing after "values"; the
    // folder picker test calls PutPages({}).
    if (!rows.isEmpty())
        database.Execute(QStringLiteral("insert into Node values ") + rows.join(u','));
}

// Gives "(missing)" when the file cannot be opened, so a failed comparison prints a readable value
// instead of an empty one.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Counts how often a window is shown and hidden.
struct cShowCounter : QObject {
    int Shown = 0;
    int Hidden = 0;
    // Each comparison adds 0 or 1 to its counter. Returning false lets every event still reach the
    // window.
    bool eventFilter(QObject*, QEvent* event) override {
        Shown += event->type() == QEvent::Show;
        Hidden += event->type() == QEvent::Hide;
        return false;
    }
};

} // namespace

class ExportHTMLTest : public QObject {
    Q_OBJECT

private slots:
    // The filter is installed once for all tests, because FProgress lives as long as the test
    // object; init resets the counts.
    void initTestCase() { FProgress.installEventFilter(&FProgressShows); }
    void init() {
        // Removing and recreating the folder leaves it empty, so entryList shows only what this
        // test exported.
        QVERIFY(FTarget.isValid());
        QDir(FTarget.path()).removeRecursively();
        QDir().mkpath(FTarget.path());
        FProgressShows.Shown = FProgressShows.Hidden = 0;
    }

    // No listed page: the export still reports zero counts, accepts the dialog and shows the
    // progress window once. The directory box starts at the personal folder.
    void noDownloadedPageGivesAnEmptyListAndACleanClose() {
        PutPages({{1, QStringLiteral("Requested"), 2},
                  {2, QStringLiteral("Failed"), 4},
                  {3, QStringLiteral("Archived"), 1, true, true}});
        TfrmExportHTML window(FProgress);
        QCOMPARE(List(window).model()->rowCount(), 0);
        QCOMPARE(Directory(window).text(), cSpecialFolder::GetPersonalFolder());
        Directory(window).setText(FTarget.path());
        QCOMPARE(Export(window), QStringLiteral("Pages exported: 0. Pages skipped: 0."));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(QDir(FTarget.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(FProgressShows.Shown, 1);
        QVERIFY(!FProgress.isVisible());
    }

    // 105 pages are written a day apart. Only the 100 oldest, ids 1 to 100, are listed in date
    // order and copied under their titles.
    void onlyTheHundredOldestPagesAreListedAndExported() {
        QList<cPage> pages;
        for (int id = 1; id <= 105; ++id)
            pages << cPage{id, QStringLiteral("Page %1").arg(id)};
        PutPages(pages);
        TfrmExportHTML window(FProgress);
        const QAbstractItemModel& rows = *List(window).model();
        QCOMPARE(rows.rowCount(), 100);
        QCOMPARE(rows.columnCount(), 4);
        const QStringList header = {rows.headerData(0, Qt::Horizontal).toString(),
                                    rows.headerData(1, Qt::Horizontal).toString(),
                                    rows.headerData(2, Qt::Horizontal).toString(),
                                    rows.headerData(3, Qt::Horizontal).toString()};
        QCOMPARE(header, QStringList({"Channel's Title", "Node's Title", "Node's URL", "Date"}));
        QCOMPARE(rows.index(0, 0).data().toString(), QStringLiteral("Daily Pages"));
        QCOMPARE(rows.index(0, 1).data().toString(), QStringLiteral("Page 1"));
        QCOMPARE(rows.index(0, 2).data().toString(), QStringLiteral("https://pages.example/1"));
        QCOMPARE(rows.index(0, 3).data().toString(), QStringLiteral("2024/01/01 08:00:00"));
        QCOMPARE(rows.index(99, 1).data().toString(), QStringLiteral("Page 100"));

        Directory(window).setText(FTarget.path());
        QCOMPARE(Export(window), QStringLiteral("Pages exported: 100. Pages skipped: 0."));
        const QDir target(FTarget.path());
        QCOMPARE(target.entryList(QDir::Files).size(), 100);
        // A target file is named after the page title plus ".mht", so "Page 100.mht" is there and
        // "Page 101.mht" is not.
        QVERIFY(target.exists(QStringLiteral("Page 100.mht")));
        QVERIFY(!target.exists(QStringLiteral("Page 101.mht")));
    }

    // The pages in date order: the first of two with the same safe title
    // wins, an earlier export is kept, a page without its file is skipped,
    // and the progress window is gone before the closing message.
    void eachPageIsCopiedOnceNeverOverAFileAndSkipsAreCounted() {
        // Expected results: "Q&A: news. today" is saved as "Q_A: news_ today.mht". "Same/title"
        // and "Same?title" both become "Same_title", so page 3 is skipped. "Kept" already exists
        // and is skipped. "Lost" has no cache file and is skipped. That makes 3 exported (1, 2, 6)
        // and 3 skipped.
        PutPages({{1, QStringLiteral("Q&A: news. today")},
                  {2, QStringLiteral("Same/title")},
                  {3, QStringLiteral("Same?title")},
                  {4, QStringLiteral("Kept")},
                  {5, QStringLiteral("Lost"), 1, false},
                  {6, QStringLiteral("Last")}});
        const QDir target(FTarget.path());
        {
            // The inner scope closes the file before the export runs, so its text is on disk.
            QFile earlier(target.filePath(QStringLiteral("Kept.mht")));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export");
        }
        TfrmExportHTML window(FProgress);
        window.show();
        // A trailing separator is not doubled.
        Directory(window).setText(FTarget.path() + QLatin1Char('/'));
        bool progressGoneFirst = false;
        const QString message = Export(window, &progressGoneFirst);
        // More text follows the counts after the newline, so only the start is compared.
        QVERIFY(message.startsWith(QStringLiteral("Pages exported: 3. Pages skipped: 3.\n")));
        QVERIFY(progressGoneFirst);
        QCOMPARE(FProgressShows.Shown, 1);
        QVERIFY(!FProgress.isVisible());
        auto* gauge = FProgress.findChild<QProgressBar*>(QStringLiteral("pbGauge"));
        // The gauge goes up once per listed page, skipped ones included: 6 of 6.
        QCOMPARE(gauge->maximum(), 6);
        QCOMPARE(gauge->value(), 6);

        QCOMPARE(target.entryList(QDir::Files),
                 QStringList({"Kept.mht", "Last.mht", "Q_A: news_ today.mht", "Same_title.mht"}));
        QCOMPARE(Contents(target.filePath(QStringLiteral("Q_A: news_ today.mht"))), "page 1");
        QCOMPARE(Contents(target.filePath(QStringLiteral("Same_title.mht"))), "page 2");
        QCOMPARE(Contents(target.filePath(QStringLiteral("Kept.mht"))), "earlier export");
        QCOMPARE(Contents(target.filePath(QStringLiteral("Last.mht"))), "page 6");
        // The list is left on its last row, the page with id 6.
        QCOMPARE(List(window).currentIndex().row(), 5);
    }

    // TargetPath does not double a trailing separator, gives an empty path for an empty folder,
    // and keeps a leading colon in the name.
    void targetPathsJoinFolderAndNameWithOneSeparator() {
        QCOMPARE(TfrmExportHTML::TargetPath(QStringLiteral("/tmp/out"), QStringLiteral("a.mht")),
                 QStringLiteral("/tmp/out/a.mht"));
        QCOMPARE(TfrmExportHTML::TargetPath(QStringLiteral("/tmp/out/"), QStringLiteral("a.mht")),
                 QStringLiteral("/tmp/out/a.mht"));
        QCOMPARE(TfrmExportHTML::TargetPath(QString(), QStringLiteral("a.mht")), QString());
        QCOMPARE(TfrmExportHTML::TargetPath(QStringLiteral("/tmp/out"),
                                            QStringLiteral(":Colon title_ Part 1.mht")),
                 QStringLiteral("/tmp/out/:Colon title_ Part 1.mht"));
    }

    void cancelClosesWithoutCopying() {
        PutPages({{1, QStringLiteral("One")}});
        TfrmExportHTML window(FProgress);
        Directory(window).setText(FTarget.path());
        // A zero-delay timer clicks Cancel only once exec's event loop is running. Without it,
        // exec would wait for a user.
        QTimer::singleShot(0, &window, [&window] {
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btCancel")),
                              Qt::LeftButton);
        });
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        QCOMPARE(QDir(FTarget.path()).entryList(QDir::Files), QStringList());
        // Cancel never shows the progress window and copies nothing.
        QCOMPARE(FProgressShows.Shown, 0);
    }

    void theFolderPickerReplacesTheDirectoryOnlyWhenConfirmed() {
        PutPages({});
        TfrmExportHTML window(FProgress);
        window.show();
        const QString before = Directory(window).text();
        QString title;
        // The first picker is rejected, so the directory box must keep its earlier text.
        WhenModalShows([&title](QWidget& picker) {
            title = picker.windowTitle();
            qobject_cast<QDialog*>(&picker)->reject();
        });
        window.ChooseDirectory();
        QCOMPARE(title, QStringLiteral("Choose a directory"));
        QCOMPARE(Directory(window).text(), before);

        // The chosen folder must exist before the picker gets it.
        const QString chosen = FTarget.path() + QStringLiteral("/picked");
        QVERIFY(QDir().mkpath(chosen));
        WhenModalShows([&chosen](QWidget& picker) {
            auto* dialog = qobject_cast<QFileDialog*>(&picker);
            QVERIFY(dialog);
            // The user types the folder's path into the picker's name box.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        window.ChooseDirectory();
        QCOMPARE(Directory(window).text(), chosen);
    }

    // Saves screenshots of the export dialog with row 1 current, and of the progress window.
    void screenshotsOfTheExportAndProgressWindows() {
        PutPages({{1, QStringLiteral("Why the sky is blue")},
                  {2, QStringLiteral("Q&A: feeds, folders and files")},
                  {3, QStringLiteral("Episode 42: Feeds all the way down")}});
        TfrmExportHTML window(FProgress);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        List(window).setCurrentIndex(List(window).model()->index(1, 0));
        QVERIFY(QFile::exists(SaveScreenshot(window, QStringLiteral("export-window"))));

        // Drives the progress window directly and leaves the gauge at 1 of 3. The 205 by 63 check
        // fixes the window's contents size.
        FProgress.ShowProgress();
        FProgress.SetMaximum(3);
        FProgress.Step();
        QCOMPARE(FProgress.contentsRect().size(), QSize(205, 63));
        QVERIFY(QFile::exists(SaveScreenshot(FProgress, QStringLiteral("load-progress"))));
        FProgress.HideProgress();
    }

private:
    // The widgets are found by object name; if a name changes, findChild gives null and the
    // dereference fails.
    static QAbstractItemView& List(TfrmExportHTML& window) {
        return *window.findChild<QAbstractItemView*>(QStringLiteral("lvNode"));
    }
    static QLineEdit& Directory(TfrmExportHTML& window) {
        return *window.findChild<QLineEdit*>(QStringLiteral("edDirectory"));
    }

    // Clicks "Do the export" and answers the closing message; returns its
    // text. progressGoneFirst: whether the progress window was hidden when
    // the message came.
    QString Export(TfrmExportHTML& window, bool* progressGoneFirst = nullptr) {
        window.show();
        QString message;
        // progressGoneFirst is true only if the progress window was hidden at least once and is
        // not visible when the message comes.
        WhenModalShows([&](QWidget& box) {
            if (progressGoneFirst)
                *progressGoneFirst = !FProgress.isVisible() && FProgressShows.Hidden > 0;
            auto* shown = qobject_cast<QMessageBox*>(&box);
            QVERIFY(shown);
            message = shown->text();
            shown->accept();
        });
        // The handler is registered before the click, because the message is modal; message is
        // filled by the time the click returns.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btExport")),
                          Qt::LeftButton);
        return message;
    }

    // A fresh temporary folder for the test object; init empties it before every test.
    QTemporaryDir FTarget;
    // One progress window passed to every dialog, so its show and hide counts carry across one
    // test's export.
    TfrmLoadProgress FProgress;
    cShowCounter FProgressShows;
};

VELMORA_UI_TEST(ExportHTMLTest)
#include "fExportHTMLTest.moc"
