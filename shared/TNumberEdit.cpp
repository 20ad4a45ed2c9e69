#include "shared/TNumberEdit.h"

#include "shared/AppError.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr int kSignificantDigits = 15;
constexpr long double kLargestHeldMagnitude = 999999999999999.0L;

bool isSign(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('+');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// Removes thousands separators and control characters, as the parse does.
QString cleaned(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != TNumberEdit::ThousandSeparator() && c.unicode() >= 0x20)
            out.append(c);
    }
    return out;
}

// Adds one to the magnitude of an integer text, keeping its sign ("-3" -> "-4", "" -> "1").
QString incrementMagnitude(const QString &integerPart)
{
    QString sign;
    QString digits = integerPart;
    if (!digits.isEmpty() && isSign(digits.at(0))) {
        sign = digits.left(1);
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    int i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return sign + digits;
}

// The value rounded to 15 significant digits: its digits without trailing zeros and the decimal
// exponent of the first one.
struct Digits
{
    bool negative = false;
    QString digits;
    int exponent = 0;
};

Digits significantDigits(long double value)
{
    Digits d;
    if (!std::isfinite(value) || value == 0) {
        d.digits = QStringLiteral("0");
        return d;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const QString s = QString::fromLatin1(buffer, int(result.ptr - buffer));
    int i = 0;
    if (s.at(0) == QLatin1Char('-')) {
        d.negative = true;
        i = 1;
    }
    const int e = s.indexOf(QLatin1Char('e'));
    for (int k = i; k < e; ++k) {
        if (isDigit(s.at(k)))
            d.digits.append(s.at(k));
    }
    d.exponent = s.mid(e + 1).toInt();
    while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

QString fixedForm(const Digits &d)
{
    if (d.digits == QLatin1String("0"))
        return QStringLiteral("0");
    QString integer;
    QString fraction;
    if (d.exponent >= 0) {
        integer = d.digits.left(d.exponent + 1);
        if (integer.size() < d.exponent + 1)
            integer.append(QString(d.exponent + 1 - integer.size(), QLatin1Char('0')));
        fraction = d.digits.mid(d.exponent + 1);
    } else {
        integer = QStringLiteral("0");
        fraction = QString(-d.exponent - 1, QLatin1Char('0')) + d.digits;
    }
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += integer;
    if (!fraction.isEmpty())
        out += TNumberEdit::DecimalSeparator() + fraction;
    return out;
}

std::optional<long double> parseFloat(QString s)
{
    if (!s.isEmpty() && s.at(0) == QLatin1Char('+')) {
        s.remove(0, 1);
        if (!s.isEmpty() && isSign(s.at(0)))
            return std::nullopt;
    }
    s.replace(TNumberEdit::DecimalSeparator(), QLatin1Char('.'));
    const QByteArray bytes = s.toLatin1();
    for (char c : bytes) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e'
                        || c == 'E';
        if (!ok)
            return std::nullopt;
    }
    long double v = 0;
    const auto result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    if (result.ec != std::errc() || result.ptr != bytes.constData() + bytes.size()
        || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<quint64> parseHexMagnitude(const QString &s, quint64 largest)
{
    if (s.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (QChar c : s) {
        if (!isHexDigit(c))
            return std::nullopt;
        const quint64 digit = quint64(QString(c).toUInt(nullptr, 16));
        if (v > (largest - digit) / 16)
            return std::nullopt;
        v = v * 16 + digit;
    }
    return v;
}

QString hexDigits(quint64 magnitude, int figure)
{
    return QString::number(magnitude, 16).toUpper().rightJustified(qMax(figure, 1),
                                                                     QLatin1Char('0'));
}

class ChangeSave
{
public:
    explicit ChangeSave(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~ChangeSave() { m_flag = m_old; }
    ChangeSave(const ChangeSave &) = delete;
    ChangeSave &operator=(const ChangeSave &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QLineEdit::setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::onTextChanged);
}

TNumberEdit::~TNumberEdit() = default;

QChar TNumberEdit::DecimalSeparator()
{
    static const QChar separator = [] {
        const QString s = QLocale(QLocale::Japanese, QLocale::Japan).decimalPoint();
        return s.isEmpty() ? QLatin1Char('.') : s.at(0);
    }();
    return separator;
}

QChar TNumberEdit::ThousandSeparator()
{
    static const QChar separator = [] {
        const QString s = QLocale(QLocale::Japanese, QLocale::Japan).groupSeparator();
        return s.isEmpty() ? QLatin1Char(',') : s.at(0);
    }();
    return separator;
}

// ---- pure rules ----

std::optional<long double> TNumberEdit::ParseText(const QString &text, TNumberType type,
                                                  bool validMinus)
{
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return 0.0L;
    if (type == ntHex) {
        if (!validMinus) {
            const auto v = parseHexMagnitude(text, 0xFFFFFFFFull);
            if (!v)
                return std::nullopt;
            return static_cast<long double>(static_cast<qint32>(static_cast<quint32>(*v)));
        }
        const bool negative = text.startsWith(QLatin1Char('-'));
        const QString rest = negative ? text.mid(1) : text;
        const auto v = parseHexMagnitude(rest, negative ? quint64(1) << 63 : quint64(LLONG_MAX));
        if (!v)
            return std::nullopt;
        const long double magnitude = static_cast<long double>(*v);
        return negative ? -magnitude : magnitude;
    }
    const QString s = cleaned(text);
    if (s.isEmpty())
        return 0.0L;
    const QString sep(DecimalSeparator());
    if (s == sep || s == QLatin1Char('-') + sep || s == QLatin1Char('+') + sep)
        return 0.0L;
    return parseFloat(s);
}

QString TNumberEdit::RoundText(const QString &text, int places, TRoundMode mode)
{
    if (places < 0)
        return text;
    QString s = cleaned(text);
    // The general form may carry an exponent; the digits are rounded in plain form.
    if (s.contains(QLatin1Char('E')) || s.contains(QLatin1Char('e'))) {
        if (const auto v = parseFloat(s))
            s = PlainText(*v);
    }
    const int sep = s.indexOf(DecimalSeparator());
    if (sep < 0 || sep == s.size() - 1 || s.size() - 1 - sep <= places)
        return s;
    QString integer = s.left(sep);
    QString kept = s.mid(sep + 1, places);
    const QString dropped = s.mid(sep + 1 + places);
    bool up = false;
    if (mode == rmRound) {
        up = dropped.at(0) >= QLatin1Char('5');
    } else if (mode == rmUp) {
        for (QChar c : dropped) {
            if (c != QLatin1Char('0'))
                up = true;
        }
    }
    if (up) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            integer = incrementMagnitude(integer);
    }
    return integer + DecimalSeparator() + kept;
}

QString TNumberEdit::PlainText(long double value)
{
    return fixedForm(significantDigits(value));
}

QString TNumberEdit::GeneralText(long double value)
{
    const Digits d = significantDigits(value);
    if (d.digits == QLatin1String("0") || (d.exponent < kSignificantDigits && d.exponent >= -5))
        return fixedForm(d);
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += d.digits.left(1);
    if (d.digits.size() > 1)
        out += DecimalSeparator() + d.digits.mid(1);
    out += QLatin1Char('E') + QString::number(d.exponent);
    return out;
}

QString TNumberEdit::GroupThousands(const QString &digits)
{
    QString d = digits;
    while (d.size() > 1 && d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    if (d.isEmpty())
        d = QStringLiteral("0");
    for (int i = d.size() - 3; i > 0; i -= 3)
        d.insert(i, ThousandSeparator());
    return d;
}

qint64 TNumberEdit::RoundToInt64(long double value, TRoundMode mode)
{
    QString s = RoundText(PlainText(value), 0, mode);
    const int sep = s.indexOf(DecimalSeparator());
    if (sep >= 0)
        s.truncate(sep);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (!s.isEmpty() && isSign(s.at(0)))
        s.remove(0, 1);
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok);
    if (negative) {
        if (!ok || magnitude > quint64(1) << 63)
            return LLONG_MIN;
        return magnitude == quint64(1) << 63 ? LLONG_MIN : -qint64(magnitude);
    }
    if (!ok || magnitude > quint64(LLONG_MAX))
        return LLONG_MAX;
    return qint64(magnitude);
}

long double TNumberEdit::ClampToLimits(long double value, TLimitOptions options, long double min,
                                       long double max)
{
    if (options.testFlag(loMin) && value < min)
        return min;
    if (options.testFlag(loMax) && value > max)
        return max;
    return value;
}

long double TNumberEdit::SteppedValue(long double value, TArrowKeyDirection direction,
                                      long double increment, bool limit, TLimitOptions options,
                                      long double min, long double max, bool wrap)
{
    long double v = value;
    if (direction == adUp)
        v = value + increment;
    else if (direction == adDown)
        v = value - increment;
    if (limit) {
        if (v < min && options.testFlag(loMin))
            v = wrap && options.testFlag(loMax) ? max : min;
        else if (v > max && options.testFlag(loMax))
            v = wrap && options.testFlag(loMin) ? min : max;
    }
    return v;
}

bool TNumberEdit::IsHoldable(const QString &text, TNumberType type, bool validMinus)
{
    const auto v = ParseText(text, type, validMinus);
    if (!v)
        return false;
    if (type == ntHex)
        return validMinus ? std::fabs(*v) <= kLargestHeldMagnitude : true;
    QString s = cleaned(text);
    if (!s.isEmpty() && isSign(s.at(0)))
        s.remove(0, 1);
    const int sep = s.indexOf(DecimalSeparator());
    QString digits = sep < 0 ? s : s.left(sep);
    if (sep >= 0)
        digits += s.mid(sep + 1);
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.size() - first <= kSignificantDigits;
}

// ---- properties ----

void TNumberEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    const Qt::Alignment horizontal = alignment == taLeftJustify    ? Qt::AlignLeft
                                     : alignment == taRightJustify ? Qt::AlignRight
                                                                   : Qt::AlignHCenter;
    QLineEdit::setAlignment(horizontal | Qt::AlignVCenter);
}

void TNumberEdit::setComma(bool on)
{
    m_comma = on;
    showDisplayText(true);
}

void TNumberEdit::setFigure(int figure)
{
    m_figure = figure;
    showDisplayText(false);
}

void TNumberEdit::setFixed(bool on)
{
    m_fixed = on;
    showDisplayText(false);
}

long double TNumberEdit::Increment() const
{
    return m_increment;
}

void TNumberEdit::setIncrement(long double increment)
{
    m_increment = increment;
}

void TNumberEdit::setLimit(bool on)
{
    m_limit = on;
    if (on && limitApplies(m_value)) {
        m_value = ClampToLimits(m_value, m_limitOptions, m_min, m_max);
        showDisplayText(false);
    }
}

void TNumberEdit::setLimitOptions(TLimitOptions options)
{
    m_limitOptions = options;
    if (m_limit && limitApplies(m_value)) {
        m_value = ClampToLimits(m_value, m_limitOptions, m_min, m_max);
        showDisplayText(false);
    }
}

void TNumberEdit::setNumberType(TNumberType type)
{
    if (type == m_numberType)
        return;
    m_numberType = type;
    if (type == ntDecimal) {
        putText(GeneralText(m_value));
        return;
    }
    const qint64 i = AsInteger();
    if (m_validMinus)
        putText((i < 0 ? QStringLiteral("-") : QString())
                + hexDigits(i < 0 ? quint64(-i) : quint64(i), m_figure));
    else
        putText(hexDigits(quint32(qint32(i)), m_figure));
}

// A new maximum only pulls down a value above it; a value below the minimum is the minimum's
// business (and may be allowed there).
void TNumberEdit::setMax(long double max)
{
    m_max = max;
    if (m_max < m_min)
        m_min = m_max;
    if (m_limit && m_limitOptions.testFlag(loMax) && m_value > m_max) {
        m_value = m_max;
        showDisplayText(false);
    }
}

void TNumberEdit::setMin(long double min)
{
    m_min = min;
    if (m_min > m_max)
        m_max = m_min;
    if (m_limit && m_limitOptions.testFlag(loMin) && m_value < m_min) {
        m_value = m_min;
        showDisplayText(false);
    }
}

void TNumberEdit::setValidMinus(bool on)
{
    m_validMinus = on;
    if (m_numberType == ntHex)
        showDisplayText(false);
}

void TNumberEdit::setValue(long double value)
{
    if (m_limit && !(value == 0 && m_zeroEnabled))
        value = ClampToLimits(value, m_limitOptions, m_min, m_max);
    m_value = value;
    showDisplayText(false);
}

void TNumberEdit::setZeroEnabled(bool on)
{
    m_zeroEnabled = on;
    if (!on && m_limit && m_value == 0) {
        if (m_min > 0)
            m_value = m_min;
        else if (m_max < 0)
            m_value = m_max;
        else
            return;
        showDisplayText(false);
    }
}

void TNumberEdit::setZeroVisible(bool on)
{
    if (on == m_zeroVisible)
        return;
    m_zeroVisible = on;
    const auto v = parse(text());
    if (v && *v == 0)
        showDisplayText(false);
}

qint64 TNumberEdit::AsInt64() const
{
    return RoundToInt64(m_value, m_roundMode);
}

int TNumberEdit::AsInteger() const
{
    return int(std::clamp<qint64>(AsInt64(), INT_MIN, INT_MAX));
}

QString TNumberEdit::AsText() const
{
    if (m_numberType == ntHex && !m_validMinus)
        return hexDigits(quint32(AsInteger()), 1);
    if (m_numberType == ntHex) {
        const qint64 i = AsInt64();
        const quint64 magnitude = i < 0 ? 0 - quint64(i) : quint64(i);
        return (text().startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString())
               + hexDigits(magnitude, 1);
    }
    QString s = GeneralText(m_value);
    if (s.endsWith(DecimalSeparator()))
        s.chop(1);
    return s;
}

QString TNumberEdit::FormattedText() const
{
    long double number = 0;
    return displayText(m_value, &number);
}

void TNumberEdit::setText(const QString &text)
{
    if (!parse(text))
        throw AppError(QStringLiteral("「%1」は数値として読めません。").arg(text));
    putText(text);
}

// ---- value and text ----

std::optional<long double> TNumberEdit::parse(const QString &text) const
{
    return ParseText(text, m_numberType, m_validMinus);
}

bool TNumberEdit::limitApplies(long double value) const
{
    return m_limit && (value != 0 || !m_zeroEnabled);
}

long double TNumberEdit::limited(long double value) const
{
    return limitApplies(value) ? ClampToLimits(value, m_limitOptions, m_min, m_max) : value;
}

QString TNumberEdit::displayText(long double value, long double *number) const
{
    const QChar sep = DecimalSeparator();
    long double v = limited(value);
    QString s;
    if (m_numberType == ntHex && !m_validMinus) {
        const qint32 i = qint32(std::clamp<qint64>(RoundToInt64(v, m_roundMode), INT_MIN, INT_MAX));
        s = hexDigits(quint32(i), m_figure);
    } else if (m_numberType == ntHex) {
        const qint64 i = RoundToInt64(v, m_roundMode);
        const quint64 magnitude = i < 0 ? 0 - quint64(i) : quint64(i);
        s = (i < 0 ? QStringLiteral("-") : QString()) + hexDigits(magnitude, m_figure);
    } else {
        s = RoundText(PlainText(v), m_figure, m_roundMode);
        if (m_comma) {
            const int at = s.indexOf(sep);
            QString integer = at < 0 ? s : s.left(at);
            const QString rest = at < 0 ? QString() : s.mid(at);
            const bool negative = integer.startsWith(QLatin1Char('-'));
            if (!integer.isEmpty() && isSign(integer.at(0)))
                integer.remove(0, 1);
            s = (negative ? QStringLiteral("-") : QString()) + GroupThousands(integer) + rest;
        }
        if (m_figure >= 0 && m_fixed) {
            const int at = s.indexOf(sep);
            if (m_figure > 0) {
                if (at < 0)
                    s += sep + QString(m_figure, QLatin1Char('0'));
                else
                    s = s.left(at + 1)
                        + s.mid(at + 1).left(m_figure).leftJustified(m_figure, QLatin1Char('0'));
            } else if (at >= 0) {
                s.truncate(at);
            }
        }
        // A "+" typed in front of the number stays, but never in front of a "-".
        if (text().startsWith(QLatin1Char('+')) && !s.startsWith(QLatin1Char('-')))
            s.prepend(QLatin1Char('+'));
        if (s.endsWith(sep))
            s.chop(1);
    }
    const long double n = parse(s).value_or(0.0L);
    // A number rounded to zero shows no sign ("-0.00" would be read as a debit).
    if (n == 0 && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    if (n == 0 && !m_zeroVisible)
        s.clear();
    *number = n;
    return s;
}

void TNumberEdit::showDisplayText(bool quiet)
{
    long double number = 0;
    const QString s = displayText(m_value, &number);
    m_value = number;
    if (quiet) {
        ChangeSave guard(m_changeSave);
        QLineEdit::setText(s);
    } else {
        putText(s);
    }
}

void TNumberEdit::putText(const QString &text)
{
    QLineEdit::setText(text);
}

void TNumberEdit::onTextChanged()
{
    if (m_changeSave)
        return;
    const QString t = text();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) {
        m_value = 0;
        return;
    }
    const auto parsed = parse(t);
    if (!parsed)
        return; // only a program can put such a text here; the value stays as it was
    m_value = *parsed;
    if (m_numberType == ntDecimal) {
        QString current = t;
        if (m_comma) {
            const int at = t.indexOf(DecimalSeparator());
            QString integer = cleaned(at < 0 ? t : t.left(at));
            const QString rest = at < 0 ? QString() : t.mid(at);
            const bool negative = integer.startsWith(QLatin1Char('-'));
            if (!integer.isEmpty() && isSign(integer.at(0)))
                integer.remove(0, 1);
            current = (negative ? QStringLiteral("-") : QString()) + GroupThousands(integer) + rest;
            if (current != t) {
                int caret = cursorPosition();
                {
                    ChangeSave guard(m_changeSave);
                    QLineEdit::setText(current);
                }
                if (current.size() > t.size())
                    ++caret;
                else if (current.size() < t.size())
                    --caret;
                setCursorPosition(qBound(0, caret, int(current.size())));
            }
        }
        if (const auto rounded = parse(RoundText(current, m_figure, m_roundMode)))
            m_value = *rounded;
    }
    if (limitApplies(m_value))
        m_value = ClampToLimits(m_value, m_limitOptions, m_min, m_max);
    emit OnChange();
}

// ---- stepping ----

void TNumberEdit::DoArrowKeyChange(TArrowKeyDirection direction, long double &newValue)
{
    emit OnArrowKeyChange(this, direction, newValue);
}

void TNumberEdit::StepValue(TArrowKeyDirection direction)
{
    long double v = SteppedValue(m_value, direction, Increment(), m_limit, m_limitOptions, m_min,
                                 m_max, m_wrap);
    DoArrowKeyChange(direction, v);
    setValue(v);
}

// ---- keys ----

int TNumberEdit::integerDigits(const QString &text) const
{
    const int at = text.indexOf(DecimalSeparator());
    const QString integer = at < 0 ? text : text.left(at);
    int count = 0;
    for (QChar c : integer) {
        if (isDigit(c))
            ++count;
    }
    return count;
}

bool TNumberEdit::acceptsCharacter(QChar ch) const
{
    const QChar sep = DecimalSeparator();
    if (m_numberType == ntHex) {
        if (isHexDigit(ch))
            return true;
        if (ch == QLatin1Char('-'))
            return m_validMinus;
        if (ch == QLatin1Char('+'))
            return text().startsWith(QLatin1Char('-'));
        return false;
    }
    if (!isSign(ch) && !isDigit(ch) && ch != sep)
        return false;
    if (m_maxIntLength > 0 && !isSign(ch) && ch != sep
        && integerDigits(text()) >= m_maxIntLength) {
        const int at = text().indexOf(sep);
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        if (at < 0 || caret <= at) {
            const QString selected = selectedText();
            const bool lone = selected.size() == 1
                              && (selected.at(0) == ThousandSeparator() || selected.at(0) == sep
                                  || isSign(selected.at(0)));
            if (selected.isEmpty() || lone)
                return false;
        }
    }
    return true;
}

void TNumberEdit::typeSign(QChar sign)
{
    if (hasSelectedText() && selectionStart() == 0)
        del();
    QString t = text();
    int caret = cursorPosition();
    const bool minusFirst = t.startsWith(QLatin1Char('-'));
    const bool plusFirst = t.startsWith(QLatin1Char('+'));
    if (sign == QLatin1Char('-')) {
        if (minusFirst) {
            t.remove(0, 1);
            --caret;
        } else if (plusFirst) {
            t[0] = QLatin1Char('-');
        } else {
            t.prepend(QLatin1Char('-'));
            ++caret;
        }
    } else if (m_numberType == ntHex) {
        if (minusFirst) {
            t.remove(0, 1);
            --caret;
        }
    } else if (plusFirst) {
        t.remove(0, 1);
        --caret;
    } else if (minusFirst) {
        t[0] = QLatin1Char('+');
    } else {
        t.prepend(QLatin1Char('+'));
        ++caret;
    }
    putText(t);
    setCursorPosition(qBound(0, caret, int(text().size())));
}

void TNumberEdit::typeCharacter(QChar ch)
{
    if (!acceptsCharacter(ch))
        return;
    if (isSign(ch)) {
        typeSign(ch);
        return;
    }
    if (m_numberType == ntDecimal && ch == DecimalSeparator() && text().contains(ch))
        return;
    QString after = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    after.replace(start, selectedText().size(), ch);
    if (!IsHoldable(after, m_numberType, m_validMinus))
        return;
    m_keyin = true;
    insert(QString(ch));
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteFiltered(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        QLineEdit::keyPressEvent(event);
        if (m_allowKeys && !isReadOnly()) {
            StepValue(key == Qt::Key_Up ? adUp : adDown);
            event->accept();
        }
        return;
    }
    const QString t = event->text();
    bool printable = !t.isEmpty();
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            printable = false;
    }
    if (!printable || event->modifiers().testFlag(Qt::ControlModifier) || isReadOnly()) {
        if (!isReadOnly() && (key == Qt::Key_Backspace || key == Qt::Key_Return
                              || key == Qt::Key_Enter))
            m_keyin = true;
        // Backspace right after a thousands separator removes the digit before it; removing
        // the separator alone would only bring it back.
        if (key == Qt::Key_Backspace && m_comma && m_numberType == ntDecimal
            && !hasSelectedText() && cursorPosition() > 0
            && text().at(cursorPosition() - 1) == ThousandSeparator())
            cursorBackward(false);
        QLineEdit::keyPressEvent(event);
        return;
    }
    for (QChar c : t)
        typeCharacter(c);
    event->accept();
}

// ---- paste, drop, input method ----

void TNumberEdit::pasteFiltered(const QString &clip)
{
    if (isReadOnly() || clip.isEmpty())
        return;
    QString t = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        t.remove(at, selectedText().size());
    }
    for (int i = at; i < t.size(); ++i) {
        if (isSign(t.at(i)))
            return;
    }
    const QChar sep = DecimalSeparator();
    int pos = at;
    for (QChar c : clip) {
        bool take = false;
        if (m_numberType == ntHex)
            take = isHexDigit(c);
        else if (isDigit(c))
            take = true;
        else if (c == sep)
            take = !t.contains(sep);
        else if (isSign(c))
            take = pos == at && at == 0 && !(!t.isEmpty() && isSign(t.at(0)));
        if (take)
            t.insert(pos++, c);
    }
    // What the field cannot hold, or more integer digits than allowed, is refused whole.
    if (!IsHoldable(t, m_numberType, m_validMinus))
        return;
    if (m_numberType == ntDecimal && m_maxIntLength > 0
        && integerDigits(t) > qMax(m_maxIntLength, integerDigits(text())))
        return;
    int before = 0;
    for (int i = 0; i < pos; ++i) {
        if (t.at(i) != ThousandSeparator())
            ++before;
    }
    putText(t);
    const QString shown = text();
    int caret = 0;
    while (caret < shown.size() && before > 0) {
        if (shown.at(caret) != ThousandSeparator())
            --before;
        ++caret;
    }
    setCursorPosition(caret);
}

void TNumberEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // The menu's own paste would bypass the filter; Qt connects it by name.
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))) {
            action->setObjectName(QStringLiteral("edit-paste"));
            connect(action, &QAction::triggered, this,
                    [this] { pasteFiltered(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TNumberEdit::dropEvent(QDropEvent *event)
{
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave); // stops the drop caret
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    pasteFiltered(event->mimeData()->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            pasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TNumberEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // The input method is off; should one still commit text, it goes through the paste filter.
    if (!event->commitString().isEmpty())
        pasteFiltered(event->commitString());
    event->accept();
}

void TNumberEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // Leaving read-only mode switches the input method back on; keep it off.
    if (event->type() == QEvent::ReadOnlyChange)
        setAttribute(Qt::WA_InputMethodEnabled, false);
}

// ---- focus ----

void TNumberEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_entered)
        return; // back from a popup or another application: still the same visit
    m_entered = true;
    if (m_autoSelect)
        selectAll();
    else
        end(false);
    emit OnEnter();
    m_keyin = false;
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_entered = false;
    ChangeSave guard(m_changeSave);
    if (const auto v = parse(text()))
        m_value = *v;
    showDisplayText(true);
    setModified(m_keyin);
    QLineEdit::focusOutEvent(event);
    emit OnExit();
}
