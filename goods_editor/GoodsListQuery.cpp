/*
 * Builds the goods list's SQL with its bound values, and the titles that go with it. A search
 * joins one contains-test per column and text form with OR and orders by a sortable column. The
 * scanned and by-key forms are made by editing the text of such a search, finding its WHERE and
 * ORDER BY by the same constants that wrote them, so the shape of that text is a contract between
 * these methods.
 */
#include "goods_editor/GoodsListQuery.h"

#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

#include <algorithm>
#include <iterator>

namespace {

// An entry's index is the column position used everywhere, in the rows, the titles and the model's
// cases. Some names occur twice, such as TAX_1 at 9 and 25, so an entry can't be found by name
// alone.
const char *const kListColumns[] = { "SER", "JAN_CODE", "GOODS_CODE", "GOODS_NAME", "MAKER_NAME",
    "SEC_CAT_CODE", "SEC_COLOR_CODE", "PRICE1", "PRICE2", "TAX_1", "GOODS_UNIT_NAME", "TAXFREE_GOODS_TYPE",
    "TAXFREE_LQINDIVIDUAL", "TAXFREE_LQCODE", "TAXFREE_LQALCOHOL", "TAXFREE_LQTAXRATE", "TAXFREE_LQCAPACITY",
    "TAXFREE_LQPRICE", "UPDATETIME", "INPUT_SHOP_CODE", "PRICE3", "PRICE4", "PRICE5", "SUPP_CODE",
    "SUPP_NAME", "TAX_1", "TAX_2", "NUM", "TAXFREE_GOODS_TYPE", "TAXFREE_LQINDIVIDUAL" };

const char16_t *const kTitles[] = { u"", u"Janコード", u"品番", u"品名", u"メーカー名", u"カテゴリコード",
    u"柄・色コード", u"原価（税抜）", u"売価（税抜）", u"税率", u"単位", u"免税対象物品",
    u"酒税適用有無（物品）", u"免税（酒税）品目分類", u"免税（酒税）アルコール分", u"免税（酒税）税率",
    u"免税（酒税）容器容量", u"免税（酒税）販売価格", u"更新日", u"", u"（未使用）", u"（未使用）",
    u"（未使用）", u"取引先コード", u"取引先名", u"", u"税2", u"", u"免税対象物品", u"酒税適用有無（物品）" };

// A column added to one list but not the other would shift titles against values; these stop the
// build instead.
static_assert(std::size(kListColumns) == GoodsListQuery::kColumnCount);
static_assert(std::size(kTitles) == GoodsListQuery::kColumnCount);

struct Sortable {
    int position;
    const char16_t *title;
};

// The columns a search may be ordered by, with the shorter titles shown during a search in place
// of those in kTitles.
const Sortable kSortable[]
    = { { 1, u"JANコード" }, { 2, u"品番" }, { 3, u"品名" }, { 7, u"原価" }, { 8, u"売価" } };

// The spaces belong to the match: scanned and byKeys look for exactly these strings in finished
// SQL.
const QString kWhere = QStringLiteral(" WHERE ");
const QString kOrderBy = QStringLiteral(" ORDER BY ");

QString selectAll()
{
    QStringList columns;
    // The alias carries the position, which keeps repeated columns apart: TAX_1 is selected as C9
    // and again as C25.
    for (int i = 0; i < GoodsListQuery::kColumnCount; ++i)
        columns << QStringLiteral("%1 AS C%2").arg(QLatin1String(kListColumns[i])).arg(i);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM GOODS_TABLE");
}

} // namespace

QString GoodsListQuery::column(int position)
{
    return position >= 0 && position < kColumnCount ? QLatin1String(kListColumns[position]) : QString();
}

QStringList GoodsListQuery::openingTitles()
{
    QStringList titles;
    for (const char16_t *title : kTitles)
        titles << QString::fromUtf16(title);
    return titles;
}

GoodsListStatement GoodsListQuery::allRows()
{
    return { selectAll() + QStringLiteral(" ORDER BY SER"), {}, {} };
}

bool GoodsListQuery::isSortable(int position)
{
    for (const Sortable &sortable : kSortable)
        if (sortable.position == position)
            return true;
    return false;
}

// The JAN code is tested in half-width form only, goods code and name in both forms. A text that
// ToHalfWidth leaves unchanged gives three tests, any other up to five.
QList<GoodsListQuery::ContainsTest> GoodsListQuery::searchTests(const QString &text)
{
    const QString half = ToHalfWidth(text);
    const std::pair<int, QString> tests[]
        = { { 1, half }, { 2, text }, { 2, half }, { 3, text }, { 3, half } };
    QList<ContainsTest> any;
    for (const auto &[position, form] : tests) {
        const ContainsTest test { position, SqlContainsPattern(form) };
        // A text that is half-width already would test a column twice alike.
        if (std::none_of(any.cbegin(), any.cend(), [&](const ContainsTest &other) {
                return other.position == test.position && other.pattern == test.pattern;
            }))
            any << test;
    }
    return any;
}

