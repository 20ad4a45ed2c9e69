#pragma once

#include <QString>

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
inline QString GoodsListSampleRows()
{
    const char *const rows[] = { "'4900000000011', 'X-1', '日本酒', 500, 900",
        "'4500000000014', 'AB49', 'お茶', 100, 300", "'4500000000021', 'Z', 'ジュース', 300, 200",
        "NULL, NULL, NULL, 0, 0", "'4500000000038', NULL, 'O''Neil''s', 700, 1000",
        "NULL, 'C-9', NULL, 50, 50", "'4549000000016', 'K', 'テスト', 900, 5000" };
    QString statements;
    for (const char *row : rows)
        statements
            += QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE1, PRICE2, "
                              "TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) VALUES (%1, '0', '1', '0');")
                   .arg(QString::fromUtf8(row));
    return statements;
}
