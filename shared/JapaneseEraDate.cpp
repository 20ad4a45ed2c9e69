/*
 * Writes a date with its Japanese era by finding the newest era that had begun by then.
 */
#include "shared/JapaneseEraDate.h"

#include <array>

namespace {

struct Era {
    QDate start;
    const char16_t *name;
};

// The first days of the eras as the Japanese calendar of the system counts them.
const std::array<Era, 5> &eras()
{
    // Newest first: the search takes the first match, so this order must be kept.
    static const std::array<Era, 5> list { {
        { QDate(2019, 5, 1), u"令和" },
        { QDate(1989, 1, 8), u"平成" },
        { QDate(1926, 12, 25), u"昭和" },
        { QDate(1912, 7, 30), u"大正" },
        { QDate(1868, 1, 1), u"明治" },
    } };
    return list;
}

} // namespace

QString FormatJapaneseEraDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    for (const Era &era : eras()) {
        if (date >= era.start) {
            // The starting year counts as 1: 30 April 2019 falls before 令和, so 2019 - 1989 + 1
            // gives 平成31.
            const int year = date.year() - era.start.year() + 1;
            return QString::fromUtf16(era.name)
                + QStringLiteral("%1/%2/%3")
                      .arg(year, 2, 10, QLatin1Char('0'))
                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                      .arg(date.day(), 2, 10, QLatin1Char('0'));
        }
    }
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}
