#pragma once

#include "goods_editor/LocalCodeTables.h"
#include "shared/PickerStatement.h"
#include "shared/TColumnSort.h"

#include <QList>
#include <QStringList>

// The four tables the entry window's pickers show.
enum class GoodsPicker { Category, Color, Supplier, LqCode };

// The statements of one picker of the goods editor: its grid's columns, the list it opens with, the
// search of the supplier and liquor pickers (every form of the typed text bound between "%"
// wildcards) with the order of the sort column, and the titles with the sort mark. The supplier
// "77777" is never listed.
class GoodsPickerQuery {
public:
    explicit GoodsPickerQuery(GoodsPicker picker);

    GoodsPicker picker() const { return m_picker; }
    // Whether the picker has a search box and sorts by its titles.
    bool searches() const;

    int columnCount() const;
    QList<int> hiddenColumns() const;
    QList<int> columnWidths() const;
    // The titles, the sort column's with "▽" (ascending) or "△" (descending) when it is one the
    // search orders by.
    QStringList titles(const TColumnSort &sort) const;

    // The list made when the window is made: the suppliers by KANA and code; the other tables in
    // the database's order. With the sort state that goes with it.
    PickerStatement openingList() const;
    TColumnSort openingSort() const;
    // The list each showing reopens: the liquor codes by code, the categories and colours in the
    // database's order.
    PickerStatement showingList() const;
    // The rows that hold the text as the picker searches it, in the order of the sort column.
    PickerStatement search(const QString &text, const TColumnSort &sort) const;

    // The result of a chosen row: the first 2, 2, 5 or 3 characters of its code and its name.
    CodeAndName choice(const QStringList &row) const;

private:
    QString selectAll() const;
    QString orderBy(const TColumnSort &sort) const;

    GoodsPicker m_picker;
};
