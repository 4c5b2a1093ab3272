/*
 * A modeless window that lists channels from a cChannelDetailModel on the left and shows the
 * selected one in a form on the right. FCurrentRow ties the two together: ShowChannel sets it to
 * the selected row, ClearDetails sets it to -1, and the edit handlers of the frequency field,
 * media box and refresh box write to the model only while it is not negative. Edits go to the
 * model row by row, and Apply changes hands them on through the model's ApplyChanges, which tells
 * the data module that channels may be due when it reports true. A model reset empties the form
 * and refits the columns.
 */
#include "ui/channels/fChannelDetail.h"

#include "engine/uSubscriptions.h"
#include "model/uOMEnclosure.h"
#include "ui/channels/uChannelDetailModel.h"
#include "ui/chrome/uElidedLabel.h"
#include "ui/chrome/uReportList.h"
#include "ui/chrome/uWindowChrome.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uAddFeed.h"
#include "ui/common/uListErrors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

namespace {

// Long titles are cut rather than pushing the counters out of sight.
constexpr int WidestTitle = 200;

} // namespace

// The model is parented to the window, so it is destroyed with it.
TfrmChannelDetail::TfrmChannelDetail(TdmVelmora& data, QWidget* parent)
    // An owned dialog, which window managers keep off the taskbar and above
    // the main window, yet modeless and as large as the user likes.
    // Naming one button hint names them all: the title, menu and close
    // button are listed with the maximize button.
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      FData(data), FModel(new cChannelDetailModel(data, this)) {
    setObjectName(QStringLiteral("frmChannelDetail"));
    setWindowTitle(QStringLiteral("frmChannelDetail"));
    // Closing destroys the window, so the Escape shortcut below both closes and deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // A first size, so that the widths measured at the end of the constructor have a window to fit
    // into.
    ResizeWithinScreen(*this, QSize(979, 563));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither the list nor the form can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    FList = new QTreeView(splitter);
    FList->setObjectName(QStringLiteral("lvChannel"));
    FList->setModel(FModel);
    SetUpReportList(*FList, false);
    splitter->addWidget(FList);
    QWidget* panel = CreateDetailPanel();
    splitter->addWidget(panel);
    // Width gained when the window grows goes to the form, not the list.
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The panel follows the selected row, chosen by mouse or keyboard; not
    // the current one, which the list sets by itself when it takes the focus.
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = SelectedReportRow(*FList);
        if (row >= 0)
            ShowChannel(row);
    });
    // Connected before Requery below, so a reset raised by that first query already clears the
    // form and fits the columns before the widths are measured.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        ClearDetails();
        FitColumns();
    });
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);
    // The Delete key acts only while the list has the focus, so it does not remove a channel while
    // the user types in the frequency field.
    auto* remove = new QShortcut(QKeySequence::Delete, FList);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        // RemoveCurrentChannel reads the selected row, so the row that has the keyboard focus is
        // selected first when nothing is.
        SelectCurrentRowIfNoneSelected(*FList);
        RemoveCurrentChannel();
    });
    FModel->Requery();
    // The list as wide as its columns, the window widened for the panel's
    // texts and buttons when needed and the screen allows; on a small screen
    // the list gives up width first, since the panel holds the buttons.
    const int listWidth =
        FList->header()->length() + FList->verticalScrollBar()->sizeHint().width();
    const int panelWidth = panel->sizeHint().width() + splitter->handleWidth();
    // The window is widened only when the list and form together need more than its present width;
    // ResizeWithinScreen keeps it inside the screen.
    ResizeWithinScreen(*this, QSize(std::max(width(), listWidth + panelWidth), height()));
    // For example, with a 979-pixel window, a 600-pixel list and a 500-pixel form: if the screen
    // allows 1100 pixels, the list gets 600. If the window stays at 979, the list gets min(600,
    // 479) = 479. If the form alone is wider than the window, the list gets 0.
    const int listShown = std::max(0, std::min(listWidth, width() - panelWidth));
    splitter->setSizes({listShown, width() - listShown});
}

