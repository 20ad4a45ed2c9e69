/*
 * Makes a line edit hold one number, decimal or hexadecimal, with the number in m_value and its
 * shown form in the text. NumberRules does the reading, rounding, grouping and clamping; the code
 * here decides when. Typed, pasted and dropped characters are filtered first, and the text change
 * then reaches onTextChanged, which works out m_value and emits OnChange. A value set by the
 * program goes the other way: setValue stores it, and showDisplayText builds the text and stores
 * back the number that text reads as. While m_changeSave is set, onTextChanged ignores text
 * changes.
 */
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
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// The cast carries only the number across, so both enums must give matching types the same value;
// the same holds for the round modes and the step directions.
NumberRules::NumberType rulesType(TNumberEdit::TNumberType type)
{
    return static_cast<NumberRules::NumberType>(type);
}

NumberRules::RoundMode rulesMode(TNumberEdit::TRoundMode mode)
{
    return static_cast<NumberRules::RoundMode>(mode);
}

NumberRules::Limits rulesLimits(TNumberEdit::TLimitOptions options, long double min, long double max)
{
    return { options.testFlag(TNumberEdit::loMin), options.testFlag(TNumberEdit::loMax), min, max };
}

// Raises a flag for the length of a scope and then puts back what it was, not plain false. That
// lets guards nest: focusOutEvent holds one while showDisplayText opens another, and the end of
// the inner one leaves the flag raised.
class ChangeSave {
public:
    explicit ChangeSave(bool &flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    ~ChangeSave() { m_flag = m_old; }
    ChangeSave(const ChangeSave &) = delete;
    ChangeSave &operator=(const ChangeSave &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TNumberEdit::TNumberEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Set before the connect below, so the first text does not run onTextChanged.
    QLineEdit::setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::onTextChanged);
}

TNumberEdit::~TNumberEdit() = default;

QChar TNumberEdit::DecimalSeparator()
{
    return NumberRules::DecimalSeparator();
}

QChar TNumberEdit::ThousandSeparator()
{
    return NumberRules::ThousandSeparator();
}

// ---- rules ----

std::optional<long double> TNumberEdit::ParseText(const QString &text, TNumberType type, bool validMinus)
{
    return NumberRules::ParseText(text, rulesType(type), validMinus);
}

QString TNumberEdit::RoundText(const QString &text, int places, TRoundMode mode)
{
    return NumberRules::RoundText(text, places, rulesMode(mode));
}

QString TNumberEdit::PlainText(long double value)
{
    return NumberRules::PlainText(value);
}

QString TNumberEdit::GeneralText(long double value)
{
    return NumberRules::GeneralText(value);
}

QString TNumberEdit::GroupThousands(const QString &digits)
{
    return NumberRules::GroupThousands(digits);
}

qint64 TNumberEdit::RoundToInt64(long double value, TRoundMode mode)
{
    return NumberRules::RoundToInt64(value, rulesMode(mode));
}

long double TNumberEdit::ClampToLimits(
    long double value, TLimitOptions options, long double min, long double max)
{
    return NumberRules::Clamp(value, rulesLimits(options, min, max));
}

long double TNumberEdit::SteppedValue(long double value, TArrowKeyDirection direction, long double increment,
    bool limit, TLimitOptions options, long double min, long double max, bool wrap)
{
    // With `limit` off, the options and both bounds are ignored and a default Limits goes in.
    const NumberRules::Limits bounds = limit ? rulesLimits(options, min, max) : NumberRules::Limits {};
    return NumberRules::Stepped(
        value, static_cast<NumberRules::StepDirection>(direction), increment, bounds, wrap);
}

bool TNumberEdit::IsHoldable(const QString &text, TNumberType type, bool validMinus)
{
    return NumberRules::IsHoldable(text, rulesType(type), validMinus);
}

// ---- properties ----

void TNumberEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    const Qt::Alignment horizontal = alignment == taLeftJustify ? Qt::AlignLeft
        : alignment == taRightJustify                           ? Qt::AlignRight
                                                                : Qt::AlignHCenter;
    QLineEdit::setAlignment(horizontal | Qt::AlignVCenter);
}

void TNumberEdit::setComma(bool on)
{
    m_comma = on;
    showDisplayText(true);
}

// showDisplayText stores back the number read from the new text, so digits the format drops are
// gone from the value too; a larger figure later does not bring them back.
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

// Turning the limits on pulls an outside value in at once; turning them off leaves the value where
// it was clamped.
void TNumberEdit::setLimit(bool on)
{
    m_limit = on;
    if (on && limitApplies(m_value)) {
        m_value = NumberRules::Clamp(m_value, limits());
        showDisplayText(false);
    }
}

