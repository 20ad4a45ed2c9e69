#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

// The data rows of the import grid, 20 cells each, stored compactly: the texts of all rows lie in
// one buffer, and a row is where it starts there plus where each of its cells ends. 100,000 rows
// then take little more than their texts, a tenth of what twenty strings a row take. Copies
// share the buffer until one of them changes.
class GoodsImportRows {
public:
    static constexpr int kCells = 20;

    GoodsImportRows() = default;
    GoodsImportRows(std::initializer_list<QStringList> rows);
    explicit GoodsImportRows(const QList<QStringList> &rows);

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Room for `rows` rows of `characters` characters in all.
    void reserve(qsizetype rows, qsizetype characters);
    // Gives back the room reserved and not used.
    void squeeze();

    // Adds a row: missing cells are empty, cells after the 20th are ignored.
    void append(const QStringList &cells);
    // The cell's text, valid until the rows change.
    QStringView cellView(qsizetype row, int column) const;
    // An empty cell is an empty text, never a null one; outside the rows: a null text.
    QString cell(qsizetype row, int column) const;
    // The 20 cells of a row.
    QStringList row(qsizetype row) const;
    void setCell(qsizetype row, int column, QStringView text);
    void removeAt(qsizetype row);
    void clear();

private:
    struct Row {
        qsizetype start = 0; // in m_text
        quint32 ends[kCells] = {}; // where each cell ends, from `start`; the last one is the row's length
    };
    static qsizetype beginOf(const Row &row, int column) { return column == 0 ? 0 : row.ends[column - 1]; }
    void compactIfWasteful();

    QString m_text;
    QList<Row> m_rows;
    qsizetype m_unused = 0; // characters of m_text no row holds any more (edited or removed)
};
