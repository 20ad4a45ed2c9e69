#pragma once

#include "shared/PickerStatement.h"
#include "shared/TColumnSort.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The code tables the five pickers show.
enum class PickerTable { Country, Status, Port, Ship, lqCode };

// What a search is made of: the typed text, the sort column and the pickers' own filters.
struct PickerSearch {
    QString text;
    TColumnSort sort;
    int portType = 0; // port picker: 1 airports only, 2 seaports only, other all
    bool oldStatusCodes = false; // status picker: the retired codes too
};

// The statements of one picker: the default list, the search with every form of the typed text
// bound as a LIKE pattern ("%" typed stays a wildcard), its filters joined by AND, the ORDER BY of
// the sort column, and the column titles with the sort mark.
class CodePickerQuery {
public:
    explicit CodePickerQuery(PickerTable table);

    PickerTable table() const { return m_table; }
    // The grid's columns in order.
    QStringList columns() const;
    // Columns that are read but not shown.
    QList<int> hiddenColumns() const;

    // All rows in the table's default order, and the sort state that goes with it.
    PickerStatement defaultList() const;
    TColumnSort defaultSort() const;

    PickerStatement search(const PickerSearch &search) const;
    // " ORDER BY column ASC|DESC", or empty for an index without a column.
    QString orderBy(const TColumnSort &sort) const;
    // The titles the search sets, the sort column's with "▽" (ascending) or "△" (descending).
    QStringList titles(const TColumnSort &sort) const;

    // The residence-status codes in use since 2023/4/1.
    static QStringList currentStatusCodes();

private:
    QString selectAll() const;

    PickerTable m_table;
};
