#pragma once

#include "shared/TColumnSort.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// A statement of the goods list with its bound values in order, and the search text it was made
// for (empty for the list of all rows).
struct GoodsListStatement {
    QString sql;
    QVariantList values;
    QString text;
};

// The statements of the goods list: every column of GOODS_TABLE in the list's positions, all rows
// by SER, and the search as the user types with its order and column titles. The typed text is
// only ever a bound value.
class GoodsListQuery {
public:
    static constexpr int kColumnCount = 30;

    // The column read at a position (9, 11 and 12 repeat the codes their names stand for).
    static QString column(int position);
    // The titles the list opens with.
    static QStringList openingTitles();

    // Every row ordered by SER.
    static GoodsListStatement allRows();
    // One contains-test of a search: the position of the column (1 JAN code, 2 goods code, 3 goods
    // name) and the LIKE pattern bound to it.
    struct ContainsTest {
        int position;
        QString pattern;
    };
    // The tests of a search for the text, in the statement's order: the JAN code with
    // ToHalfWidth(text), the goods code and name with the text and with ToHalfWidth(text), a test
    // that repeats another left out.
    static QList<ContainsTest> searchTests(const QString &text);
    // JAN code, goods code, goods name, cost and selling price: the titles a click sorts by.
    static bool isSortable(int position);
    // The rows whose JAN code contains ToHalfWidth(text), or whose goods code or name contains the
    // text or ToHalfWidth(text), ordered by the sort column; none when that column is not sortable.
    static std::optional<GoodsListStatement> search(const QString &text, const TColumnSort &sort);
    // The same search read in one pass over the table and sorted, rather than in the order of the
    // sort column's index: faster for a text that few rows hold, which the index's order finds only
    // here and there, and slower for one that many hold (their first rows come first in the index).
    static GoodsListStatement scanned(const GoodsListStatement &search);
    // The search's rows among those of the given SERs, in the search's order: read by key and
    // sorted, whatever the number of rows in the table. At most kMaxKeys keys.
    static constexpr int kMaxKeys = 1000;
    static GoodsListStatement byKeys(const GoodsListStatement &search, const QList<int> &sers);
    // The titles a search sets: the five sortable ones renamed, the sort column's followed by its mark
    // when it is sortable.
    static QStringList searchTitles(const TColumnSort &sort);
};