void TNumberEdit::setLimitOptions(TLimitOptions options)
{
    m_limitOptions = options;
    if (m_limit && limitApplies(m_value)) {
        m_value = NumberRules::Clamp(m_value, limits());
        showDisplayText(false);
    }
}

void TNumberEdit::setNumberType(TNumberType type)
{
    if (type == m_numberType)
        return;
    // Must change before the text does: putText runs onTextChanged, which reads the new text by
    // m_numberType.
    m_numberType = type;
    if (type == ntDecimal) {
        putText(GeneralText(m_value));
        return;
    }
    putText(NumberRules::HexText(AsInteger(), m_validMinus, m_figure));
}

// A new maximum only pulls down a value above it; a value below the minimum is the minimum's
// business (and may be allowed there).
void TNumberEdit::setMax(long double max)
{
    m_max = max;
    // Keeps m_min from exceeding m_max by moving the other bound along: with 10 to 20, a new
    // maximum of 5 makes both 5.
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
    // The mirror of setMax: with 10 to 20, a new minimum of 30 makes both 30.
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
    // Only the hex text is built from this flag, so a decimal field needs no new text.
    if (m_numberType == ntHex)
        showDisplayText(false);
}

void TNumberEdit::setValue(long double value)
{
    if (m_limit && !(value == 0 && m_zeroEnabled))
        value = NumberRules::Clamp(value, limits());
    m_value = value;
    showDisplayText(false);
}

void TNumberEdit::setZeroEnabled(bool on)
{
    m_zeroEnabled = on;
    // A zero that was let past the limits moves to the nearer bound: with 5 to 10 it becomes 5,
    // with -10 to -5 it becomes -5. Where zero lies within the range nothing changes.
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
    // Only a text that reads as zero looks different under the new setting; others are left alone.
    const auto v = parse(text());
    if (v && *v == 0)
        showDisplayText(false);
}

qint64 TNumberEdit::AsInt64() const
{
    return NumberRules::RoundToInt64(m_value, rulesMode(m_roundMode));
}

int TNumberEdit::AsInteger() const
{
    return NumberRules::RoundToInt32(m_value, rulesMode(m_roundMode));
}