QWidget* TfrmChannelDetail::CreateDetailPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("panDetail"));
    auto* form = new QFormLayout(panel);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each call adds a selectable, elided label as the next row of the form, so the calls below
    // fix the order of the rows.
    auto text = [panel, form](const char* name, const QString& caption) {
        auto* label = new TElidedLabel(QString(), panel);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, label);
        return label;
    };
    FChannelId = text("stChannelID", QStringLiteral("Channel ID"));
    FChannelTitle = text("stChannelTitle", QStringLiteral("Title"));
    FDescription = text("stChannelDescription", QStringLiteral("Description"));
    FLastUpdateOk = text("stLastUpdateOk", QStringLiteral("Last update OK"));
    FLastUpdateTime = text("stLastUpdateTime", QStringLiteral("Last update"));
    FFrequency = new QLineEdit(panel);
    FFrequency->setObjectName(QStringLiteral("edFrequency"));
    FFrequency->setToolTip(QStringLiteral("Days, hours and minutes between two updates"));
    // The field is as wide as the sample text "d:00h:00m:00" plus 24 pixels.
    FFrequency->setMaximumWidth(
        FFrequency->fontMetrics().horizontalAdvance(QStringLiteral("d:00h:00m:00")) + 24);
    form->addRow(QStringLiteral("Frequency"), FFrequency);
    FChannelUrl = text("stChannelURL", QStringLiteral("URL"));
    FCounters = text("stChannelStat", QStringLiteral("Total, unread, new"));
    FLastDownloadFailure = text("stLastDownloadFailure", QStringLiteral("Last failed download"));
    FMedia = new QComboBox(panel);
    FMedia->setObjectName(QStringLiteral("cbMedia"));
    FMedia->setToolTip(QStringLiteral("What becomes of the files (audio, video) new items carry"));
    // Each item carries its enclosure status as data. ShowChannel finds the item by that data, and
    // the activated handler reads it back.
    FMedia->addItem(QStringLiteral("not offered"), int(dsNothing));
    FMedia->addItem(QStringLiteral("offered"), int(dsOffered));
    FMedia->addItem(QStringLiteral("download new ones"), int(dsRequested));
    FMedia->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FMedia->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    form->addRow(QStringLiteral("Media"), FMedia);
    FAskRefresh = new QCheckBox(QStringLiteral("Refresh channel ASAP"), panel);
    FAskRefresh->setObjectName(QStringLiteral("cbAskRefresh"));
    form->addRow(QString(), FAskRefresh);

    // Each change of the text goes to the model for the row shown. With no row shown (-1), the
    // text is dropped.
    connect(FFrequency, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (FCurrentRow >= 0)
            FModel->SetFrequencyText(FCurrentRow, typed);
    });
    // Only the user's choice is an edit, not the panel showing a channel.
    connect(FMedia, &QComboBox::activated, this, [this](int index) {
        if (FCurrentRow >= 0)
            FModel->SetDefaultEnclosureStatus(
                FCurrentRow, static_cast<uint8_t>(FMedia->itemData(index).toInt()));
    });
    // Setting the box in ShowChannel also emits toggled, so the row shown receives the state it
    // already had.
    connect(FAskRefresh, &QCheckBox::toggled, this, [this](bool asap) {
        if (FCurrentRow >= 0)
            FModel->SetRefreshAsap(FCurrentRow, asap);
    });

    auto* buttons = new QHBoxLayout;
    auto button = [panel, buttons](const char* name, const QString& caption) {
        auto* pushButton = new QPushButton(caption, panel);
        pushButton->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(pushButton);
        return pushButton;
    };
    connect(button("btAddNode", QStringLiteral("Add a channel")), &QPushButton::clicked, this,
            &TfrmChannelDetail::AddChannel);
    connect(button("btDelete", QStringLiteral("Remove current channel")), &QPushButton::clicked,
            this, &TfrmChannelDetail::RemoveCurrentChannel);
    QPushButton* apply = button("btApplyChange", QStringLiteral("Apply changes"));
    apply->setToolTip(QStringLiteral("Apply change to current channel"));
    connect(apply, &QPushButton::clicked, this, &TfrmChannelDetail::ApplyChanges);
    buttons->addStretch(1);
    form->addRow(buttons);
    return panel;
}

