/*
 * Loads per-category counters from CategoryStat joined to Category into cCategoryStat records. The
 * list is sorted by a numbered order and optionally filtered by name.
 */
#include "readmodels/uCategoryStat.h"

#include "readmodels/uLanguageCode.h"

namespace {

// The head ends inside the where clause, so each query appends its own "and" condition and then
// its order.
const QString CategoryListHead =
    QStringLiteral(" select c.id,c.libelle,s.Total,s.Unread,s.New from "
                   "CategoryStat s, Category c         where s.CategoryId = c.id ");

// Orders 0 to 3 sort by name, total, unread and new, with the counts descending. Any other value
// adds no order clause, leaving the row order to SQLite.
QString CategoryListOrder(int order) {
    switch (order) {
    case 0:
        return QStringLiteral(" order by c.libelle");
    case 1:
        return QStringLiteral(" order by s.Total desc");
    case 2:
        return QStringLiteral(" order by s.Unread desc");
    case 3:
        return QStringLiteral(" order by s.new desc");
    default:
        return QString();
    }
}

} // namespace

// Positions 0 to 4 follow the select list of CategoryListHead: id, libelle, Total, Unread, New.
bool cCategoryStat::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    F.Id = ReadInt64(0);
    F.Libelle = ReadText(1);
    F.Total = ReadInt(2);
    F.Unread = ReadInt(3);
    F.New = ReadInt(4);
    return true;
}

void cCategoryStat::Recycle() {
    cSQLRecord::Recycle();
    F = {};
}

cCategoryStatTable::cCategoryStatTable(cSQLDatabase& database)
    : cSQLTable(database, RecordClassOf<cCategoryStat>()) {}

void cCategoryStatTable::QueryCategoryStats(int order, const QString& nameFilter) {
    QString text = CategoryListHead;
    if (!nameFilter.isEmpty())
        text += QStringLiteral(" and c.libelle like ") % LikePattern(nameFilter);
    Query(text % CategoryListOrder(order));
}

void cCategoryStatTable::QueryCategoriesWithNew() {
    // Keeps only categories whose new count is nonzero, always ordered by name whatever order the
    // full list uses.
    Query(CategoryListHead % QStringLiteral(" and s.new <> 0 order by c.libelle "));
}
