#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QStringList>

// The rows of the send-result list for its grid: 16 columns, striped rows.
class SendResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<QSqlRecord> rows);
    const QList<QSqlRecord> &rows() const { return m_rows; }
    void setTitles(const QStringList &titles);
    // The MASTER_SER text of a row; empty outside the rows.
    QString masterSer(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QSqlRecord> m_rows;
    QStringList m_titles;
};
