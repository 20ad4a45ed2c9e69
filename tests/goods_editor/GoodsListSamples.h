#pragma once

#include "goods_editor/GoodsListQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <initializer_list>

// Seven goods rows, SER 1 to 7 in a fresh goods database. Row 4 has neither JAN code, goods code nor
// name, so no search lists it; row 5's name holds apostrophes.
//   SER  JAN_CODE        GOODS_CODE  GOODS_NAME   PRICE1  PRICE2
//   1    4900000000011   X-1         日本酒        500     900
//   2    4500000000014   AB49        お茶          100     300
//   3    4500000000021   Z           ジュース      300     200
//   4    -               -           -             0       0
//   5    4500000000038   -           O'Neil's      700     1000
//   6    -               C-9         -             50      50
//   7    4549000000016   K           テスト        900     5000
// INSERT statements of goods rows given as "JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE1, PRICE2" SQL
// literals, with a tax class, goods type and liquor applicability each.
inline QString GoodsListRows(std::initializer_list<const char *> rows)
{
    QString statements;
    for (const char *row : rows)
        statements
            += QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE1, PRICE2, "
                              "TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) VALUES (%1, '0', '1', '0');")
                   .arg(QString::fromUtf8(row));
    return statements;
}

inline QString GoodsListSampleRows()
{
    return GoodsListRows({ "'4900000000011', 'X-1', '日本酒', 500, 900",
        "'4500000000014', 'AB49', 'お茶', 100, 300", "'4500000000021', 'Z', 'ジュース', 300, 200",
        "NULL, NULL, NULL, 0, 0", "'4500000000038', NULL, 'O''Neil''s', 700, 1000",
        "NULL, 'C-9', NULL, 50, 50", "'4549000000016', 'K', 'テスト', 900, 5000" });
}

// The SERs (the first column) the statement lists on `db`, in its order.
inline QList<int> GoodsListSers(QSqlDatabase db, const GoodsListStatement &statement)
{
    QSqlQuery query(db);
    if (!query.prepare(statement.sql))
        qWarning("%s", qPrintable(query.lastError().text()));
    for (int i = 0; i < statement.values.size(); ++i)
        query.bindValue(i, statement.values.at(i));
    if (!query.exec())
        qWarning("%s", qPrintable(query.lastError().text()));
    QList<int> sers;
    while (query.next())
        sers << query.value(0).toInt();
    return sers;
}

// The list's sort by the column at `index`, descending when `desc`.
inline TColumnSort GoodsListSort(int index, bool desc = false)
{
    TColumnSort sort;
    sort.Index = index;
    sort.SortDesc = desc;
    return sort;
}
