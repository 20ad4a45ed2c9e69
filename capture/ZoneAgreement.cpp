#include "capture/ZoneAgreement.h"

#include "capture/PassportZone.h"

#include <QRegularExpression>

bool ZoneAgreement::checkDigitsPass(const QString &zone)
{
    static const QRegularExpression form(QStringLiteral("^P[A-Z0-9<]{87}$"));
    if (!form.match(zone).hasMatch())
        return false;
    // 0-based starts and lengths of the checked fields; their check digit follows each.
    const auto passes = [&](const QString &text, qsizetype check) {
        return PassportZoneReader::MRZCheckDigit(text, zone.mid(check, 1));
    };
    return passes(zone.mid(44, 9), 53) && passes(zone.mid(57, 6), 63) && passes(zone.mid(65, 6), 71)
        && passes(zone.mid(72, 14), 86) && passes(zone.mid(44, 10) + zone.mid(57, 7) + zone.mid(65, 22), 87);
}

bool ZoneAgreement::offer(const QString &zone)
{
    if (!checkDigitsPass(zone)) {
        m_last.clear();
        return false;
    }
    const bool agreed = zone == m_last;
    m_last = zone;
    return agreed;
}
