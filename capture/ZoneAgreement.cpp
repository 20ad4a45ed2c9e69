#include "capture/ZoneAgreement.h"

#include "capture/PassportZone.h"

#include <QRegularExpression>

bool ZoneAgreement::checkDigitsPass(const QString &zone)
{
    static const QRegularExpression form(QStringLiteral("^P[A-Z0-9<]{87}$"));
    return form.match(zone).hasMatch() && secondLinePasses(zone.mid(44));
}

bool ZoneAgreement::secondLinePasses(const QString &line)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9<]{44}$"));
    if (!form.match(line).hasMatch())
        return false;
    for (const CheckedField &field : kCheckedFields)
        if (!fieldPasses(line, field))
            return false;
    // The composite: the number, the birth date, the expiry and the personal number with their digits.
    return PassportZoneReader::MRZCheckDigit(
        line.mid(0, 10) + line.mid(13, 7) + line.mid(21, 22), line.mid(43, 1));
}

bool ZoneAgreement::fieldPasses(const QString &line, CheckedField field)
{
    return PassportZoneReader::MRZCheckDigit(
        line.mid(field.start, field.length), line.mid(field.start + field.length, 1));
}

bool ZoneAgreement::fieldsPlausible(const QString &zone)
{
    // 0-based starts and lengths of the fields, each with the form it must have:
    //   a code: letters, then fillers only ("D<<");
    //   a number: letters and digits, then fillers only, not empty;
    //   a date: YYMMDD with a real month and day.
    static const QRegularExpression form(
        QStringLiteral("^P[A-Z<]"
                       "(?<state>[A-Z][A-Z<]{2})"
                       "[A-Z][A-Z<]{38}" // the name: a letter first, no digits
                       "(?<number>[A-Z0-9][A-Z0-9<]{8})[0-9]"
                       "(?<nationality>[A-Z][A-Z<]{2})"
                       "\\d{2}(?<birth>\\d{4})\\d"
                       "[MFX<]"
                       "\\d{2}(?<expiry>\\d{4})\\d"
                       "(?<personal>[A-Z0-9<]{14})[0-9<]"
                       "\\d$"));
    const QRegularExpressionMatch fields = form.match(zone);
    if (!fields.hasMatch())
        return false;
    // Fillers end a code or a number: none stands before a letter or a digit.
    static const QRegularExpression fillerInside(QStringLiteral("<[A-Z0-9]"));
    for (const char *name : { "state", "number", "nationality" })
        if (fields.captured(QLatin1String(name)).contains(fillerInside))
            return false;
    for (const char *name : { "birth", "expiry" }) {
        const QString monthDay = fields.captured(QLatin1String(name));
        const int month = monthDay.left(2).toInt();
        const int day = monthDay.mid(2).toInt();
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return false;
    }
    // A personal number of fillers alone has no check digit but "<" or 0.
    if (fields.captured(QStringLiteral("personal")) == QString(14, QLatin1Char('<')))
        return zone.at(86) == QLatin1Char('<') || zone.at(86) == QLatin1Char('0');
    return true;
}

bool ZoneAgreement::offer(const QString &zone)
{
    if (!checkDigitsPass(zone) || !fieldsPlausible(zone)) {
        m_last.clear();
        return false;
    }
    const bool agreed = zone == m_last;
    m_last = zone;
    return agreed;
}
