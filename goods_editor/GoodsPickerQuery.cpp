/*
 * Builds the SQL and the grid layout for the table m_picker names, without touching a database
 * itself. selectAll gives the bare SELECT, to which the list and search methods add WHERE and
 * ORDER BY, with the values kept apart for binding. Column count, widths, titles and the indexes
 * in orderBy follow selectAll's column order, so a change of columns has to be carried through all
 * of them.
 */
#include "goods_editor/GoodsPickerQuery.h"

#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

namespace {

const QString kNeverListed = QStringLiteral("77777");

} // namespace

GoodsPickerQuery::GoodsPickerQuery(GoodsPicker picker)
    : m_picker(picker)
{
}

bool GoodsPickerQuery::searches() const
{
    return m_picker == GoodsPicker::Supplier || m_picker == GoodsPicker::LqCode;
}

int GoodsPickerQuery::columnCount() const
{
    switch (m_picker) {
    case GoodsPicker::Category:
        return 4;
    case GoodsPicker::Supplier:
        return 3;
    case GoodsPicker::Color:
    case GoodsPicker::LqCode:
        break;
    }
    return 2;
}

QList<int> GoodsPickerQuery::hiddenColumns() const
{
    if (m_picker == GoodsPicker::Supplier)
        return { 2 }; // KANA, searched but not shown
    return {};
}

QList<int> GoodsPickerQuery::columnWidths() const
{
    switch (m_picker) {
    case GoodsPicker::Category:
        return { 60, 200, 70, 120 };
    case GoodsPicker::Color:
        return { 60, 250 };
    case GoodsPicker::Supplier:
        // Two widths for three columns: the third, KANA, is hidden.
        return { 75, 240 };
    case GoodsPicker::LqCode:
        break;
    }
    return { 66, 394 };
}

QStringList GoodsPickerQuery::titles(const TColumnSort &sort) const
{
    QStringList titles;
    switch (m_picker) {
    case GoodsPicker::Category:
        titles = QStringList { QStringLiteral("コード"), QStringLiteral("名称"), QStringLiteral("税1コード"),
            QStringLiteral("税1名称") };
        break;
    case GoodsPicker::Color:
        titles = QStringList { QStringLiteral("コード"), QStringLiteral("柄・色　名称") };
        break;
    case GoodsPicker::Supplier:
        titles = QStringList { QStringLiteral("コード"), QStringLiteral("取引先名"), QStringLiteral("KANA") };
        break;
    case GoodsPicker::LqCode:
        titles = QStringList { QStringLiteral("コード"), QStringLiteral("名称") };
        break;
    }
    // orderBy decides whether a mark is due, which also keeps the index in range: for the supplier
    // picker index 1 marks the second title, while index 2 gives no clause and so no mark.
    if (!orderBy(sort).isEmpty())
        titles[sort.Index] += sort.mark();
    return titles;
}

// Ends without WHERE or ORDER BY, since callers append theirs. The LEFT JOIN keeps a category
// whose tax code has no row in TAX_TABLE, with a null tax name.
QString GoodsPickerQuery::selectAll() const
{
    switch (m_picker) {
    case GoodsPicker::Category:
        // The driving table comes first, so the rows keep the category table's order.
        return QStringLiteral(
            "SELECT C.SEC_CAT_CODE, C.SEC_CAT_NAME, C.TAX_1, T.TAX_NAME FROM SEC_CAT_TABLE C "
            "LEFT JOIN TAX_TABLE T ON T.CODE = C.TAX_1");
    case GoodsPicker::Color:
        return QStringLiteral("SELECT SEC_COLOR_CODE, SEC_COLOR_NAME FROM SEC_COLOR_TABLE");
    case GoodsPicker::Supplier:
        return QStringLiteral("SELECT SUPP_CODE, SUPP_NAME, KANA FROM SUPP_TABLE");
    case GoodsPicker::LqCode:
        break;
    }
    return QStringLiteral("SELECT LQCODE_CODE, LQCODE_NAME FROM LQCODE_TABLE");
}

