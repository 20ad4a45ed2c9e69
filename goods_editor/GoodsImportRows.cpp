/*
 * Keeps the cell texts end to end in one buffer and finds them through offsets held per row, so
 * reading a cell is a slice, not a search. Appending grows the buffer at its end; edits and
 * removals leave gaps, which m_unused counts and compactIfWasteful closes once they are large
 * enough. The buffer's size less m_unused equals the summed lengths of the rows, and code that
 * changes the buffer has to keep it so.
 */
#include "goods_editor/GoodsImportRows.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// A compaction copies every row once; it waits until at least half the buffer is unused.
constexpr qsizetype kMinUnused = 4096;

// Row ends are stored in 32 bits: a longer row throws here rather than wrapping round to a wrong
// position.
quint32 rowOffset(qsizetype offset)
{
    if (offset > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("import row too long");
    return quint32(offset);
}

} // namespace

GoodsImportRows::GoodsImportRows(std::initializer_list<QStringList> rows)
{
    for (const QStringList &row : rows)
        append(row);
}

GoodsImportRows::GoodsImportRows(const QList<QStringList> &rows)
{
    m_rows.reserve(rows.size());
    for (const QStringList &row : rows)
        append(row);
}

void GoodsImportRows::reserve(qsizetype rows, qsizetype characters)
{
    m_rows.reserve(rows);
    m_text.reserve(characters);
}

void GoodsImportRows::squeeze()
{
    m_rows.squeeze();
    m_text.squeeze();
}

void GoodsImportRows::append(const QStringList &cells)
{
    Row row;
    row.start = m_text.size();
    for (int column = 0; column < kCells; ++column) {
        if (column < cells.size())
            m_text += cells.at(column);
        // Ends count from the row's own start: the cells "ab", "" and "c" give 2, 2, 3, and the
        // missing cells after them repeat 3.
        row.ends[column] = rowOffset(m_text.size() - row.start);
    }
    m_rows.append(row);
}

QStringView GoodsImportRows::cellView(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kCells)
        return {};
    const Row &r = m_rows.at(row);
    const qsizetype begin = beginOf(r, column);
    return QStringView(m_text).mid(r.start + begin, r.ends[column] - begin);
}

QString GoodsImportRows::cell(qsizetype row, int column) const
{
    // Tested here as well as in cellView, because further down an empty view becomes a non-null
    // text, and a position outside the rows must give a null one.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kCells)
        return {};
    const QStringView text = cellView(row, column);
    return text.isEmpty() ? QString(QLatin1String("")) : text.toString();
}

QStringList GoodsImportRows::row(qsizetype row) const
{
    QStringList cells;
    if (row < 0 || row >= m_rows.size())
        return cells;
    cells.reserve(kCells);
    for (int column = 0; column < kCells; ++column)
        cells << cell(row, column);
    return cells;
}

void GoodsImportRows::setCell(qsizetype row, int column, QStringView text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kCells)
        return;
    QString copy;
    if (text.data() >= m_text.constData() && text.data() < m_text.constData() + m_text.size()) {
        copy = text.toString(); // a cell of these rows: the buffer may move or change under it
        text = copy;
    }
    Row &r = m_rows[row];
    const qsizetype length = r.ends[kCells - 1];
    const qsizetype begin = beginOf(r, column);
    const qsizetype oldEnd = r.ends[column];
    const qsizetype delta = text.size() - (oldEnd - begin);
    const qsizetype newLength = length + delta;
    // Called for its range check alone, before anything has changed: when it throws, the row and
    // the buffer are as they were.
    rowOffset(newLength);

    if (delta > 0 && r.start + length != m_text.size()) {
        // A longer text does not fit where the row stands: the row moves to the end of the buffer.
        QString moved;
        moved.reserve(newLength);
        moved += QStringView(m_text).mid(r.start, begin);
        moved += text;
        moved += QStringView(m_text).mid(r.start + oldEnd, length - oldEnd);
        m_unused += length;
        r.start = m_text.size();
        m_text += moved;
    } else {
        // In place: a shorter or equally long text, or a longer one in the buffer's last row.
        if (delta > 0)
            m_text.resize(m_text.size() + delta);
        QChar *data = m_text.data() + r.start;
        // The cells after the edited one move first, or a longer text would overwrite them. With
        // "abc", "de" and "f", setting the second to "x" moves "f" from 5 to 4, and the ends 3, 5,
        // 6 become 3, 4, 5.
        std::memmove(data + begin + text.size(), data + oldEnd, size_t(length - oldEnd) * sizeof(QChar));
        if (!text.isEmpty())
            std::memcpy(data + begin, text.data(), size_t(text.size()) * sizeof(QChar));
        if (delta < 0)
            m_unused -= delta;
    }
    for (int k = column; k < kCells; ++k)
        r.ends[k] = quint32(r.ends[k] + delta);
    compactIfWasteful();
}

void GoodsImportRows::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_unused += m_rows.at(row).ends[kCells - 1];
    m_rows.removeAt(row);
    compactIfWasteful();
}

void GoodsImportRows::clear()
{
    // Assigned rather than cleared: clear() would keep the capacity of 100,000 rows.
    m_text = QString();
    m_rows = QList<Row>();
    m_unused = 0;
}

void GoodsImportRows::compactIfWasteful()
{
    // 5,000 unused of 10,000 characters are compacted; 5,000 of 12,000 are not, nor are 3,000 of
    // 4,000.
    if (m_unused < kMinUnused || m_unused * 2 < m_text.size())
        return;
    QString text;
    text.reserve(m_text.size() - m_unused);
    // Copied in list order, so a row that an edit moved to the buffer's end comes back between its
    // neighbours.
    for (Row &r : m_rows) {
        const qsizetype start = text.size();
        text += QStringView(m_text).mid(r.start, r.ends[kCells - 1]);
        r.start = start;
    }
    m_text = std::move(text);
    m_unused = 0;
}
