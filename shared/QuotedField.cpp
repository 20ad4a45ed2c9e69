/*
 * Scans one quoted field in a single pass, moving the caller's index along.
 */
#include "shared/QuotedField.h"

QString ReadQuotedField(const QString &line, qsizetype &i)
{
    QString field;
    const qsizetype n = line.size();
    ++i;
    while (i < n) {
        if (line.at(i) == QLatin1Char('"')) {
            // From index 0, "a""b",c gives a"b and leaves i at 6.
            if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                field += QLatin1Char('"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        field += line.at(i++);
    }
    return field;
}
