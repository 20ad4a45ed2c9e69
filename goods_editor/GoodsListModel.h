#pragma once

#include <QHash>
#include <QSqlQueryModel>
#include <QString>

// The goods list of the main window: every column of GOODS_TABLE in the list's order, the three code
// columns at positions 9, 11 and 12 shown by their names from lookup lists read when it opens, the
// prices and liquor numbers grouped by thousands with 0 shown empty. Rows are fetched as the grid
// scrolls (QSqlQueryModel's fetchMore).
class GoodsListModel : public QSqlQueryModel {
    Q_OBJECT

public:
    struct Lookups {
        QHash<QString, QString> taxNames; // TAX_TABLE CODE -> TAX_NAME
        QHash<QString, QString> goodsTypeNames;
        QHash<QString, QString> lqIndividualNames;
    };

    enum Column {
        SerColumn = 0,
        JanColumn = 1,
        FirstHiddenColumn = 19, // INPUT_SHOP_CODE and the rest are not shown
        ColumnCount = 30
    };

    explicit GoodsListModel(QObject *parent = nullptr);

    // Every row ordered by SER on this connection; raises AppError when the statement fails.
    void openAll(const QSqlDatabase &db, Lookups lookups);
    // The same statement again (after a registration or deletion).
    void reopen(const QSqlDatabase &db, Lookups lookups);
    // The SER of a row, none when the row does not exist.
    std::optional<int> serAt(int row) const;
    static bool isShown(int column);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString m_statement;
    Lookups m_lookups;
};
