/*
 * Serves the query's records to the grid as a flat, read-only table: a column number picks a field
 * name from SendResultQuery, and the record is read by that name. Rows are replaced as a whole,
 * while the titles are set separately.
 */
#include "transmission/SendResultModel.h"

#include "shared/ColorMath.h"
#include "shared/Theme.h"
#include "transmission/SendResultQuery.h"

namespace {

constexpr int kStripeDark = 2236962; // 0x222222
constexpr int kStripeLight = 16772846; // 0xFFEEEE

} // namespace

void SendResultModel::setRows(QList<QSqlRecord> rows)
{
    // The reset makes the views drop their current index and selection; a caller that wants them
    // back has to note them first.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void SendResultModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, SendResultQuery::kColumnCount - 1);
}

QString SendResultModel::masterSer(int row) const
{
    // Lets a caller pass the row of an invalid index, -1, and get an empty text.
    if (row < 0 || row >= m_rows.size())
        return {};
    return SendResultQuery::fieldText(m_rows.at(row).value(QStringLiteral("MASTER_SER")));
}

int SendResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SendResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SendResultQuery::kColumnCount;
}

QVariant SendResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Only the row is checked above, so the index must keep to this model's column count.
    const QString field = SendResultQuery::columnFields().at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return SendResultQuery::fieldText(m_rows.at(index.row()).value(field));
    case Qt::TextAlignmentRole:
        return index.column() == 12 || index.column() == 13 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Record numbers count from 1: every second one is striped.
        if ((index.row() + 1) % 2 == 0)
            return TColorToColor(IsSystemDarkMode() ? kStripeDark : kStripeLight);
        return {};
    default:
        return {};
    }
}

QVariant SendResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section without a title falls back to Qt's own header, the section number counted from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
