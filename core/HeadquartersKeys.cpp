/*
 * Maps a shop's local keys into its own block of the shared key space and back. shopKeyOffset()
 * turns the typed id into the offset the other methods take.
 */
#include "core/HeadquartersKeys.h"

#include "shared/AppError.h"

#include <QtNumeric>
#include <limits>

std::optional<qint64> HeadquartersKeys::shopKeyOffset(const QString &shopDbId)
{
    // Six digits are enough for kMaxShopId and keep the sum below far from overflow; leading zeros
    // count towards the six.
    if (shopDbId.isEmpty() || shopDbId.size() > 6)
        return std::nullopt;
    qint64 id = 0;
    for (const QChar c : shopDbId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        id = id * 10 + (c.unicode() - '0');
    }
    if (id > kMaxShopId)
        return std::nullopt;
    return id * kShopRange;
}

qint64 HeadquartersKeys::toHeadquarters(qint64 localKey, qint64 offset)
{
    qint64 key = 0;
    // Shop 12 moves key 345 to 120,000,000,000,345. Only the block of shop 922337 is cut short by
    // the 64-bit limit, hence the overflow test as well.
    if (localKey < 0 || localKey >= kShopRange || qAddOverflow(localKey, offset, &key))
        throw AppError(
            QStringLiteral("キー %1 は本部データベースのショップ範囲に移せません。").arg(localKey));
    return key;
}

qint64 HeadquartersKeys::toLocal(qint64 headquartersKey, qint64 offset)
{
    if (headquartersKey < offset || headquartersKey > rangeEnd(offset))
        throw AppError(
            QStringLiteral("本部データのキー %1 はこのショップの範囲にありません。").arg(headquartersKey));
    return headquartersKey - offset;
}

qint64 HeadquartersKeys::rangeEnd(qint64 offset)
{
    qint64 end = 0;
    if (qAddOverflow(offset, kShopRange - 1, &end))
        return std::numeric_limits<qint64>::max();
    return end;
}
