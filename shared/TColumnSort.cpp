/*
 * Keeps a grid's sort choice: clicking column 2 twice gives ASC, then DESC; another column starts
 * again at ASC.
 */
#include "shared/TColumnSort.h"

void TColumnSort::titleClick(int index)
{
    if (index == Index) {
        SortDesc = !SortDesc;
    } else {
        Index = index;
        SortDesc = false;
    }
}

QString TColumnSort::mark() const
{
    return SortDesc ? QStringLiteral("△") : QStringLiteral("▽");
}

QString TColumnSort::direction() const
{
    return SortDesc ? QStringLiteral("DESC") : QStringLiteral("ASC");
}
