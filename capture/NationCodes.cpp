/*
 * Translates a nation code by walking the whole table, so later matches override earlier.
 */
#include "capture/NationCodes.h"

QString ConvertNationCode(const QString &code)
{
    QString result = code;
    for (const NationCodeRow &row : NationCodeTable()) {
        if (code == QLatin1String(row.code))
            result = QString::fromLatin1(row.alpha3);
    }
    return result;
}
