/*
 * Presents the imported rows to a Qt view as an editable table. The cells are held as plain text
 * in m_rows; thousands separators are added only when a cell is drawn, so editing and reading back
 * work on the unformatted text. Both heading lists are padded whenever rows are set, and the
 * header code relies on that. Column 0 is kept equal to the row's position plus one, and so every
 * removal renumbers the rows behind it.
 */
#include "goods_editor/GoodsImportGridModel.h"

#include "goods_editor/GoodsImportRules.h"

#include <QLocale>

using GoodsImportRules::kColumns;

namespace {

QStringList padded(QStringList cells)
{
    while (cells.size() < kColumns)
        cells << QString(QLatin1String(""));
    return cells;
}

} // namespace

GoodsImportGridModel::GoodsImportGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Gives the headings their full width from the start, as headerData reads them with at(),
    // which needs the entry to exist.
    clear();
}

int GoodsImportGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsImportGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

bool GoodsImportGridModel::isNumberColumn(int column)
{
    using namespace GoodsImportRules;
    return column == ColPrice1 || column == ColPrice2 || column == ColLqTaxRate || column == ColLqCapacity
        || column == ColLqPrice;
}

QString GoodsImportGridModel::groupedText(const QString &text)
{
    // Text that isn't an integer is drawn unchanged, so a faulty entry stays visible. "1234567" is
    // drawn as 1,234,567 and "0" as nothing.
    const auto value = GoodsImportRules::integerOf(text);
    if (!value)
        return text;
    if (*value == 0)
        return {};
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(*value);
}

QVariant GoodsImportGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QString text = m_rows.cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return isNumberColumn(index.column()) ? groupedText(text) : text;
    case Qt::EditRole:
        return text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

bool GoodsImportGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Column 0 is refused here as well as in flags(), because setData can be called without going
    // through an editor.
    if (role != Qt::EditRole || !index.isValid() || index.column() == 0 || index.row() >= m_rows.size())
        return false;
    m_rows.setCell(index.row(), index.column(), value.toString());
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    return true;
}

Qt::ItemFlags GoodsImportGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The number column is the grid's own; every field is editable.
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == 0 ? base : base | Qt::ItemIsEditable;
}

QVariant GoodsImportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headings[0].at(section) + QLatin1Char('\n') + m_headings[1].at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void GoodsImportGridModel::setRows(
    const QStringList &heading0, const QStringList &heading1, GoodsImportRows rows)
{
    // The reset brackets the headings and the rows together, so that a view never sees new
    // headings over old rows.
    beginResetModel();
    m_headings[0] = padded(heading0);
    m_headings[1] = padded(heading1);
    m_rows = std::move(rows);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void GoodsImportGridModel::clear()
{
    setRows({}, {}, { QStringList() });
}

void GoodsImportGridModel::removeDataRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Removing the last remaining row would leave nothing to type into, so its cells are blanked
    // and it keeps the number 1. The row count doesn't change, hence dataChanged instead of a
    // removal.
    if (m_rows.size() == 1) {
        for (int column = 0; column < kColumns; ++column)
            m_rows.setCell(0, column, column == 0 ? QStringLiteral("1") : QString());
        emit dataChanged(index(0, 0), index(0, kColumns - 1));
        return;
    }
    // Qt needs the announcement before the rows change and the end call straight after, or views
    // and persistent indexes get out of step.
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    // Only rows behind the gap have a wrong number. With index 2 removed from five rows, the
    // former rows 4 and 5 now stand at indexes 2 and 3 and become 3 and 4.
    for (qsizetype i = row; i < m_rows.size(); ++i)
        m_rows.setCell(i, 0, QString::number(i + 1));
    // When the last row was removed nothing moved up, and the range to report would be empty.
    if (row < m_rows.size())
        emit dataChanged(index(row, 0), index(int(m_rows.size()) - 1, 0));
}

QString GoodsImportGridModel::heading(int line, int column) const
{
    // value() gives an empty string for a column outside the list, so odd positions need no check
    // by the caller.
    return line >= 0 && line < 2 ? m_headings[line].value(column) : QString();
}

QString GoodsImportGridModel::cell(int row, int column) const
{
    // The stored text without grouping: a price drawn as 1,200 is returned as 1200.
    return m_rows.cell(row, column);
}