void TfrmChannelDetail::ShowChannel(int row) {
    // Set before the widgets are filled, so the change signals they emit address this row and not
    // the one shown before.
    FCurrentRow = row;
    const QModelIndex channel = FModel->index(row, 0);
    FChannelId->SetFullText(channel.data(cChannelDetailModel::ChannelIdRole).toString());
    FChannelTitle->SetFullText(channel.data(cChannelDetailModel::TitleRole).toString());
    FDescription->SetFullText(channel.data(cChannelDetailModel::DescriptionRole).toString());
    FLastUpdateOk->SetFullText(channel.data(cChannelDetailModel::LastUpdateOkRole).toString());
    FLastUpdateTime->SetFullText(channel.data(cChannelDetailModel::LastUpdateRole).toString());
    FChannelUrl->SetFullText(channel.data(cChannelDetailModel::ChannelUrlRole).toString());
    FCounters->SetFullText(channel.data(cChannelDetailModel::CountersRole).toString());
    FLastDownloadFailure->SetFullText(
        channel.data(cChannelDetailModel::LastDownloadFailureRole).toString());
    // findData gives -1 when no item carries the status, which leaves the box blank.
    FMedia->setCurrentIndex(
        FMedia->findData(channel.data(cChannelDetailModel::DefaultEnclosureStatusRole)));
    // Whether the channel is due comes from the model's IsDue, not from a data role.
    FAskRefresh->setChecked(FModel->IsDue(row));
    FFrequency->setText(channel.data(cChannelDetailModel::FrequencyRole).toString());
}

void TfrmChannelDetail::ClearDetails() {
    // Set to -1 before the widgets are emptied, so the textChanged and toggled handlers that fire
    // as they are cleared write nothing to the model.
    FCurrentRow = -1;
    for (TElidedLabel* label : {FChannelId, FChannelTitle, FDescription, FLastUpdateOk,
                                FLastUpdateTime, FChannelUrl, FCounters, FLastDownloadFailure})
        label->SetFullText(QString());
    FFrequency->clear();
    FMedia->setCurrentIndex(-1);
    FAskRefresh->setChecked(false);
}

void TfrmChannelDetail::FitColumns() {
    for (int column = 0; column < cChannelDetailModel::ColumnCount; ++column)
        FList->resizeColumnToContents(column);
    // Every column is first fitted to its contents. The title column alone is then cut back to
    // WidestTitle.
    if (FList->columnWidth(cChannelDetailModel::TitleColumn) > WidestTitle)
        FList->setColumnWidth(cChannelDetailModel::TitleColumn, WidestTitle);
}

void TfrmChannelDetail::ApplyChanges() {
    // The data module is told only when the model reports that it applied something.
    if (FModel->ApplyChanges())
        emit FData.ChannelsMayBeDue();
}

void TfrmChannelDetail::AddChannel() {
    AskAndAddFeed(*this, FData);
}

void TfrmChannelDetail::RemoveCurrentChannel() {
    const int row = SelectedReportRow(*FList);
    // Nothing is selected: no question is asked and nothing is removed.
    if (row < 0)
        return;
    // The identifier is taken from the row before the question is asked, and it is this identifier
    // that is removed.
    const int64_t channelId =
        FModel->index(row, 0).data(cChannelDetailModel::ChannelIdRole).toLongLong();
    if (QMessageBox::warning(this, QStringLiteral("Velmora"),
                             QStringLiteral("Do you really want to remove this channel"),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return;
    // The removal runs in RunGuarded, with text that names the work.
    RunGuarded("removing a channel", [&] { RemoveSubscription(FData.Database(), channelId); });
}
