#include "core/VisitorFieldChecks.h"

#include "shared/TextHelpers.h"

#include <QRegularExpression>

namespace {

QString patternOf(VisitorFieldChecks::Field field)
{
    using Field = VisitorFieldChecks::Field;
    switch (field) {
    case Field::Name:
        return QStringLiteral("[^A-Z\\s]*");
    case Field::Nation:
    case Field::Port:
        return QStringLiteral("[^A-Z]*");
    case Field::PassportNo:
        return QStringLiteral("[^A-Z0-9]*");
    case Field::LandingPermitNo:
    case Field::Vehicle:
        return QStringLiteral("[^a-zA-Z0-9]*");
    case Field::Status:
        return QStringLiteral("[^0-9]*");
    case Field::ReceiptNo:
        return QStringLiteral("[^a-zA-Z0-9 -/:-@\\[-\\`\\{-\\~]*");
    case Field::ZaigaiKoukan:
    case Field::Honseki:
    case Field::HakyuuNo:
        return QStringLiteral("[、]+");
    case Field::TransName:
    case Field::Note:
        break;
    }
    return QString();
}

bool checksInvalidChars(VisitorFieldChecks::Field field)
{
    using Field = VisitorFieldChecks::Field;
    switch (field) {
    case Field::ZaigaiKoukan:
    case Field::Honseki:
    case Field::HakyuuNo:
    case Field::TransName:
    case Field::Note:
        return true;
    default:
        return false;
    }
}

} // namespace

bool VisitorFieldChecks::patternMatchesSomething(const QString &pattern, const QString &text)
{
    // Without UseUnicodePropertiesOption PCRE2 keeps \s to ASCII white space.
    const QRegularExpression expression(pattern);
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext())
        if (matches.next().capturedLength() > 0)
            return true;
    return false;
}

bool VisitorFieldChecks::fails(Field field, const QString &text)
{
    if (text.isEmpty())
        return false;
    if (checksInvalidChars(field) && HasInvalidChars(text))
        return true;
    const QString pattern = patternOf(field);
    return !pattern.isEmpty() && patternMatchesSomething(pattern, text);
}

QStringList VisitorFieldChecks::docTypeItems()
{
    return {
        QStringLiteral("1:旅券（パスポート）"),
        QStringLiteral("2:船舶観光上陸許可書（旅券（パスポート）の写しの添付又は裏面印刷がある場合）"),
        QStringLiteral("3:船舶観光上陸許可書（旅券（パスポート）の写しの添付及び裏面印刷がない場合）"),
        QStringLiteral("4:乗員上陸許可書"),
        QStringLiteral("5:緊急上陸許可書"),
        QStringLiteral("6:遭難による上陸許可書"),
        QStringLiteral("7:二次元コード"),
    };
}

std::optional<VisitorFieldChecks::DocTypeLabels> VisitorFieldChecks::docTypeLabels(int index)
{
    if (index < 0 || index >= docTypeItems().size())
        return std::nullopt;
    if (index <= 1)
        return DocTypeLabels { QStringLiteral("旅券番号※"), QStringLiteral("許可書番号◇"), false };
    if (index <= 5)
        return DocTypeLabels { QStringLiteral("旅券番号◇"), QStringLiteral("許可書番号※"), false };
    return DocTypeLabels { QStringLiteral("旅券番号△"), QStringLiteral("許可書番号△"), true };
}

QStringList VisitorFieldChecks::certificateKindItems()
{
    return { QStringLiteral("在留証明（入力）"), QStringLiteral("戸籍の附票の写し（入力）"),
        QStringLiteral("在留証明（紙保存）"), QStringLiteral("戸籍の附票の写し（紙保存）") };
}

QStringList VisitorFieldChecks::portTypeItems()
{
    return { QStringLiteral("0:未定"), QStringLiteral("1:空港"), QStringLiteral("2:港"),
        QStringLiteral("3:その他"), QStringLiteral("4:不明") };
}

QStringList VisitorFieldChecks::transOrNotItems()
{
    return { QStringLiteral("0:行っていない（通常の引き渡し）"),
        QStringLiteral("1:行った（販売時に海外へ直送）") };
}

QString VisitorFieldChecks::transNameLabel(int transOrNotIndex)
{
    return transOrNotIndex == 1 ? QStringLiteral("運送事業者氏名名称※")
                                : QStringLiteral("運送事業者氏名名称");
}

QDate VisitorFieldChecks::certificateLimit(const QDate &landDate)
{
    // QDate::addMonths keeps the day, or takes the month's last day when the month is shorter.
    return landDate.addMonths(-6);
}

bool VisitorFieldChecks::certificateTooOld(const QDate &certificateDate, const QDate &landDate)
{
    return certificateDate < certificateLimit(landDate);
}
