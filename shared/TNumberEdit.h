#pragma once

#include "shared/NumberRules.h"

#include <QLineEdit>
#include <QString>
#include <optional>

// Single-line entry field for amounts, prices, quantities, rates and counts. It keeps a numeric
// value next to its text, filters keys, pastes and drops so that only a number can be entered,
// groups thousands while the user types, rounds on the decimal digits of its text, keeps the value
// within limits and steps it with the arrow keys. Separators are those of the Japanese locale.
class TNumberEdit : public QLineEdit {
    Q_OBJECT

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    // The field's enums are those of NumberRules under the names windows use.
    enum TNumberType {
        ntDecimal = int(NumberRules::NumberType::Decimal),
        ntHex = int(NumberRules::NumberType::Hex)
    };
    Q_ENUM(TNumberType)
    enum TRoundMode {
        rmDown = int(NumberRules::RoundMode::Down),
        rmRound = int(NumberRules::RoundMode::Round),
        rmUp = int(NumberRules::RoundMode::Up)
    };
    Q_ENUM(TRoundMode)
    enum TLimitOption { loMax = 0x1, loMin = 0x2 };
    Q_DECLARE_FLAGS(TLimitOptions, TLimitOption)
    Q_FLAG(TLimitOptions)
    enum TArrowKeyDirection {
        adNone = int(NumberRules::StepDirection::None),
        adUp = int(NumberRules::StepDirection::Up),
        adDown = int(NumberRules::StepDirection::Down)
    };
    Q_ENUM(TArrowKeyDirection)

    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(bool AllowKeys READ AllowKeys WRITE setAllowKeys)
    Q_PROPERTY(bool Comma READ Comma WRITE setComma)
    Q_PROPERTY(int Figure READ Figure WRITE setFigure)
    Q_PROPERTY(bool Fixed READ Fixed WRITE setFixed)
    Q_PROPERTY(double Increment READ incrementProperty WRITE setIncrementProperty)
    Q_PROPERTY(bool Limit READ Limit WRITE setLimit)
    Q_PROPERTY(TLimitOptions LimitOptions READ LimitOptions WRITE setLimitOptions)
    Q_PROPERTY(TNumberType NumberType READ NumberType WRITE setNumberType)
    Q_PROPERTY(double Max READ maxProperty WRITE setMaxProperty)
    Q_PROPERTY(int MaxIntLength READ MaxIntLength WRITE setMaxIntLength)
    Q_PROPERTY(double Min READ minProperty WRITE setMinProperty)
    Q_PROPERTY(TRoundMode RoundMode READ RoundMode WRITE setRoundMode)
    Q_PROPERTY(bool ValidMinus READ ValidMinus WRITE setValidMinus)
    Q_PROPERTY(double Value READ valueProperty WRITE setValueProperty)
    Q_PROPERTY(bool Wrap READ Wrap WRITE setWrap)
    Q_PROPERTY(bool ZeroEnabled READ ZeroEnabled WRITE setZeroEnabled)
    Q_PROPERTY(bool ZeroVisible READ ZeroVisible WRITE setZeroVisible)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(qint64 AsInt64 READ AsInt64 WRITE setAsInt64 STORED false)
    Q_PROPERTY(int AsInteger READ AsInteger WRITE setAsInteger STORED false)
    Q_PROPERTY(QString AsText READ AsText STORED false)
    Q_PROPERTY(QString FormattedText READ FormattedText STORED false)
    Q_PROPERTY(int IntValue READ IntValue STORED false)

