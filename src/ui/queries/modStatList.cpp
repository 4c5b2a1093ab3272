/*
 * Builds the toolbar and list shared by the channel and category frames. The title button, filter
 * box and one button per action sit in a flow layout above a tree view. Clicks on the title,
 * header and rows, and edits of the filter, are only passed on as signals for the host to act on.
 * Actions start disabled and become usable through BindAction. SelectedId reads the selected row's
 * StatIdRole from column 0.
 */
#include "ui/queries/modStatList.h"

#include "ui/chrome/uFlowLayout.h"
#include "ui/chrome/uReportList.h"
#include "ui/chrome/uTitleButton.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uListErrors.h"
#include "ui/queries/uStatListModels.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The width given to the flow layout for the filter box.
constexpr int FilterWidth = 121;

} // namespace

TmodStatList::TmodStatList(TdmVelmora& data, const cNames& names, const QString& title,
                           QAbstractItemModel* model, std::initializer_list<cActionLook> actions,
                           QWidget* parent)
    : QWidget(parent) {
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QString::fromLatin1(names.Toolbar));
    // A row wider than the dock panel continues on the next one.
    auto* row = new cFlowLayout(toolbar);
    row->setContentsMargins(2, 2, 2, 2);
    auto* titleButton = new cTitleButton(title, toolbar);
    titleButton->setObjectName(QString::fromLatin1(names.Title));
    connect(titleButton, &QToolButton::clicked, this, &TmodStatList::TitleClicked);
    row->AddWidget(titleButton);

    FFilter = new QLineEdit(toolbar);
    FFilter->setObjectName(QString::fromLatin1(names.Filter));
    FFilter->setFrame(false);
    // Every keystroke emits FilterChanged, so a host that requeries on it does so per character.
    connect(FFilter, &QLineEdit::textChanged, this, &TmodStatList::FilterChanged);
    row->AddWidget(FFilter, FilterWidth);

    // Each action's position in the list given here is its index in FActions.
    for (const cActionLook& look : actions) {
        auto* action = new QAction(data.ButtonImages().Icon(look.Slot),
                                   QString::fromLatin1(look.Caption), this);
        action->setObjectName(QString::fromLatin1(look.Name));
        action->setToolTip(QString::fromLatin1(look.Hint));
        action->setStatusTip(action->toolTip());
        // Disabled until BindAction gives it a handler.
        action->setEnabled(false);
        auto* button = new QToolButton(toolbar);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        row->AddWidget(button);
        FActions.push_back(action);
    }

    FList = new QTreeView(this);
    FList->setObjectName(QString::fromLatin1(names.List));
    // The frame becomes the model's Qt parent and deletes it along with itself.
    model->setParent(this);
    FList->setModel(model);
    SetUpReportList(*FList);
    connect(FList->header(), &QHeaderView::sectionClicked, this, &TmodStatList::ColumnClicked);
    connect(FList, &QAbstractItemView::clicked, this, &TmodStatList::RowClicked);
    // Enter shows the current row's items, as a click does (a double
    // click is two clicks already, so not "activated").
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // WidgetShortcut: the key works only while the list has focus.
        auto* enter = new QShortcut(QKeySequence(key), FList);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            // Calls SelectCurrentRowIfNoneSelected on the list first, then emits the same
            // RowClicked a mouse click does.
            SelectCurrentRowIfNoneSelected(*FList);
            emit RowClicked();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(FList, 1);
}

void TmodStatList::FocusList() {
    FList->setFocus(Qt::OtherFocusReason);
}

void TmodStatList::BindAction(int action, const std::function<void()>& handler) {
    QAction& bound = Action(action);
    bound.setEnabled(true);
    // The handler is copied into the connection and run through RunGuarded. A second BindAction on
    // the same action adds another connection, so both handlers run.
    connect(&bound, &QAction::triggered, this, [handler] { RunGuarded("a list action", handler); });
}

QAction& TmodStatList::Action(int action) {
    // at() throws std::out_of_range for an index past the actions given at construction.
    return *FActions.at(size_t(action));
}

QString TmodStatList::FilterText() const {
    return FFilter->text();
}

int64_t TmodStatList::SelectedId() const {
    const int row = SelectedReportRow(*FList);
    // With no selection the id is 0; otherwise it is read as a 64-bit integer from the row's
    // column 0 StatIdRole.
    return row < 0 ? 0 : FList->model()->index(row, 0).data(StatIdRole).toLongLong();
}