QString TNumberEdit::AsText() const
{
    if (m_numberType == ntHex && !m_validMinus)
        return NumberRules::HexText(AsInt64(), false, 1);
    if (m_numberType == ntHex) {
        const qint64 i = AsInt64();
        // Subtracting as unsigned also works for the lowest qint64, whose positive counterpart
        // does not fit in a qint64. The minus sign is taken from the shown text, not from the
        // value.
        const quint64 magnitude = i < 0 ? 0 - quint64(i) : quint64(i);
        return (text().startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString())
            + NumberRules::HexDigits(magnitude, 1);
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

// Unreadable text raises AppError before the field is touched, so text and value stay as they
// were.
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

// Zero escapes the limits while m_zeroEnabled is set: with 5 to 10, a 3 becomes 5 but a 0 stays 0.
bool TNumberEdit::limitApplies(long double value) const
{
    return m_limit && (value != 0 || !m_zeroEnabled);
}

NumberRules::Limits TNumberEdit::limits() const
{
    return rulesLimits(m_limitOptions, m_min, m_max);
}

long double TNumberEdit::limited(long double value) const
{
    return limitApplies(value) ? NumberRules::Clamp(value, limits()) : value;
}

// Limits first, then rounds and formats, and last reads the finished text back, so `number` is
// what the user sees rather than the exact value passed in. The reading comes before a hidden zero
// is cleared: the text is then empty and `number` still 0. Nothing in the field changes here,
// which is why FormattedText can use it too.
QString TNumberEdit::displayText(long double value, long double *number) const
{
    const long double v = limited(value);
    const NumberRules::RoundMode mode = rulesMode(m_roundMode);
    QString s;
    if (m_numberType == ntHex) {
        s = NumberRules::HexText(NumberRules::RoundToInt64(v, mode), m_validMinus, m_figure);
    } else {
        NumberRules::DecimalFormat format;
        format.places = m_figure;
        format.mode = mode;
        format.grouped = m_comma;
        format.fixed = m_fixed;
        // A "+" typed in front of the number stays.
        format.plusSign = text().startsWith(QLatin1Char('+'));
        s = NumberRules::DecimalText(v, format);
    }
    const long double n = parse(s).value_or(0.0L);
    if (n == 0 && !m_zeroVisible)
        s.clear();
    *number = n;
    return s;
}

// m_value is stored before the text is set because QLineEdit emits textChanged only for a text
// that differs; with an equal text onTextChanged would not run to store it. When `quiet` is false,
// a changed text goes on through onTextChanged and can emit OnChange; when it is true, the guard
// stops that.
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

// QLineEdit::setText moves the caret to the end and clears the modified flag. Callers that care
// about the caret therefore set it afterwards, and focusOutEvent sets the flag anew.
void TNumberEdit::putText(const QString &text)
{
    QLineEdit::setText(text);
}

void TNumberEdit::onTextChanged()
{
    if (m_changeSave)
        return;
    const QString t = text();
    // An empty field or a lone sign is a number still being typed: it counts as 0, with no limits
    // applied and no OnChange.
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
            current = NumberRules::GroupText(t);
            if (current != t) {
                // Read before the text is replaced, which would move the caret to the end. One
                // typed or deleted digit adds or removes at most one separator, so one step is
                // enough: "1234" with the caret at 4 becomes "1,234" with the caret at 5.
                int caret = cursorPosition();
                {
                    // Without the guard this setText would run onTextChanged again from within
                    // itself.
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
        // Only the value is rounded here; the text keeps the digits as typed until showDisplayText
        // next rebuilds it.
        if (const auto rounded = parse(RoundText(current, m_figure, m_roundMode)))
            m_value = *rounded;
    }
    // The text is left alone here too, or typing could not pass through values outside the range:
    // with limits 10 to 20, the "1" of "15" already gives the value 10 while the field still shows
    // "1".
    if (limitApplies(m_value))
        m_value = NumberRules::Clamp(m_value, limits());
    emit OnChange();
}

// ---- stepping ----

void TNumberEdit::DoArrowKeyChange(TArrowKeyDirection direction, long double &newValue)
{
    emit OnArrowKeyChange(this, direction, newValue);
}

// The stepped value passes through DoArrowKeyChange by reference, so a change made to it there is
// what gets set. setValue applies the limits once more, which covers such a change.
void TNumberEdit::StepValue(TArrowKeyDirection direction)
{
    long double v
        = SteppedValue(m_value, direction, Increment(), m_limit, m_limitOptions, m_min, m_max, m_wrap);
    DoArrowKeyChange(direction, v);
    setValue(v);
}

// ---- keys ----

bool TNumberEdit::acceptsCharacter(QChar ch) const
{
    const QChar sep = DecimalSeparator();
    if (m_numberType == ntHex) {
        if (NumberRules::IsHexDigit(ch))
            return true;
        if (ch == QLatin1Char('-'))
            return m_validMinus;
        // In hex a plus is useful only for taking a leading minus away, which typeSign does.
        if (ch == QLatin1Char('+'))
            return text().startsWith(QLatin1Char('-'));
        return false;
    }
    if (!NumberRules::IsSign(ch) && !NumberRules::IsDigit(ch) && ch != sep)
        return false;
    // With the integer part full, a further digit is refused at or before the decimal separator
    // and accepted after it: with a length of 3 and "123.4", caret 3 refuses and caret 4 accepts.
    // A selection makes room because the digit replaces it, unless it is a single separator or
    // sign, which frees no digit.
    if (m_maxIntLength > 0 && !NumberRules::IsSign(ch) && ch != sep
        && NumberRules::IntegerDigits(text()) >= m_maxIntLength) {
        const int at = text().indexOf(sep);
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        if (at < 0 || caret <= at) {
            const QString selected = selectedText();
            const bool lone = selected.size() == 1
                && (selected.at(0) == ThousandSeparator() || selected.at(0) == sep
                    || NumberRules::IsSign(selected.at(0)));
            if (selected.isEmpty() || lone)
                return false;
        }
    }
    return true;
}

// A sign acts on the front of the text wherever the caret stands. Typing "-" turns "5" into "-5",
// "-5" into "5" and "+5" into "-5"; in decimal "+" works the same way with the signs swapped. The
// caret moves by the character added or removed, so it stays beside the same digit, and is bounded
// by the text as it stands after any regrouping.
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
    if (NumberRules::IsSign(ch)) {
        typeSign(ch);
        return;
    }
    if (m_numberType == ntDecimal && ch == DecimalSeparator() && text().contains(ch))
        return;
    // The result is tried on a copy first, so a character that would make the text unholdable
    // never reaches the field. insert then replaces the selection just as the copy did.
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
    // The base class would paste the clipboard unfiltered, so the shortcut is caught before
    // anything else.
    if (event->matches(QKeySequence::Paste)) {
        pasteFiltered(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // The base class sees the key first; the step comes after it and rebuilds the text.
        QLineEdit::keyPressEvent(event);
        if (m_allowKeys && !isReadOnly()) {
            StepValue(key == Qt::Key_Up ? adUp : adDown);
            event->accept();
        }
        return;
    }
    const QString t = event->text();
    bool printable = !t.isEmpty();
    // Control characters count as unprintable: Backspace and Enter bring a text of their own but
    // must reach the base class as keys.
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            printable = false;
    }
    if (!printable || event->modifiers().testFlag(Qt::ControlModifier) || isReadOnly()) {
        if (!isReadOnly() && (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter))
            m_keyin = true;
        // Backspace right after a thousands separator removes the digit before it; removing
        // the separator alone would only bring it back.
        if (key == Qt::Key_Backspace && m_comma && m_numberType == ntDecimal && !hasSelectedText()
            && cursorPosition() > 0 && text().at(cursorPosition() - 1) == ThousandSeparator())
            cursorBackward(false);
        // Moving, deleting and shortcuts stay with the base class; what they change in the text
        // comes back through onTextChanged. For Backspace after the separator of "12,345" the
        // caret has just moved from 3 to 2, so the 2 goes and "1,345" is left.
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Each character is judged alone, so one that is refused does not stop the rest. The event is
    // accepted even then, which keeps a refused key from travelling on to the parent.
    for (QChar c : t)
        typeCharacter(c);
    event->accept();
}

// ---- paste, drop, input method ----

void TNumberEdit::pasteFiltered(const QString &clip)
{
    if (isReadOnly() || clip.isEmpty())
        return;
    // All the work is done on a copy, with the selection already cut out of it; a refusal further
    // down leaves the field and its selection untouched.
    QString t = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        t.remove(at, selectedText().size());
    }
    // A sign at or after the insertion point would end up behind the pasted digits, so nothing is
    // pasted there.
    for (int i = at; i < t.size(); ++i) {
        if (NumberRules::IsSign(t.at(i)))
            return;
    }
    const QChar sep = DecimalSeparator();
    int pos = at;
    // Unsuitable characters are skipped, not refused: in an empty decimal field with "." as
    // separator, "1,234.5.6" comes in as "1234.56". A sign is taken only at the very front, before
    // any other pasted character and when the text has none yet.
    for (QChar c : clip) {
        bool take = false;
        if (m_numberType == ntHex)
            take = NumberRules::IsHexDigit(c);
        else if (NumberRules::IsDigit(c))
            take = true;
        else if (c == sep)
            take = !t.contains(sep);
        else if (NumberRules::IsSign(c))
            take = pos == at && at == 0 && !(!t.isEmpty() && NumberRules::IsSign(t.at(0)));
        if (take)
            t.insert(pos++, c);
    }
    // What the field cannot hold, or more integer digits than allowed, is refused whole.
    if (!IsHoldable(t, m_numberType, m_validMinus))
        return;
    // A text that already has more integer digits than m_maxIntLength, set by the program for
    // example, may keep that many but not grow further.
    if (m_numberType == ntDecimal && m_maxIntLength > 0
        && !NumberRules::WithinIntegerLength(t, qMax(m_maxIntLength, NumberRules::IntegerDigits(text()))))
        return;
    // putText may regroup the digits, so the caret is found again by counting characters other
    // than separators. Pasting "1234" in front of "567" gives a count of 4, and in "1,234,567" the
    // caret lands at 5, right after the 4.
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
    // popup returns at once while the menu is still open, so the menu deletes itself when it
    // closes.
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
    // Clears the selection so that the drop inserts at the mouse position instead of replacing
    // selected text.
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    pasteFiltered(event->mimeData()->text());
    // Reported as a copy even when a move was offered, so the source of the drag does not delete
    // its text.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // Middle-click paste of the selection clipboard is taken from the base class, which would skip
    // the filter; a read-only field swallows the click.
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
    // The base class is not called, so text still being composed is never shown in the field.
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
    // Cleared after OnEnter, so nothing its slots caused counts as typing.
    m_keyin = false;
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    // A popup or a switch to another window does not end the visit: m_entered stays set, so
    // focusInEvent neither selects again nor emits OnEnter on return.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_entered = false;
    // Holds to the end of the method, so tidying the text emits no OnChange; this includes the
    // time in which the slots of OnExit run.
    ChangeSave guard(m_changeSave);
    // Starts again from the text, which may hold more digits than the rounded value or lie outside
    // the limits. showDisplayText then brings both into line: with limits 10 to 20, a "25" left in
    // the field becomes 20.
    if (const auto v = parse(text()))
        m_value = *v;
    showDisplayText(true);
    // Must follow the last text change, since setText clears the flag. m_keyin is raised by typed
    // digits and decimal separators, Backspace and Enter.
    setModified(m_keyin);
    QLineEdit::focusOutEvent(event);
    emit OnExit();
}