// An empty result means that the picker or the column has no order of its own. Each clause begins
// with a space because it is appended straight to the statement.
QString GoodsPickerQuery::orderBy(const TColumnSort &sort) const
{
    const QString direction = sort.direction();
    if (m_picker == GoodsPicker::Supplier) {
        // Orders by the last four characters, so the code "12345" is placed by "2345".
        if (sort.Index == 0)
            return QStringLiteral(" ORDER BY RIGHT(SUPP_CODE, 4) ") + direction;
        // The name column is ordered by KANA, not by the name itself; equal ones follow in
        // ascending code, whichever way the column is sorted.
        if (sort.Index == 1)
            return QStringLiteral(" ORDER BY KANA ") + direction + QStringLiteral(", SUPP_CODE ASC");
    } else if (m_picker == GoodsPicker::LqCode) {
        if (sort.Index == 0)
            return QStringLiteral(" ORDER BY LQCODE_CODE ") + direction;
        if (sort.Index == 1)
            return QStringLiteral(" ORDER BY LQCODE_NAME ") + direction;
    }
    return {};
}

PickerStatement GoodsPickerQuery::openingList() const
{
    if (m_picker == GoodsPicker::Supplier)
        return { selectAll() + QStringLiteral(" WHERE SUPP_CODE <> ? ORDER BY KANA ASC, SUPP_CODE ASC"),
            { kNeverListed } };
    return { selectAll(), {} };
}

TColumnSort GoodsPickerQuery::openingSort() const
{
    TColumnSort sort;
    // Index 1 is the name column, which for suppliers stands for the KANA order used by
    // openingList.
    sort.Index = 1;
    return sort;
}

PickerStatement GoodsPickerQuery::showingList() const
{
    if (m_picker == GoodsPicker::LqCode)
        return { selectAll() + QStringLiteral(" ORDER BY LQCODE_CODE ASC"), {} };
    return openingList();
}

PickerStatement GoodsPickerQuery::search(const QString &typed, const TColumnSort &sort) const
{
    PickerStatement statement;
    QStringList conditions;
    if (m_picker == GoodsPicker::Supplier) {
        // First condition and first value: the placeholders are positional, so values have to be
        // added in the order in which their conditions are joined.
        conditions << QStringLiteral("SUPP_CODE <> ?");
        statement.values << kNeverListed;
    }
    // An empty text leaves every row: each search covers a column that is never null.
    const QString text = SearchTextCut(typed);
    QList<ContainsTerm> terms;
    // Each column is compared with its own form of the text: KANA with full-width katakana, the
    // name with the text as cut, the code with half width.
    if (!text.isEmpty() && m_picker == GoodsPicker::Supplier)
        terms = { { QStringLiteral("KANA"), ToFullWidthKatakana(text) },
            { QStringLiteral("SUPP_NAME"), text }, { QStringLiteral("SUPP_CODE"), ToHalfWidth(text) } };
    else if (!text.isEmpty() && m_picker == GoodsPicker::LqCode)
        terms = { { QStringLiteral("LQCODE_NAME"), text },
            { QStringLiteral("LQCODE_CODE"), ToHalfWidth(text) } };
    const QString any = AnyTermContains(terms, statement.values);
    if (!any.isEmpty())
        conditions << any;
    statement.sql = selectAll();
    if (!conditions.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement.sql += orderBy(sort);
    return statement;
}

// A missing cell reads as an empty string, so an empty row yields an empty code and name. The cut
// also drops padding beyond the code's width: a supplier's "12345  " becomes "12345".
CodeAndName GoodsPickerQuery::choice(const QStringList &row) const
{
    int length = 2;
    if (m_picker == GoodsPicker::Supplier)
        length = 5;
    else if (m_picker == GoodsPicker::LqCode)
        length = 3;
    return { row.value(0).left(length), TrimCharPadding(row.value(1)) };
}