    explicit TNumberEdit(QWidget *parent = nullptr);
    ~TNumberEdit() override;

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    using QLineEdit::setAlignment;
    bool AllowKeys() const { return m_allowKeys; }
    void setAllowKeys(bool on) { m_allowKeys = on; }
    bool Comma() const { return m_comma; }
    void setComma(bool on);
    int Figure() const { return m_figure; }
    void setFigure(int figure);
    bool Fixed() const { return m_fixed; }
    void setFixed(bool on);
    virtual long double Increment() const;
    virtual void setIncrement(long double increment);
    bool Limit() const { return m_limit; }
    void setLimit(bool on);
    TLimitOptions LimitOptions() const { return m_limitOptions; }
    void setLimitOptions(TLimitOptions options);
    TNumberType NumberType() const { return m_numberType; }
    void setNumberType(TNumberType type);
    long double Max() const { return m_max; }
    void setMax(long double max);
    int MaxIntLength() const { return m_maxIntLength; }
    void setMaxIntLength(int length) { m_maxIntLength = length; }
    long double Min() const { return m_min; }
    void setMin(long double min);
    TRoundMode RoundMode() const { return m_roundMode; }
    void setRoundMode(TRoundMode mode) { m_roundMode = mode; }
    bool ValidMinus() const { return m_validMinus; }
    void setValidMinus(bool on);
    long double Value() const { return m_value; }
    void setValue(long double value);
    bool Wrap() const { return m_wrap; }
    void setWrap(bool on) { m_wrap = on; }
    bool ZeroEnabled() const { return m_zeroEnabled; }
    void setZeroEnabled(bool on);
    bool ZeroVisible() const { return m_zeroVisible; }
    void setZeroVisible(bool on);
    // Select the whole text when the field gets focus; otherwise the caret goes to the end.
    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on) { m_autoSelect = on; }

    // The value rounded to an integer by RoundMode; AsInt64 saturates at the 64-bit range,
    // AsInteger and IntValue at the 32-bit range.
    qint64 AsInt64() const;
    void setAsInt64(qint64 value) { setValue(static_cast<long double>(value)); }
    int AsInteger() const;
    void setAsInteger(int value) { setValue(static_cast<long double>(value)); }
    int IntValue() const { return AsInteger(); }
    QString AsText() const;
    // The text the field shows for its value when it is not being edited.
    QString FormattedText() const;

    // Sets the text as a program would; raises AppError when the text is not a number.
    void setText(const QString &text);

    // What the up and down arrow keys call.
    virtual void StepValue(TArrowKeyDirection direction);

    // Separators of the Japanese locale, read once.
    static QChar DecimalSeparator();
    static QChar ThousandSeparator();

    // The field's rules; they call NumberRules, where code without a window finds them too.
    // Parses a text as the field does; nullopt when it is not a number.
    static std::optional<long double> ParseText(const QString &text, TNumberType type, bool validMinus);
    // Rounds a number text to `places` decimal places by `mode` on its decimal digits;
    // places -1 leaves the text as it is (only separators and control characters removed).
    static QString RoundText(const QString &text, int places, TRoundMode mode);
    // 15 significant digits, an exponent expanded into zeros.
    static QString PlainText(long double value);
    // 15 significant digits, an exponent where the number is large or small.
    static QString GeneralText(long double value);
    // "#,##0" on a digit string (no sign).
    static QString GroupThousands(const QString &digits);
    static qint64 RoundToInt64(long double value, TRoundMode mode);
    static long double ClampToLimits(
        long double value, TLimitOptions options, long double min, long double max);
    static long double SteppedValue(long double value, TArrowKeyDirection direction, long double increment,
        bool limit, TLimitOptions options, long double min, long double max, bool wrap);
    // Whether a text is a number the field holds exactly: at most 15 significant digits, a
    // 32-bit hexadecimal value, or a signed hexadecimal magnitude below 10^15.
    static bool IsHoldable(const QString &text, TNumberType type, bool validMinus);

signals:
    // After each accepted change of the text (not for an empty text or a lone sign, and not
    // while the field rewrites its own text).
    void OnChange();
    // Before a stepped value is stored; a directly connected handler may change newValue.
    void OnArrowKeyChange(
        TNumberEdit *sender, TNumberEdit::TArrowKeyDirection direction, long double &newValue);
    void OnEnter();
    // Raised on leaving the field, with the display text in place.
    void OnExit();

protected:
    virtual void DoArrowKeyChange(TArrowKeyDirection direction, long double &newValue);

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double incrementProperty() const { return static_cast<double>(Increment()); }
    void setIncrementProperty(double v) { setIncrement(v); }
    double maxProperty() const { return static_cast<double>(m_max); }
    void setMaxProperty(double v) { setMax(v); }
    double minProperty() const { return static_cast<double>(m_min); }
    void setMinProperty(double v) { setMin(v); }
    double valueProperty() const { return static_cast<double>(m_value); }
    void setValueProperty(double v) { setValue(v); }

    void onTextChanged();
    bool limitApplies(long double value) const;
    long double limited(long double value) const;
    QString displayText(long double value, long double *number) const;
    void showDisplayText(bool quiet);
    void putText(const QString &text);
    NumberRules::Limits limits() const;
    std::optional<long double> parse(const QString &text) const;

    bool acceptsCharacter(QChar ch) const;
    void typeCharacter(QChar ch);
    void typeSign(QChar sign);
    void pasteFiltered(const QString &clip);

    long double m_value = 0;
    TAlignment m_alignment = taRightJustify;
    bool m_allowKeys = false;
    bool m_comma = false;
    int m_figure = -1;
    bool m_fixed = false;
    long double m_increment = 1;
    bool m_limit = false;
    TLimitOptions m_limitOptions = TLimitOptions(loMax | loMin);
    TNumberType m_numberType = ntDecimal;
    long double m_max = 0;
    int m_maxIntLength = 0;
    long double m_min = 0;
    TRoundMode m_roundMode = rmDown;
    bool m_validMinus = false;
    bool m_wrap = false;
    bool m_zeroEnabled = true;
    bool m_zeroVisible = true;
    bool m_autoSelect = true;
    bool m_changeSave = false;
    bool m_keyin = false;
    bool m_entered = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TNumberEdit::TLimitOptions)
