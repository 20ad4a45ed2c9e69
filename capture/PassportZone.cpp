/*
 * Turns the 88 characters of a passport zone into checked visitor fields. read() cuts the text by
 * position and stops at the first step that fails: document type, check digits, nationality, birth
 * date. The check digits come before any name or number is taken out, so a zone that fails them
 * gives neither. The only state kept is the clock that places a birth year in its century.
 */
#include "capture/PassportZone.h"

#include "capture/NationCodes.h"

#include <QRegularExpression>

namespace {

// 1-based positions, as the zone's layout is written.
QString zoneText(const QString &zone, int first, int last)
{
    // Positions past the end give a shorter or empty text, which makes MRZCheckDigit refuse a zone
    // that is cut short.
    return zone.mid(first - 1, last - first + 1);
}

QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// The first "<<" parts the surname from the given names and other fillers become blanks:
// "YAMADA<<HANAKO<MARI<<" gives "YAMADA HANAKO MARI".
QString nameOf(const QString &field)
{
    const qsizetype separator = field.indexOf(QLatin1String("<<"));
    // A primary identifier that fills the field has no separator: it is taken whole.
    QString name = separator < 0
        ? field.toUpper()
        : field.left(separator).toUpper() + QLatin1Char(' ') + field.mid(separator + 2);
    name.replace(QLatin1Char('<'), QLatin1Char(' '));
    name = withoutTrailingBlanks(name);
    static const QRegularExpression notLetters(QStringLiteral("[^A-Z\\s]"));
    name.remove(notLetters);
    return name;
}

// Fillers in an unknown date part count as zeros in the check digits and can pass them, so they
// are caught here.
std::optional<int> twoDigits(const QString &text)
{
    if (text.size() != 2 || !text.at(0).isDigit() || !text.at(1).isDigit())
        return std::nullopt;
    return text.toInt();
}

} // namespace

PassportZoneReader::PassportZoneReader(std::function<QDate()> today)
    : m_today(today ? std::move(today) : [] { return QDate::currentDate(); })
{
}

TPassInfo PassportZoneReader::split(const QString &zone)
{
    TPassInfo info;
    info.document_code_1to2 = zoneText(zone, 1, 2);
    info.nation_code_3to5 = zoneText(zone, 3, 5);
    info.name_6to44 = zoneText(zone, 6, 44);
    info.passport_number_45to53 = zoneText(zone, 45, 53);
    info.nation_code_55to57 = zoneText(zone, 55, 57);
    info.date_of_birth_58to63 = zoneText(zone, 58, 63);
    // The sex letter is at position 65; position 64 holds the birth date's check digit.
    info.sex_64 = zoneText(zone, 65, 65);
    return info;
}

bool PassportZoneReader::MRZCheckDigit(const QString &text, const QString &check)
{
    if (check.size() != 1)
        return false;
    int expected = 0;
    // A filler as check character stands for 0, so a field of nothing but fillers, which sums to
    // 0, passes with it.
    if (check.at(0) != QLatin1Char('<')) {
        if (check.at(0) < QLatin1Char('0') || check.at(0) > QLatin1Char('9'))
            return false;
        expected = check.at(0).unicode() - '0';
    }
    // The weights repeat every three characters: "850312" gives 56 + 15 + 0 + 21 + 3 + 2 = 97, so
    // its check digit is 7.
    static constexpr int kWeights[] = { 7, 3, 1 };
    int sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int value;
        if (c == u'<')
            value = 0;
        else if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (c >= u'A' && c <= u'Z')
            value = c - u'A' + 10;
        else
            return false;
        sum += value * kWeights[i % 3];
    }
    return sum % 10 == expected;
}

PassportZoneResult PassportZoneReader::read(const QString &zone) const
{
    PassportZoneResult result;
    const TPassInfo info = split(zone);
    if (!info.document_code_1to2.startsWith(QLatin1Char('P'))) {
        result.error = kNotPassport;
        return result;
    }
    result.passportDocType = true;

    // The composite covers the other fields together with their own check digits but leaves out
    // nationality and sex; the weights run on across the joined parts.
    const QString composite = zoneText(zone, 45, 54) + zoneText(zone, 58, 64) + zoneText(zone, 66, 87);
    const bool digitsPass = MRZCheckDigit(zoneText(zone, 45, 53), zoneText(zone, 54, 54))
        && MRZCheckDigit(zoneText(zone, 58, 63), zoneText(zone, 64, 64))
        && MRZCheckDigit(zoneText(zone, 66, 71), zoneText(zone, 72, 72))
        && MRZCheckDigit(zoneText(zone, 73, 86), zoneText(zone, 87, 87))
        && MRZCheckDigit(composite, zoneText(zone, 88, 88));
    if (!digitsPass) {
        result.error = kCheckDigit;
        return result;
    }

    result.name = nameOf(info.name_6to44);

    QString issuing = info.nation_code_3to5;
    QString nationality = info.nation_code_55to57;
    // Both codes get one spelling before they are compared, so that "D<<" and "DEU" agree.
    if (issuing == QLatin1String("D<<"))
        issuing = QStringLiteral("DEU");
    if (nationality == QLatin1String("D<<"))
        nationality = QStringLiteral("DEU");
    // British nationality categories (GBN, GBD, ...) in a British passport read as British.
    if (issuing == QLatin1String("GBR") && nationality.startsWith(QLatin1String("GB")))
        nationality = QStringLiteral("GBR");
    if (issuing != nationality) {
        result.error = kNationality;
        return result;
    }
    // The table matches exact codes, so the fillers of a shorter code must go first.
    result.nation = ConvertNationCode(
        withoutTrailingBlanks(QString(issuing).replace(QLatin1Char('<'), QLatin1Char(' '))));

    const auto yy = twoDigits(zoneText(zone, 58, 59));
    const auto mm = twoDigits(zoneText(zone, 60, 61));
    const auto dd = twoDigits(zoneText(zone, 62, 63));
    // A two-digit year above the current one falls in the 1900s: in 2025, 26 reads as 1926 and 25
    // as 2025.
    const int currentYy = m_today().year() % 100;
    const QDate birth
        = (yy && mm && dd) ? QDate(*yy > currentYy ? 1900 + *yy : 2000 + *yy, *mm, *dd) : QDate();
    if (!birth.isValid()) {
        result.error = kBirthDate;
        return result;
    }
    result.birthDate = birth;

    QString number = withoutTrailingBlanks(QString(info.passport_number_45to53).remove(QLatin1Char('<')));
    // "AB123<<<<" becomes "00AB123"; numbers of seven or more characters keep their length.
    while (number.size() < 7)
        number.prepend(QLatin1Char('0'));
    result.passportNo = number;
    result.ok = true;
    return result;
}
