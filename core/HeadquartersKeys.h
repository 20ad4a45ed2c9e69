#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// How a shop's keys sit in the headquarters database that several shops share: every shop id owns
// the keys from id x 10^13 to id x 10^13 + 10^13 - 1, and a local key (always below 10^13) moves
// by the shop's offset.
class HeadquartersKeys {
public:
    static constexpr qint64 kShopRange = 10'000'000'000'000LL; // 10^13
    // The largest shop id whose offset still fits a signed 64-bit key.
    static constexpr int kMaxShopId = 922337;
    static inline const QString kBadShopIdMessage
        = QStringLiteral("ショップIDは0から922337までの半角数字で指定してください。");

    // The offset of the shop id typed in "ショップID" (ASCII digits only, 0 to kMaxShopId); none for
    // an empty text, anything but digits or a larger id.
    static std::optional<qint64> shopKeyOffset(const QString &shopDbId);

    // local + offset; raises AppError when the local key lies outside 0 .. 10^13 - 1 or the sum does
    // not fit 64 bits (a key that would land in another shop's range or wrap).
    static qint64 toHeadquarters(qint64 localKey, qint64 offset);
    // headquarters - offset; raises AppError when the key is not in this shop's range.
    static qint64 toLocal(qint64 headquartersKey, qint64 offset);
    // The last key of the shop's range, held to the largest 64-bit value.
    static qint64 rangeEnd(qint64 offset);
};
