/*
 * Builds the confirmation text of a certificate and the counter that goes with it. The text is
 * chosen by kind, the separator depends on that text, and the counter covers note, separator and
 * text together, so build must work in that order. Writing and parsing dates share one format,
 * which lets a stored date be read back.
 */
#include "sales_desk/ConfirmationNote.h"

#include "core/ConfirmationNoteReader.h"

#include "sales_desk/CertificateFields.h"

namespace {

const QString kDateFormat = QStringLiteral("yyyyMMdd");

} // namespace

QString ConfirmationNote::dateText(const QDate &date)
{
    return date.toString(kDateFormat);
}

QDate ConfirmationNote::parseDate(const QString &text)
{
    return QDate::fromString(text, kDateFormat);
}

QString ConfirmationNote::textOf(
    int kind, const QString &zaigaiKoukan, const QDate &date, const QString &honseki, const QString &hakyuuNo)
{
    const QString comma = QStringLiteral("、");
    switch (kind) {
    // Kinds 0 and 1 add their fields and the closing bracket to the head. Kind 1 with 1 April 2023
    // and domicile X ends in "20230401、X）".
    case 0:
        return ConfirmationNoteHead(kind) + zaigaiKoukan + comma + dateText(date) + comma + honseki + comma
            + hakyuuNo + QStringLiteral("）");
    case 1:
        return ConfirmationNoteHead(kind) + dateText(date) + comma + honseki + QStringLiteral("）");
    case 2:
    case 3:
        return ConfirmationNoteHead(kind);
    default:
        return QString();
    }
}

QString ConfirmationNote::separatorOf(const QString &note, const QString &text)
{
    return !note.isEmpty() && !text.isEmpty() ? QStringLiteral(" ") : QString();
}

int ConfirmationNote::noteLimit(const QDateTime &now)
{
    // The comparison is strict, so midnight of the start date itself already gives 80.
    return now < QDateTime(CertificateFields::startDate(), QTime(0, 0)) ? 30 : 80;
}

QString ConfirmationNote::countTextOf(qsizetype characters, const QDateTime &now)
{
    return QStringLiteral("備考欄:%1/%2文字").arg(characters).arg(noteLimit(now));
}

ConfirmationNote ConfirmationNote::build(
    const Certificate &certificate, const QString &note, const QDateTime &now)
{
    ConfirmationNote result;
    if (certificate.kindEnabled)
        result.text = textOf(certificate.kind, certificate.zaigaiKoukan, certificate.date,
            certificate.honseki, certificate.hakyuuNo);
    result.separator = separatorOf(note, result.text);
    // A note of 10 units and a text of 20 need one space and count as 31. With the kind disabled,
    // only the note counts.
    result.countText = countTextOf(note.size() + result.separator.size() + result.text.size(), now);
    return result;
}
