#include "goods_editor/GoodsListModel.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "shared/TNumberEdit.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The columns in the list's order; 9, 11 and 12 repeat the code columns their names stand for.
const char *const kColumns[] = { "SER", "JAN_CODE", "GOODS_CODE", "GOODS_NAME", "MAKER_NAME", "SEC_CAT_CODE",
    "SEC_COLOR_CODE", "PRICE1", "PRICE2", "TAX_1", "GOODS_UNIT_NAME", "TAXFREE_GOODS_TYPE",
    "TAXFREE_LQINDIVIDUAL", "TAXFREE_LQCODE", "TAXFREE_LQALCOHOL", "TAXFREE_LQTAXRATE", "TAXFREE_LQCAPACITY",
    "TAXFREE_LQPRICE", "UPDATETIME", "INPUT_SHOP_CODE", "PRICE3", "PRICE4", "PRICE5", "SUPP_CODE",
    "SUPP_NAME", "TAX_1", "TAX_2", "NUM", "TAXFREE_GOODS_TYPE", "TAXFREE_LQINDIVIDUAL" };

const char16_t *const kTitles[] = { u"", u"Janコード", u"品番", u"品名", u"メーカー名", u"カテゴリコード",
    u"柄・色コード", u"原価（税抜）", u"売価（税抜）", u"税率", u"単位", u"免税対象物品",
    u"酒税適用有無（物品）", u"免税（酒税）品目分類", u"免税（酒税）アルコール分", u"免税（酒税）税率",
    u"免税（酒税）容器容量", u"免税（酒税）販売価格", u"更新日", u"", u"（未使用）", u"（未使用）",
    u"（未使用）", u"取引先コード", u"取引先名", u"", u"税2", u"", u"免税対象物品", u"酒税適用有無（物品）" };

static_assert(std::size(kColumns) == GoodsListModel::ColumnCount);
static_assert(std::size(kTitles) == GoodsListModel::ColumnCount);

QString allRowsStatement()
{
    QStringList columns;
    for (int i = 0; i < GoodsListModel::ColumnCount; ++i)
        columns << QStringLiteral("%1 AS C%2").arg(QLatin1String(kColumns[i])).arg(i);
    return QStringLiteral("SELECT %1 FROM GOODS_TABLE ORDER BY SER").arg(columns.join(QStringLiteral(", ")));
}

bool isGroupedNumber(int column)
{
    return column == 7 || column == 8 || (column >= 15 && column <= 17);
}

} // namespace

GoodsListModel::GoodsListModel(QObject *parent)
    : QSqlQueryModel(parent)
{
}

void GoodsListModel::openAll(const QSqlDatabase &db, Lookups lookups)
{
    m_statement = allRowsStatement();
    reopen(db, std::move(lookups));
}

void GoodsListModel::reopen(const QSqlDatabase &db, Lookups lookups)
{
    if (m_statement.isEmpty())
        m_statement = allRowsStatement();
    m_lookups = std::move(lookups);
    QSqlQuery query(db);
    SqlPrepare(query, m_statement);
    SqlExec(query);
    setQuery(std::move(query));
    if (lastError().isValid())
        throw AppError(lastError().text());
}

std::optional<int> GoodsListModel::serAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const QVariant value = QSqlQueryModel::data(index(row, SerColumn));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toInt();
}

bool GoodsListModel::isShown(int column)
{
    return column > SerColumn && column < FirstHiddenColumn;
}

QVariant GoodsListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole && (isGroupedNumber(index.column()) || index.column() == 14))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QSqlQueryModel::data(index, role);
    const QVariant value = QSqlQueryModel::data(index, role);
    if (value.isNull())
        return QString();
    const int column = index.column();
    const QString text = TrimCharPadding(value.toString());
    if (isGroupedNumber(column)) {
        const qint64 number = value.toLongLong();
        if (number == 0)
            return QString(); // "#,#" shows 0 as nothing
        const QString digits = QString::number(number < 0 ? -number : number);
        return (number < 0 ? QStringLiteral("-") : QString()) + TNumberEdit::GroupThousands(digits);
    }
    switch (column) {
    case 9:
        return m_lookups.taxNames.value(text);
    case 11:
        return m_lookups.goodsTypeNames.value(text);
    case 12:
        return m_lookups.lqIndividualNames.value(text);
    case 14:
        return QString::number(value.toDouble(), 'g', 10);
    case 18:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    default:
        return text;
    }
}

QVariant GoodsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf16(kTitles[section]);
    return QSqlQueryModel::headerData(section, orientation, role);
}
