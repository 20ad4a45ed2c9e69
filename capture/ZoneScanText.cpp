#include "capture/ZoneScanText.h"

#include <QStringList>
#include <utility>

namespace {
// Letters the recogniser gives for digits and back; where two letters share a digit the first is the
// one a digit turns into.
constexpr std::pair<char, char> kLookAlikes[] = { { 'O', '0' }, { 'Q', '0' }, { 'D', '0' }, { 'I', '1' },
    { 'L', '1' }, { 'Z', '2' }, { 'S', '5' }, { 'G', '6' }, { 'B', '8' } };

QChar asDigit(QChar c)
{
    for (const auto &[letter, digit] : kLookAlikes)
        if (c == QLatin1Char(letter))
            return QLatin1Char(digit);
    return c;
}

QChar asLetter(QChar c)
{
    for (const auto &[letter, digit] : kLookAlikes)
        if (c == QLatin1Char(digit))
            return QLatin1Char(letter);
    return c;
}

// 0-based positions [from, to] of a line, as digits or letters ("<" stays where it may stand).
void digitsAt(QString &line, int from, int to)
{
    for (int i = from; i <= to; ++i)
        line[i] = asDigit(line.at(i));
}

void lettersAt(QString &line, int from, int to)
{
    for (int i = from; i <= to; ++i)
        line[i] = asLetter(line.at(i));
}

QString toLength(QString line)
{
    if (line.size() > ZoneScanText::kLineLength)
        line.truncate(ZoneScanText::kLineLength);
    return line.leftJustified(ZoneScanText::kLineLength, QLatin1Char('<'));
}
} // namespace

QString ZoneScanText::shapeLines(const QString &recognised)
{
    QStringList lines;
    for (QString line : recognised.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char(' '));
        line.remove(QLatin1Char('\t'));
        if (line.size() >= kMinimumLine)
            lines.append(line);
    }
    if (lines.size() < 2)
        return {};
    QString first = toLength(lines.at(lines.size() - 2));
    QString second = toLength(lines.last());

    lettersAt(first, 0, 4); // document code and issuing state
    // After the given names (the "<<" that follows the primary identifier's "<<") only fillers stand.
    const qsizetype primaryEnd = first.indexOf(QStringLiteral("<<"), 5);
    if (primaryEnd >= 0) {
        const qsizetype namesEnd = first.indexOf(QStringLiteral("<<"), primaryEnd + 2);
        if (namesEnd >= 0)
            first = first.left(namesEnd).leftJustified(kLineLength, QLatin1Char('<'));
    }

    return first + QLatin1Char('\n') + shapeSecondLine(second);
}

QString ZoneScanText::shapeSecondLine(QString line)
{
    if (line.size() != kLineLength)
        return line;
    digitsAt(line, 9, 9); // document number's check digit
    lettersAt(line, 10, 12); // nationality
    digitsAt(line, 13, 19); // birth date and its check digit
    digitsAt(line, 21, 27); // expiry and its check digit
    digitsAt(line, 42, 43); // personal number's and the composite check digit
    return line;
}

QString ZoneScanText::cut(const QString &text)
{
    QString result = text.trimmed();
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result.left(kZoneLength);
}

QString ZoneScanText::fromRecognised(const QString &recognised)
{
    const QString shaped = shapeLines(recognised);
    return cut(shaped.isEmpty() ? recognised : shaped);
}

QString ZoneScanText::markDoubtful(const QString &line, const QList<float> &confidences, int index)
{
    QString marked = line;
    if (marked.isEmpty())
        return marked;
    if (marked.size() != kLineLength) {
        marked[0] = QLatin1Char(kDoubtful);
        return marked;
    }
    for (qsizetype i = 0; i < marked.size(); ++i)
        if (!sureAt(confidences, index, i))
            marked[i] = QLatin1Char(kDoubtful);
    return marked;
}

bool ZoneScanText::sureAt(const QList<float> &confidences, int index, qsizetype position)
{
    return underCheckDigit(index, position)
        || (position < confidences.size() && confidences.at(position) >= kSure);
}

bool ZoneScanText::underCheckDigit(int index, qsizetype position)
{
    const qsizetype i = position;
    return index == 1 && (i == 9 || (i >= 13 && i <= 19) || (i >= 21 && i <= 27) || i == 42 || i == 43);
}
