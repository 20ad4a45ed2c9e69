/*
 * Builds the address of the update page and turns the page's bytes into entries, kept in page
 * order. parse cuts the text into lines, splitFields cuts a line into fields, and the first field
 * decides whether it becomes a build or a code entry; other lines are skipped. isCodeUpdate then
 * compares a listed date with the stored one.
 */
#include "maintenance/UpdateList.h"

#include "shared/QuotedField.h"

#include <QRegularExpression>

namespace {

const QString kBuildTag = QStringLiteral("Kestrel_Latest_Build");
const QString kCodeTag = QStringLiteral("Code_Latest_Update");

// Control characters count as blanks too, but NUL and the full-width space do not.
bool isBlank(QChar c)
{
    return c.unicode() > 0 && c.unicode() <= ' ';
}

} // namespace

QString UpdateList::pageUrl(const QString &baseUrl)
{
    QString base = baseUrl.trimmed();
    if (base.isEmpty())
        return QString();
    // Drops all slashes at the end, so "base//" and "base" give the same address.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/kestrel_update.html");
}

// Blanks and commas both separate, but only commas can make empty fields: "a b,,c," gives a, b,
// empty, c, empty.
QStringList UpdateList::splitFields(const QString &line)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlank(line.at(i)))
        ++i;
    while (i < n) {
        QString field;
        if (line.at(i) == QLatin1Char('"')) {
            // Has to move i past the quoted part; the loop relies on that to get forward.
            field = ReadQuotedField(line, i);
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(line.at(i)) && line.at(i) != QLatin1Char(','))
                ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        while (i < n && isBlank(line.at(i)))
            ++i;
        if (i < n && line.at(i) == QLatin1Char(',')) {
            ++i;
            if (i == n)
                fields << QString(); // a comma at the end opens one more, empty field
            while (i < n && isBlank(line.at(i)))
                ++i;
        }
    }
    return fields;
}

std::optional<QDate> UpdateList::parseDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern lets 2024/2/30 through; QDate rejects it.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool UpdateList::isCodeUpdate(const QDate &listed, const QDate &codeUpdateDate)
{
    if (!listed.isValid())
        return false;
    // Without a valid stored date any valid listed date is an update; an equal date is not.
    return !codeUpdateDate.isValid() || listed > codeUpdateDate;
}

QList<UpdateList::Entry> UpdateList::parse(const QByteArray &page)
{
    QList<Entry> entries;
    QString text = QString::fromUtf8(page);
    // A mark left in place would stick to the first field, and the first line's tag would not
    // match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        const QStringList fields = splitFields(line);
        if (fields.isEmpty())
            continue;
        if (fields.at(0) == kBuildTag) {
            if (fields.size() < 2 || fields.at(1).isEmpty())
                continue;
            // value() gives an empty string for a field the line lacks, so only the build number
            // is required.
            entries.append(
                Entry { BuildLine { fields.at(1), fields.value(2), fields.value(3) }, std::nullopt });
        } else if (fields.at(0) == kCodeTag) {
            // Kept even when the date cannot be read; the empty date makes UpdateCheck::run pass
            // over it.
            entries.append(Entry { std::nullopt, CodeLine { parseDate(fields.value(1)) } });
        }
    }
    return entries;
}
