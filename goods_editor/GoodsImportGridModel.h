#pragma once

#include "goods_editor/GoodsImportRows.h"

#include <QAbstractTableModel>
#include <QStringList>

// The import window's grid as a model: 20 columns, the two heading lines as the header (they stay
// in view and are never stored) and the data rows as editable cells. Column 0 numbers the data
// rows from 1. Light at 100,000 rows: the rows are kept compact and nothing is computed ahead.
class GoodsImportGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GoodsImportGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Headings (shorter lists are padded) and the data rows.
    void setRows(const QStringList &heading0, const QStringList &heading1, GoodsImportRows rows);
    // The cleared grid: empty headings and one empty data row.
    void clear();
    // Removes a data row (the only one is emptied instead) and numbers the rows again.
    void removeDataRow(int row);

    const GoodsImportRows &rows() const { return m_rows; }
    QString heading(int line, int column) const;
    QString cell(int row, int column) const;

    // The text drawn for a cell of columns 9, 10, 17, 18 and 19: an integer with thousands
    // separators, 0 as empty; any other text as it stands.
    static QString groupedText(const QString &text);
    static bool isNumberColumn(int column);

private:
    QStringList m_headings[2];
    GoodsImportRows m_rows;
};
