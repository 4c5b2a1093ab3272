/*
 * Sets up the category frame as a stat list over a category list model, with one action that marks
 * all nodes of the selected category as read. The title column takes the spare width, and each
 * count column is as wide as its contents. FModel is the list's model, cast back to its real type.
 */
#include "ui/queries/modQueryCategory.h"

#include "ui/queries/uStatListModels.h"

#include <QHeaderView>
#include <QTreeView>

// The order of the action looks fixes the index that Action and BindAction use for each one.
TmodCategory::TmodCategory(TdmVelmora& data, QWidget* parent)
    : TmodStatList(data, {"tbCategory", "tntCategories", "edCategoryFilter", "lvCategory"},
                   QStringLiteral("Categories"), new cCategoryListModel(data),
                   {{"acMarkAllNodesAsReadForCategory", "Mark category as read",
                     "Mark all nodes in this category as read", IconSlot::Read}},
                   parent),
      FModel(static_cast<cCategoryListModel*>(List().model())) {
    setObjectName(QStringLiteral("modCategory"));
    QHeaderView* header = List().header();
    // Without this the last count column, not the title, would take the spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(cCategoryListModel::TitleColumn, QHeaderView::Stretch);
    // The counts take what they need, so that all three show in a narrow dock.
    for (int column = cCategoryListModel::TotalColumn; column < cCategoryListModel::ColumnCount;
         ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}
