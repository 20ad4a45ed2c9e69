#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Passport zones and a Visit Japan Web payload that several capture tests read.
namespace CaptureSamples {

// Zones written out in full; their check digits were worked out apart from the reader.
inline const QString kDemo = QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<"
                                            "C01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4");
inline const QString kUtopia = QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"
                                              "L898902C36UTO7408122F1204159ZE184226B<<<<<10");
inline const QString kGbn = QStringLiteral("P<GBRSMITH<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                           "1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8");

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
