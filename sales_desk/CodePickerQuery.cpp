/*
 * Turns a picker's table, search text, filters and sort into a SQL statement with its bound
 * values. Everything rests on the column order in columnsOf: sort indexes, hidden columns and
 * titles are all positions in that list. A search collects its conditions, joins them with AND and
 * adds the order, while the default list has no conditions. The object keeps only the table, so
 * the same input gives the same statement.
 */
#include "sales_desk/CodePickerQuery.h"

#include "shared/TextHelpers.h"

namespace {

// names and titles must have the same length and order, as one index is used for both. A column
// inserted in the middle also shifts the numbers in hiddenColumns, defaultSort, defaultList and
// orderBy.
struct Columns {
    const char *table;
    QStringList names;
    QStringList titles;
};

Columns columnsOf(PickerTable table)
{
    switch (table) {
    case PickerTable::Country:
        return { "COUNTRY_TABLE",
            { QStringLiteral("COUNTRY_NAME"), QStringLiteral("COUNTRY_NAME_AP"),
                QStringLiteral("COUNTRY_CODE_ALPHA_3"), QStringLiteral("COUNTRY_REG") },
            { QStringLiteral("国名"), QStringLiteral("アルファベット"), QStringLiteral("国コード"),
                QStringLiteral("地域") } };
    case PickerTable::Status:
        return { "STATUS_TABLE",
            { QStringLiteral("STATUS_CODE"), QStringLiteral("STATUS_NAME"), QStringLiteral("STATUS_NOTE") },
            { QStringLiteral("在留資格コード"), QStringLiteral("在留資格名等"),
                QStringLiteral("STATUS_NOTE") } };
    case PickerTable::Port:
        return { "PORT_TABLE",
            { QStringLiteral("PORT_CODE"), QStringLiteral("PORT_NAME"), QStringLiteral("PORT_KANA"),
                QStringLiteral("PORT_PREF"), QStringLiteral("PORT_TYPE") },
            { QStringLiteral("出国地コード"), QStringLiteral("名称"), QStringLiteral("かな"),
                QStringLiteral("都道府県"), QStringLiteral("区分") } };
    case PickerTable::Ship:
        return { "SHIP_TABLE", { QStringLiteral("SHIP_CODE"), QStringLiteral("SHIP_NAME") },
            { QStringLiteral("船コード"), QStringLiteral("名称") } };
    // Leaves the switch for the return below it, which thus also serves as the function's final
    // return.
    case PickerTable::lqCode:
        break;
    }
    return { "LQCODE_TABLE", { QStringLiteral("LQCODE_CODE"), QStringLiteral("LQCODE_NAME") },
        { QStringLiteral("コード"), QStringLiteral("名称") } };
}

// The columns a text is looked for in, each with the text brought into the form expected in that
// column: kana type, width or case. Where a column is wrapped in UPPER its text is upper-cased
// too; changing only one side would lose matches.
QList<ContainsTerm> termsOf(PickerTable table, const QString &t)
{
    switch (table) {
    case PickerTable::Country:
        return {
            { QStringLiteral("COUNTRY_NAME"), ToFullWidthKatakana(t) },
            { QStringLiteral("UPPER(COUNTRY_NAME_AP)"), ToHalfWidth(t).toUpper() },
            { QStringLiteral("UPPER(COUNTRY_CODE_ALPHA_3)"), ToHalfWidth(t).toUpper() },
            { QStringLiteral("COUNTRY_REG"), ToFullWidthKatakana(t).toUpper() },
        };
    case PickerTable::Status:
        // The status list has no text search: with no terms here, the text adds no condition.
        return {};
    case PickerTable::Port:
        return {
            { QStringLiteral("PORT_CODE"), ToHalfWidth(t) },
            { QStringLiteral("PORT_NAME"), t },
            { QStringLiteral("PORT_KANA"), ToFullWidthHiragana(t) },
            { QStringLiteral("PORT_PREF"), t },
            { QStringLiteral("PORT_TYPE"), t },
        };
    case PickerTable::Ship:
        return {
            { QStringLiteral("SHIP_CODE"), ToHalfWidth(t) },
            { QStringLiteral("UPPER(SHIP_NAME)"), ToFullWidthKatakana(t).toUpper() },
            { QStringLiteral("UPPER(SHIP_NAME)"), ToFullWidthHiragana(t).toUpper() },
        };
    case PickerTable::lqCode:
        break;
    }
    return {
        { QStringLiteral("LQCODE_CODE"), ToHalfWidth(t) },
        { QStringLiteral("LQCODE_NAME"), t },
    };
}

} // namespace

