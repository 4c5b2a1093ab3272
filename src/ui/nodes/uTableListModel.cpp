/*
 * Gives the list models a common base. The table is created by the derived model, and the row
 * count is read from that table. Column count and header text come from a fixed span of titles.
 */
#include "ui/nodes/uTableListModel.h"

#include "ui/common/dVelmora.h"

cTableListModel::cTableListModel(TdmVelmora& data, std::span<const char* const> columnTitles,
                                 QObject* parent)
    : QAbstractTableModel(parent), FData(data), FColumnTitles(columnTitles) {}

cTableListModel::~cTableListModel() = default;

cSQLDatabase& cTableListModel::Database() {
    return FData.Database();
}

// Clearing happens inside a reset so views drop their indexes before the rows go. With no table
// yet, the view is still reset, to zero rows.
void cTableListModel::Release() {
    beginResetModel();
    if (FTable)
        FTable->Clear();
    endResetModel();
}

int cTableListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children, and with no query yet there are no rows.
    return parent.isValid() || !FTable ? 0 : FTable->Count();
}

int cTableListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumnTitles.size());
}

QVariant cTableListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers, other roles and out-of-range sections go to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles are decoded as UTF-8.
    return QString::fromUtf8(FColumnTitles[size_t(section)]);
}