// Gives nothing for a column outside kSortable, so callers must check before dereferencing. The
// search copy is asked with the same searchTests, which keeps its keys in line with this
// statement.
std::optional<GoodsListStatement> GoodsListQuery::search(const QString &text, const TColumnSort &sort)
{
    if (!isSortable(sort.Index))
        return std::nullopt;
    GoodsListStatement statement;
    statement.text = text;
    QStringList any;
    for (const ContainsTest &test : searchTests(text)) {
        // Test and pattern are added together because the values are bound by position.
        any << SqlContainsTest(column(test.position));
        statement.values << test.pattern;
    }
    // Each sort column has an index in either direction, SER included where values repeat (JAN codes
    // are unique): the rows then come in the index's order as they are found, with nothing to sort
    // first, and equal values keep one order from one reopen to the next.
    const QString direction = QLatin1Char(' ') + sort.direction();
    statement.sql
        = selectAll() + kWhere + any.join(QStringLiteral(" OR ")) + kOrderBy + column(sort.Index) + direction;
    if (sort.Index != 1)
        statement.sql += QStringLiteral(", SER") + direction;
    return statement;
}

GoodsListStatement GoodsListQuery::scanned(const GoodsListStatement &search)
{
    GoodsListStatement statement = search;
    const qsizetype order = statement.sql.lastIndexOf(kOrderBy);
    // Firebird expects PLAN between WHERE and ORDER BY. The values stay as they are, and a
    // statement without an order comes back unchanged. A statement that already has a plan must
    // not be passed, since a second would be inserted.
    if (order >= 0)
        statement.sql.insert(order, QStringLiteral(" PLAN SORT (GOODS_TABLE NATURAL)"));
    return statement;
}

// Narrows a search to given keys while keeping its tests. With keys 4 and 9, "WHERE a OR b ORDER
// BY PRICE1 d, SER d" becomes "WHERE SER IN (two placeholders) AND (a OR b) ORDER BY
// COALESCE(PRICE1, PRICE1) d, COALESCE(SER, SER) d". An empty statement comes back for no keys,
// more than kMaxKeys, or SQL not of that shape.
GoodsListStatement GoodsListQuery::byKeys(const GoodsListStatement &search, const QList<int> &sers)
{
    GoodsListStatement statement = search;
    const qsizetype where = statement.sql.indexOf(kWhere);
    const qsizetype orderAt = statement.sql.lastIndexOf(kOrderBy);
    if (where < 0 || orderAt < where || sers.isEmpty() || sers.size() > kMaxKeys)
        return {};
    // The keys' rows are few: read by key and sorted, never walked in the sort index's order, which
    // would pass over the whole index. The order's columns inside COALESCE keep their type and
    // values, so the order is the search's; only the index no longer matches it.
    QStringList order;
    for (const QString &key : statement.sql.mid(orderAt + kOrderBy.size()).split(QStringLiteral(", "))) {
        const QString name = key.section(QLatin1Char(' '), 0, 0);
        order << QStringLiteral("COALESCE(%1, %1) %2").arg(name, key.section(QLatin1Char(' '), 1));
    }
    // The tail is rebuilt before anything is inserted after WHERE, as that insertion would make
    // orderAt point to the wrong place. The brackets are needed because AND binds tighter than OR:
    // without them a row could pass on a later test alone, whatever its key.
    statement.sql
        = statement.sql.left(orderAt) + QStringLiteral(")") + kOrderBy + order.join(QStringLiteral(", "));
    statement.sql.insert(
        where + kWhere.size(), QStringLiteral("SER IN (%1) AND (").arg(SqlPlaceholders(sers.size())));
    // Keys first, then patterns, in the order their placeholders now stand in the SQL.
    QVariantList values;
    values.reserve(sers.size() + search.values.size());
    for (const int ser : sers)
        values << ser;
    statement.values = values + search.values;
    return statement;
}

QStringList GoodsListQuery::searchTitles(const TColumnSort &sort)
{
    QStringList titles = openingTitles();
    for (const Sortable &sortable : kSortable) {
        titles[sortable.position] = QString::fromUtf16(sortable.title);
        // The mark goes only on the column sorted by; an index outside kSortable leaves the titles
        // unmarked.
        if (sortable.position == sort.Index)
            titles[sortable.position] += sort.mark();
    }
    return titles;
}