CodePickerQuery::CodePickerQuery(PickerTable table)
    : m_table(table)
{
}

QStringList CodePickerQuery::columns() const
{
    return columnsOf(m_table).names;
}

QList<int> CodePickerQuery::hiddenColumns() const
{
    if (m_table == PickerTable::Status)
        return { 2 }; // STATUS_NOTE, shown under the grid instead
    if (m_table == PickerTable::Port)
        return { 2 }; // PORT_KANA, searched but not shown
    return {};
}

// A code not listed here is found by a search only when oldStatusCodes is set.
QStringList CodePickerQuery::currentStatusCodes()
{
    return { QStringLiteral("11"), QStringLiteral("14"), QStringLiteral("17"), QStringLiteral("91"),
        QStringLiteral("95"), QStringLiteral("99") };
}

QString CodePickerQuery::selectAll() const
{
    const Columns c = columnsOf(m_table);
    return QStringLiteral("SELECT ") + c.names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + QLatin1String(c.table);
}

TColumnSort CodePickerQuery::defaultSort() const
{
    TColumnSort sort;
    switch (m_table) {
    case PickerTable::Country:
        // Position 2 is COUNTRY_CODE_ALPHA_3, so countries start in the order of their codes.
        sort.Index = 2;
        break;
    case PickerTable::Port:
        // -1 means no sort column: orderBy then returns nothing and no title gets a mark.
        sort.Index = -1;
        break;
    case PickerTable::Status:
    case PickerTable::Ship:
    case PickerTable::lqCode:
        sort.Index = 0;
        break;
    }
    return sort;
}

PickerStatement CodePickerQuery::defaultList() const
{
    // The port list starts in the order of its kinds, without a sort column.
    TColumnSort order = defaultSort();
    // Position 4 is PORT_TYPE. Only this local copy is changed; defaultSort still reports -1.
    if (m_table == PickerTable::Port)
        order.Index = 4;
    // No condition is added, so for Status this list also holds the codes that search leaves out
    // by default.
    return { selectAll() + orderBy(order), {} };
}

QString CodePickerQuery::orderBy(const TColumnSort &sort) const
{
    const QStringList names = columns();
    int sortable = int(names.size());
    // Limits sorting to code and name; position 2, the hidden STATUS_NOTE, gives no order.
    if (m_table == PickerTable::Status)
        sortable = 2;
    // An index outside the sortable columns means no ORDER BY, not an error. This also guards the
    // at() below. For Ship, 1 sorts by SHIP_NAME, while -1 and 2 give an empty text.
    if (sort.Index < 0 || sort.Index >= sortable)
        return {};
    return QStringLiteral(" ORDER BY ") + names.at(sort.Index) + QLatin1Char(' ') + sort.direction();
}

// The values are bound by position, so each condition must be added in the same step as its
// values. Adding a condition in one order and its values in another would bind them to the wrong
// marks.
PickerStatement CodePickerQuery::search(const PickerSearch &search) const
{
    PickerStatement statement;
    QStringList conditions;
    if (m_table == PickerTable::Status && !search.oldStatusCodes) {
        QStringList marks;
        for (const QString &code : currentStatusCodes()) {
            // One mark per code keeps marks and values equal in number when the code list changes.
            marks << QStringLiteral("?");
            statement.values << code;
        }
        conditions << QStringLiteral("STATUS_CODE IN (") + marks.join(QStringLiteral(", "))
                + QLatin1Char(')');
    }
    // 1 and 2 choose one kind of port; any other number leaves both in the list.
    if (m_table == PickerTable::Port && (search.portType == 1 || search.portType == 2)) {
        conditions << QStringLiteral("PORT_TYPE = ?");
        statement.values << (search.portType == 1 ? QStringLiteral("空港") : QStringLiteral("海港"));
    }
    const QString text = SearchTextCut(search.text);
    if (!text.isEmpty()) {
        // The call is given the value list to add the text's values to, so it must come after the
        // filters above, whose marks stand earlier in the statement.
        const QString any = AnyTermContains(termsOf(m_table, text), statement.values);
        if (!any.isEmpty())
            conditions << any;
    }
    statement.sql = selectAll();
    if (!conditions.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement.sql += orderBy(search.sort);
    return statement;
}

QStringList CodePickerQuery::titles(const TColumnSort &sort) const
{
    QStringList titles = columnsOf(m_table).titles;
    // An empty order text means the index is not sortable, so this test also keeps the index
    // within the titles.
    if (!orderBy(sort).isEmpty())
        titles[sort.Index] += sort.mark();
    return titles;
}
