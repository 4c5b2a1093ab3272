/*
 * A dialog that lists the pages ready for export and copies each page's cached file into a chosen
 * folder. It reads the pages on its own connection when it is built. Its list model reads the
 * table rows directly, each time the view asks. DoExport disables the dialog and drives the
 * progress window through the copies. It then reports the exported and skipped counts and closes
 * the dialog as accepted.
 */
#include "ui/export/fExportHTML.h"

#include "storage/uConfig.h"
#include "storage/uSpecialFolder.h"
#include "ui/chrome/uReportList.h"
#include "ui/common/fLoadProgress.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The exportable items, read from their rows as the list paints them.
class cPagesModel : public QAbstractTableModel {
public:
    // The model keeps a reference to the table and copies nothing, so the row count and the text
    // always come from the table as it currently stands.
    cPagesModel(const cNodeChannelTable& pages, QObject* parent)
        : QAbstractTableModel(parent), FPages(pages) {}

    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: no item has children.
        return parent.isValid() ? 0 : FPages.Count();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(std::size(Columns));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // The row must be in range; the view asks only for rows below the count that rowCount
        // returned.
        const cNodeChannel& page = *FPages.Record(index.row());
        switch (index.column()) {
        case 0:
            return page.ChannelTitle();
        case 1:
            return page.Title();
        case 2:
            return page.Link();
        case 3:
            return page.DateTimeNode_UTC();
        }
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // A section indexes the four entries of Columns, one title for each column that
        // columnCount reports.
        return QString::fromUtf8(Columns[section].Title);
    }

    struct cColumn {
        const char* Title;
        int Width;
    };
    // The widths are in pixels; the constructor applies them to the list.
    static constexpr cColumn Columns[] = {
        {"Channel's Title", 200}, {"Node's Title", 200}, {"Node's URL", 200}, {"Date", 100}};

private:
    const cNodeChannelTable& FPages;
};

// With 3 exported and 0 skipped, the text is "Pages exported: 3. Pages skipped: 0." with no second
// line; the explanation is added only when at least one page was skipped.
QString ExportSummary(int exported, int skipped) {
    QString summary =
        QStringLiteral("Pages exported: %1. Pages skipped: %2.").arg(exported).arg(skipped);
    if (skipped > 0)
        summary += QStringLiteral("\nA page is skipped when a file of its name is in the folder "
                                  "already, or when it cannot be copied there.");
    return summary;
}

} // namespace

TfrmExportHTML::TfrmExportHTML(TfrmLoadProgress& loadProgress, QWidget* parent)
    : QDialog(parent), FLoadProgress(loadProgress), FPages(FDatabase), FList(new QTreeView(this)),
      FDirectory(new QLineEdit(this)) {
    setObjectName(QStringLiteral("frmExportHTML"));
    setWindowTitle(QStringLiteral("frmExportHTML"));
    resize(812, 579);
    FDatabase.Open(GetConfig().MainDatabasePath());
    // The connection must be open before this query runs, and the list shows only the rows it
    // reads here.
    FPages.QueryPagesToExport();

    FList->setObjectName(QStringLiteral("lvNode"));
    SetUpReportList(*FList, false);
    FList->setMinimumSize(681, 409);
    FList->setModel(new cPagesModel(FPages, FList));
    for (int column = 0; column < int(std::size(cPagesModel::Columns)); ++column)
        FList->setColumnWidth(column, cPagesModel::Columns[column].Width);

    auto* choose = new QPushButton(QStringLiteral("Directory to export to"), this);
    choose->setObjectName(QStringLiteral("btDirectory"));
    connect(choose, &QPushButton::clicked, this, &TfrmExportHTML::ChooseDirectory);
    FDirectory->setObjectName(QStringLiteral("edDirectory"));
    FDirectory->setMinimumWidth(553);
    // The folder box starts at the user's personal folder.
    FDirectory->setText(cSpecialFolder::GetPersonalFolder());
    auto* doExport = new QPushButton(QStringLiteral("Do the export"), this);
    doExport->setObjectName(QStringLiteral("btExport"));
    // As the default button, it runs the export when Enter is pressed.
    doExport->setDefault(true);
    connect(doExport, &QPushButton::clicked, this, &TfrmExportHTML::DoExport);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(choose);
    folderRow->addWidget(FDirectory, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(doExport);
    buttonRow->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addLayout(folderRow);
    layout->addLayout(buttonRow);
}

TfrmExportHTML::~TfrmExportHTML() = default;

QString TfrmExportHTML::TargetPath(const QString& folder, const QString& fileName) {
    // An empty box names no folder (QDir would take the working directory).
    if (folder.isEmpty())
        return QString();
    // Joined by hand: QDir::filePath takes a name that starts with ":" (a
    // title may) for a resource path of its own and drops the folder.
    QString path = QDir::fromNativeSeparators(folder);
    // A folder of "/home/u/out" and a file name of "a.html" give "/home/u/out/a.html"; a folder
    // that already ends in a slash does not get a second one.
    if (!path.endsWith(u'/'))
        path += u'/';
    return QDir::toNativeSeparators(path + fileName);
}

// QFileDialog::getExistingDirectory stands for the shell's folder picker
// (SHBrowseForFolder): folders of the file system only, starting at the
// desktop (the home folder where there is no desktop folder).
void TfrmExportHTML::ChooseDirectory() {
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QDir(start).exists())
        start = QDir::homePath();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Choose a directory"), start);
    // Cancelling the picker returns an empty string, so the box keeps whatever it held.
    if (!chosen.isEmpty())
        FDirectory->setText(QDir::toNativeSeparators(chosen));
}

void TfrmExportHTML::DoExport() {
    const QString folder = FDirectory->text();
    const QString cache = GetConfig().CacheFolder;
    int exported = 0;
    int skipped = 0;
    {
        // The buttons wait while the progress window lets events through.
        setEnabled(false);
        FLoadProgress.ShowProgress();
        FLoadProgress.SetMaximum(FPages.Count());
        // The guard hides the progress window and enables the dialog again when the block ends,
        // even if the loop throws.
        const auto done = qScopeGuard([this] {
            FLoadProgress.HideProgress();
            setEnabled(true);
        });
        for (int row = 0; row < FPages.Count(); ++row) {
            // Selecting each row in turn makes the list follow the copying.
            FList->setCurrentIndex(FList->model()->index(row, 0));
            const cNodeChannel& page = *FPages.Record(row);
            // QFile::copy never overwrites: it stands for CopyFileW with
            // bFailIfExists.
            if (QFile::copy(cache + page.PageCacheName(),
                            TargetPath(folder, page.ExportFileName())))
                ++exported;
            else
                ++skipped;
            FLoadProgress.Step();
        }
    }
    // The summary appears only after the guard has run, so the progress window is already hidden
    // and the dialog enabled again.
    QMessageBox::information(this, QStringLiteral("Velmora"), ExportSummary(exported, skipped));
    // The dialog closes as accepted even when every page was skipped.
    accept();
}
