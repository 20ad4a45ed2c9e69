#pragma once

#include <QString>

// Sort state of a list grid: the sort column's index (-1 for none) and the direction.
class TColumnSort {
public:
    int Index = -1;
    bool SortDesc = false;

    // A click on a column title: the sort column flips its direction, another column becomes the
    // sort column, ascending.
    void titleClick(int index);
    // The mark after the sorted column's title: "▽" ascending, "△" descending.
    QString mark() const;
    // "ASC" or "DESC" for an ORDER BY built from fixed column names.
    QString direction() const;
};
