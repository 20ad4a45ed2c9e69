#pragma once

#include <QDateTime>
#include <QJsonObject>

// A Visit Japan Web payload that several capture tests read.
namespace CaptureSamples {

// A code's payload that reads, expiring an hour after `now`.
inline QJsonObject visitJapanPayload(const QDateTime &now)
{
    return { { QStringLiteral("exp"), now.toSecsSinceEpoch() + 3600 },
        { QStringLiteral("name"), QStringLiteral("YAMADA TARO") },
        { QStringLiteral("nation"), QStringLiteral("JP") },
        { QStringLiteral("birth"), QStringLiteral("19850712") },
        { QStringLiteral("docType"), QStringLiteral("1") },
        { QStringLiteral("passportNo"), QStringLiteral("TK1234567") },
        { QStringLiteral("status"), QStringLiteral("11") },
        { QStringLiteral("landDate"), QStringLiteral("20300610") },
        { QStringLiteral("expirationDate"), QStringLiteral("20300913") } };
}

} // namespace CaptureSamples
