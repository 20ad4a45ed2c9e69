/*
 * Drives a TNumberEdit as a user and as a program would, and compares things that must agree: the
 * text shown, the caret, the numeric Value and the integer and text readers. init puts the field
 * in an active window beside a second edit, so that enter, leave and refocus can cause real focus
 * events; formatting on exit depends on them. typeScript turns one-character symbols into key
 * presses, which lets a data row describe a whole editing session. Typing slots set their
 * properties first, refocus to select the old text, type and check, and some then leave and check
 * again.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppError.h"
#include "shared/TNumberEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <memory>

using NE = TNumberEdit;

namespace {

// Types a script into a widget: ordinary characters as a user types them, and
// ⌫ Backspace, ⌦ Delete, ← → Left/Right, ⇤ ⇥ Home/End, ↑ ↓ Up/Down,
// ⇠ ⇢ Shift+Left/Right (select), ⊡ Ctrl+A (select all).
void typeScript(QWidget *w, const QString &script)
{
    // Each symbol is a single UTF-16 unit, so a row such as 1234⇤→⌦ is four digits followed by
    // Home, Right and Delete. Any other character, including '-', '.' and ',', goes to the widget
    // as ordinary typing, which also lets rows send characters the field must refuse.
    for (QChar c : script) {
        switch (c.unicode()) {
        case u'⌫':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case u'⌦':
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        case u'←':
            QTest::keyClick(w, Qt::Key_Left);
            break;
        case u'→':
            QTest::keyClick(w, Qt::Key_Right);
            break;
        case u'⇤':
            QTest::keyClick(w, Qt::Key_Home);
            break;
        case u'⇥':
            QTest::keyClick(w, Qt::Key_End);
            break;
        case u'↑':
            QTest::keyClick(w, Qt::Key_Up);
            break;
        case u'↓':
            QTest::keyClick(w, Qt::Key_Down);
            break;
        case u'⇠':
            QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
            break;
        case u'⇢':
            QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
            break;
        case u'⊡':
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            break;
        default:
            QTest::keyClicks(w, QString(c));
            break;
        }
    }
}

} // namespace

// Test columns store these enums through Qt's metatype system, so both have to be declared before
// the test class uses them.
Q_DECLARE_METATYPE(TNumberEdit::TRoundMode)
Q_DECLARE_METATYPE(TNumberEdit::TNumberType)

class TestTNumberEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both are children of m_window and die with it; the pointers are valid from init to cleanup.
    TNumberEdit *m_field = nullptr;
    QLineEdit *m_other = nullptr;

    // The user clicks into the field (it selects its text) ...
    void enter() { m_field->setFocus(Qt::MouseFocusReason); }
    // ... and moves on to the next one.
    void leave() { m_other->setFocus(Qt::TabFocusReason); }
    // Leaves and comes back, so that the field shows its whole text selected.
    void refocus()
    {
        // Calling enter() alone on a field that already has the focus sends no focus event, so its
        // text would not be selected again and the script would add to it.
        leave();
        enter();
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_field = new TNumberEdit(m_window.get());
        m_field->setObjectName(QStringLiteral("numberEdit"));
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_field);
        layout->addWidget(m_other);
        m_window->show();
        m_window->activateWindow();
        // Focus events go to the active window, so enter() has to wait until this one is active;
        // otherwise hasFocus() below could fail.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        enter();
        QVERIFY(m_field->hasFocus());
    }
    void cleanup()
    {
        m_window.reset();
        m_field = nullptr;
        m_other = nullptr;
    }

    void defaults()
    {
        TNumberEdit fresh;
        QCOMPARE(fresh.text(), QStringLiteral("0"));
        QCOMPARE(fresh.property("Alignment").value<NE::TAlignment>(), NE::taRightJustify);
        QVERIFY(fresh.alignment().testFlag(Qt::AlignRight));
        QCOMPARE(fresh.property("AllowKeys").toBool(), false);
        QCOMPARE(fresh.property("Comma").toBool(), false);
        QCOMPARE(fresh.property("Figure").toInt(), -1);
        QCOMPARE(fresh.property("Fixed").toBool(), false);
        QCOMPARE(fresh.property("Increment").toDouble(), 1.0);
        QCOMPARE(fresh.property("Limit").toBool(), false);
        QCOMPARE(fresh.LimitOptions(), NE::TLimitOptions(NE::loMax | NE::loMin));
        QCOMPARE(fresh.property("NumberType").value<NE::TNumberType>(), NE::ntDecimal);
        QCOMPARE(fresh.property("Max").toDouble(), 0.0);
        QCOMPARE(fresh.property("MaxIntLength").toInt(), 0);
        QCOMPARE(fresh.property("Min").toDouble(), 0.0);
        QCOMPARE(fresh.property("RoundMode").value<NE::TRoundMode>(), NE::rmDown);
        QCOMPARE(fresh.property("ValidMinus").toBool(), false);
        QCOMPARE(fresh.property("Value").toDouble(), 0.0);
        QCOMPARE(fresh.property("Wrap").toBool(), false);
        QCOMPARE(fresh.property("ZeroEnabled").toBool(), true);
        QCOMPARE(fresh.property("ZeroVisible").toBool(), true);
        QVERIFY(!fresh.testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(NE::DecimalSeparator(), QLatin1Char('.'));
        QCOMPARE(NE::ThousandSeparator(), QLatin1Char(','));

        // Properties are set by name as windows do.
        QVERIFY(fresh.setProperty("Comma", true));
        // setProperty returns true for a declared property that takes the value, and false for an
        // unknown name, so a renamed property fails here and not silently in a window.
        QVERIFY(fresh.setProperty("Value", 1234567.0));
        QCOMPARE(fresh.text(), QStringLiteral("1,234,567"));
        QVERIFY(fresh.setProperty("Alignment", NE::taCenter));
        QVERIFY(fresh.alignment().testFlag(Qt::AlignHCenter));
    }

    // caret counts characters including separators, so 12,345 ends at 6. Regrouping rewrites the
    // text after a key, and these rows fix where the caret must land then, along with what is
    // refused. The text and value are read while the field still has the focus.
    void groupingWhileTyping_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<double>("value");
        QTest::newRow("1234") << true << "1234"
                              << "1,234" << 5 << 1234.0;
        QTest::newRow("12345") << true << "12345"
                               << "12,345" << 6 << 12345.0;
        QTest::newRow("1234567") << true << "1234567"
                                 << "1,234,567" << 9 << 1234567.0;
        QTest::newRow("decimals kept as typed") << true << "1234.5678"
                                                << "1,234.5678" << 10 << 1234.5678;
        QTest::newRow("digit typed at the start") << true << "1234⇤5"
                                                  << "51,234" << 1 << 51234.0;
        // Three Lefts from the end of 12,345 put the caret at 3, just after the comma. The 6 goes
        // in there, the text becomes 126,345 and the caret ends at 4, with 345 still to its right.
        QTest::newRow("digit typed after a separator") << true << "12345←←←6"
                                                       << "126,345" << 4 << 126345.0;
        QTest::newRow("backspace inside") << true << "1234←⌫"
                                          << "124" << 2 << 124.0;
        // Home and two Rights leave the caret at 2 in 1,234, behind the comma. Backspace takes the
        // 1 and not the comma, which regrouping would put straight back; 234 remains with the
        // caret at 0.
        QTest::newRow("backspace after a separator takes the digit") << true << "1234⇤→→⌫"
                                                                     << "234" << 0 << 234.0;
        // The caret is at 1, before the comma. The first Delete moves it to 2 and keeps the text;
        // the second, in the next row, then removes the 2, giving 134 with the caret at 1.
        QTest::newRow("delete before a separator steps over it") << true << "1234⇤→⌦"
                                                                 << "1,234" << 2 << 1234.0;
        QTest::newRow("second delete takes the digit") << true << "1234⇤→⌦⌦"
                                                       << "134" << 1 << 134.0;
        QTest::newRow("leading zero dropped") << true << "05"
                                              << "5" << 1 << 5.0;
        QTest::newRow("negative") << true << "-1234567"
                                  << "-1,234,567" << 10 << -1234567.0;
        // With Comma on, a zero is written before a bare separator, so the caret moves to 2;
        // without Comma the '.' stays alone, as a row further down expects. Both read as 0.
        QTest::newRow("lone separator reads as zero") << true << "."
                                                      << "0." << 2 << 0.0;
        QTest::newRow("minus and separator") << true << "-."
                                             << "-0." << 3 << 0.0;
        QTest::newRow("minus separator digit") << true << "-.5"
                                               << "-0.5" << 4 << -0.5;
        QTest::newRow("letters, comma and space refused") << true << "12a,3 4"
                                                          << "1,234" << 5 << 1234.0;
        QTest::newRow("second separator swallowed") << true << "1.2.3"
                                                    << "1.23" << 4 << 1.23;
        QTest::newRow("no grouping without Comma") << false << "1234567"
                                                   << "1234567" << 7 << 1234567.0;
        QTest::newRow("lone separator without Comma") << false << "."
                                                      << "." << 1 << 0.0;
        // The cap is 15 significant digits. A leading zero does not use one up: 0.1234567890123456
        // keeps fifteen digits behind its separator and has length 17, while 1234567890123.456 has
        // thirteen before it and so keeps two after it.
        QTest::newRow("16th digit refused") << false << "1234567890123456"
                                            << "123456789012345" << 15 << 123456789012345.0;
        QTest::newRow("16th significant decimal refused") << false << "0.1234567890123456"
                                                          << "0.123456789012345" << 17 << 0.123456789012345;
        QTest::newRow("16th digit refused after the separator too")
            << false << "1234567890123.456"
            << "1234567890123.45" << 16 << 1234567890123.45;
    }
    void groupingWhileTyping()
    {
        QFETCH(bool, comma);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(double, value);
        m_field->setComma(comma);
        // The property comes first, because refocus() shows the text under the new setting and
        // selects it; the first key of the script then replaces the old 0.
        refocus();
        typeScript(m_field, script);
        QCOMPARE(m_field->text(), text);
        QCOMPARE(m_field->cursorPosition(), caret);
        QCOMPARE(double(m_field->Value()), value);
    }

    // A sign key acts on the whole number wherever the caret stands. The caret shifts with the
    // text: in 1,234 two Lefts give 3, and the new minus in front makes it 4. A second minus takes
    // the first away again.
    void signKeys_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<NE::TNumberType>("type");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<double>("value");
        QTest::newRow("minus at the end") << true << NE::ntDecimal << "1234-"
                                          << "-1,234" << 6 << -1234.0;
        QTest::newRow("minus at the start") << true << NE::ntDecimal << "1234⇤-"
                                            << "-1,234" << 1 << -1234.0;
        QTest::newRow("minus in the middle") << true << NE::ntDecimal << "1234←←-"
                                             << "-1,234" << 4 << -1234.0;
        QTest::newRow("minus twice") << true << NE::ntDecimal << "1234--"
                                     << "1,234" << 5 << 1234.0;
        // Without Comma a plus replaces the minus and stays visible, +5; a grouped field drops the
        // sign altogether and shows 5. A second plus removes the first, as a second minus does.
        QTest::newRow("plus over minus") << false << NE::ntDecimal << "5-+"
                                         << "+5" << 2 << 5.0;
        QTest::newRow("plus over minus, grouped") << true << NE::ntDecimal << "5-+"
                                                  << "5" << 1 << 5.0;
        QTest::newRow("plus then plus") << false << NE::ntDecimal << "5++"
                                        << "5" << 1 << 5.0;
        QTest::newRow("minus over plus") << false << NE::ntDecimal << "5+-"
                                         << "-5" << 2 << -5.0;
        // With everything selected the minus replaces the number instead of changing its sign,
        // leaving a lone sign that reads as 0.
        QTest::newRow("selection from the start goes") << true << NE::ntDecimal << "1234⊡-"
                                                       << "-" << 1 << 0.0;
        QTest::newRow("sign first, then digits") << true << NE::ntDecimal << "-5"
                                                 << "-5" << 2 << -5.0;
        QTest::newRow("hex plus without a minus is refused") << false << NE::ntHex << "ff+"
                                                             << "ff" << 2 << 255.0;
        QTest::newRow("hex minus refused without ValidMinus") << false << NE::ntHex << "ff-"
                                                              << "ff" << 2 << 255.0;
    }
    void signKeys()
    {
        QFETCH(bool, comma);
        QFETCH(NE::TNumberType, type);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(double, value);
        m_field->setComma(comma);
        m_field->setNumberType(type);
        refocus();
        typeScript(m_field, script);
        QCOMPARE(m_field->text(), text);
        QCOMPARE(m_field->cursorPosition(), caret);
        QCOMPARE(double(m_field->Value()), value);
    }

    // The modes work on the magnitude: rmDown cuts towards zero (-3.7 gives -3), rmUp goes away
    // from zero as soon as a dropped digit is not 0 (-3.2 gives -4, 12.0 stays 12), and rmRound
    // takes a half away from zero (-2.5 gives -3). asInteger applies the same mode once more to
    // the rounded value, so 1.2341 rounded up to 1.235 reads as 2, while 1.2349 rounded to 1.235
    // reads as 1.
    void roundingWhileTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("figure");
        QTest::addColumn<NE::TRoundMode>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("exitText");
        QTest::addColumn<int>("asInteger");
        QTest::newRow("down 12.9") << "12.9" << 0 << NE::rmDown << 12.0 << "12" << 12;
        QTest::newRow("round 12.9") << "12.9" << 0 << NE::rmRound << 13.0 << "13" << 13;
        QTest::newRow("up 12.1") << "12.1" << 0 << NE::rmUp << 13.0 << "13" << 13;
        QTest::newRow("up 12.0 stays") << "12.0" << 0 << NE::rmUp << 12.0 << "12" << 12;
        QTest::newRow("round 2.5 up") << "2.5" << 0 << NE::rmRound << 3.0 << "3" << 3;
        QTest::newRow("round 2.4 down") << "2.4" << 0 << NE::rmRound << 2.0 << "2" << 2;
        QTest::newRow("round -3.7") << "-3.7" << 0 << NE::rmRound << -4.0 << "-4" << -4;
        QTest::newRow("round -0.5") << "-0.5" << 0 << NE::rmRound << -1.0 << "-1" << -1;
        QTest::newRow("round -2.5") << "-2.5" << 0 << NE::rmRound << -3.0 << "-3" << -3;
        QTest::newRow("down -3.7") << "-3.7" << 0 << NE::rmDown << -3.0 << "-3" << -3;
        QTest::newRow("up -3.2") << "-3.2" << 0 << NE::rmUp << -4.0 << "-4" << -4;
        QTest::newRow("up -0.7") << "-0.7" << 0 << NE::rmUp << -1.0 << "-1" << -1;
        QTest::newRow("down -0.4 shows no sign") << "-0.4" << 0 << NE::rmDown << 0.0 << "0" << 0;
        // Dropping the 6 carries through both nines: 9.96 becomes 10.0, and the zero after the
        // separator stays in the exit text.
        QTest::newRow("carry 9.96") << "9.96" << 1 << NE::rmRound << 10.0 << "10.0" << 10;
        QTest::newRow("carry 99.95") << "99.95" << 1 << NE::rmRound << 100.0 << "100.0" << 100;
        QTest::newRow("round 1.2349") << "1.2349" << 3 << NE::rmRound << 1.235 << "1.235" << 1;
        QTest::newRow("up 1.2341") << "1.2341" << 3 << NE::rmUp << 1.235 << "1.235" << 2;
        QTest::newRow("up -1.2341") << "-1.2341" << 3 << NE::rmUp << -1.235 << "-1.235" << -2;
        QTest::newRow("down 1.2349") << "1.2349" << 3 << NE::rmDown << 1.234 << "1.234" << 1;
        // Figure 1 cuts the 5, the last of fifteen digits. QCOMPARE allows doubles a tiny relative
        // difference, so the exit text is what proves the cut. The value is far above an int, and
        // the integer readers stop at INT_MAX.
        QTest::newRow("15 significant digits")
            << "1234567890123.45" << 1 << NE::rmDown << 1234567890123.4 << "1234567890123.4" << INT_MAX;
    }
    void roundingWhileTyping()
    {
        QFETCH(QString, typed);
        QFETCH(int, figure);
        QFETCH(NE::TRoundMode, mode);
        QFETCH(double, value);
        QFETCH(QString, exitText);
        QFETCH(int, asInteger);
        m_field->setFigure(figure);
        m_field->setRoundMode(mode);
        refocus();
        typeScript(m_field, typed);
        // Value is rounded while the user types, but the text is left as typed, so 12.9 is on
        // screen with a Value of 12 until leaving the field rewrites it.
        QCOMPARE(m_field->text(), typed);
        QCOMPARE(double(m_field->Value()), value);
        leave();
        QCOMPARE(m_field->text(), exitText);
        QCOMPARE(m_field->AsInteger(), asInteger);
        QCOMPARE(m_field->IntValue(), asInteger);
    }

    // Figure stays at its default of -1, so Value keeps its decimals and the rounding happens in
    // AsInteger and AsInt64 themselves. 0.001 therefore reads as 1 with rmUp, and 0.999 as 0 with
    // rmDown.
    void integerReadersRound_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<NE::TRoundMode>("mode");
        QTest::addColumn<int>("asInteger");
        QTest::newRow("round -3.7") << -3.7 << NE::rmRound << -4;
        QTest::newRow("round -0.5") << -0.5 << NE::rmRound << -1;
        QTest::newRow("down -3.7") << -3.7 << NE::rmDown << -3;
        QTest::newRow("up -3.2") << -3.2 << NE::rmUp << -4;
        QTest::newRow("up 0.001") << 0.001 << NE::rmUp << 1;
        QTest::newRow("down 0.999") << 0.999 << NE::rmDown << 0;
    }
    void integerReadersRound()
    {
        QFETCH(double, value);
        QFETCH(NE::TRoundMode, mode);
        QFETCH(int, asInteger);
        m_field->setRoundMode(mode);
        m_field->setValue(value);
        QCOMPARE(double(m_field->Value()), value);
        QCOMPARE(m_field->AsInteger(), asInteger);
        QCOMPARE(m_field->AsInt64(), qint64(asInteger));
    }

    // Figure cuts the stored value as well as the text: 1.999 with two places is stored as 2.0 or
    // 1.99 depending on the mode. Fixed then pads with zeros up to Figure places, and without it 5
    // stays 5. A Figure of -1 sets no limit on the places.
    void displayText_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::addColumn<int>("figure");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<NE::TRoundMode>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::newRow("5 as 5.00") << false << 2 << true << NE::rmDown << 5.0 << "5.00" << 5.0;
        QTest::newRow("1.999 rounds to 2.00") << false << 2 << true << NE::rmRound << 1.999 << "2.00" << 2.0;
        QTest::newRow("1.999 down to 1.99") << false << 2 << true << NE::rmDown << 1.999 << "1.99" << 1.99;
        QTest::newRow("1.001 up to 1.01") << false << 2 << true << NE::rmUp << 1.001 << "1.01" << 1.01;
        QTest::newRow("not fixed adds no places") << false << 2 << false << NE::rmRound << 5.0 << "5" << 5.0;
        QTest::newRow("fixed with no places") << false << 0 << true << NE::rmDown << 12.5 << "12" << 12.0;
        QTest::newRow("negative padded") << false << 3 << true << NE::rmDown << -0.5 << "-0.500" << -0.5;
        QTest::newRow("grouped and fixed")
            << true << 2 << true << NE::rmDown << 1234567.891 << "1,234,567.89" << 1234567.89;
        // The integer part is 0 and carries no sign of its own, so the minus must be taken from
        // the whole value. The row with -0.001 further down is the opposite case, where rounding
        // leaves nothing to be negative.
        QTest::newRow("grouped keeps minus before zero")
            << true << -1 << false << NE::rmDown << -0.5 << "-0.5" << -0.5;
        QTest::newRow("grouped 3,000,000,000")
            << true << -1 << false << NE::rmDown << 3e9 << "3,000,000,000" << 3e9;
        // Numbers this small would turn to exponent form in a general number format; the field has
        // to write them out, 1.5e-5 as 0.000015.
        QTest::newRow("small value without exponent")
            << false << -1 << false << NE::rmDown << 0.00001 << "0.00001" << 0.00001;
        QTest::newRow("exponent expanded")
            << false << -1 << false << NE::rmDown << 1.5e-5 << "0.000015" << 1.5e-5;
        // In double arithmetic the sum is 0.30000000000000004; limited to 15 significant digits it
        // becomes 0.3.
        QTest::newRow("15 significant digits")
            << false << -1 << false << NE::rmDown << 0.1 + 0.2 << "0.3" << 0.3;
        QTest::newRow("rounded to zero shows no minus")
            << false << 2 << true << NE::rmDown << -0.001 << "0.00" << 0.0;
        QTest::newRow("beyond 64 bits grouped")
            << true << -1 << false << NE::rmDown << 1e20 << "100,000,000,000,000,000,000" << 1e20;
    }
    void displayText()
    {
        QFETCH(bool, comma);
        QFETCH(int, figure);
        QFETCH(bool, fixed);
        QFETCH(NE::TRoundMode, mode);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, stored);
        m_field->setComma(comma);
        m_field->setFigure(figure);
        m_field->setFixed(fixed);
        m_field->setRoundMode(mode);
        m_field->setValue(value);
        QCOMPARE(m_field->text(), text);
        QCOMPARE(m_field->FormattedText(), text);
        QCOMPARE(double(m_field->Value()), stored);
        leave();
        QCOMPARE(m_field->text(), text);
    }

    // AsInteger stops at the int bounds where AsInt64 still has the exact number: 3,000,000,000
    // reads as INT_MAX from one and as itself from the other. The pairs around INT_MAX and INT_MIN
    // check both sides of that edge.
    void readersAtBounds_data()
    {
        QTest::addColumn<qint64>("written");
        QTest::addColumn<int>("asInteger");
        QTest::addColumn<qint64>("asInt64");
        QTest::addColumn<QString>("asText");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("3,000,000,000") << qint64(3000000000) << INT_MAX << qint64(3000000000) << "3000000000"
                                       << "3,000,000,000";
        QTest::newRow("-3,000,000,000")
            << qint64(-3000000000) << INT_MIN << qint64(-3000000000) << "-3000000000"
            << "-3,000,000,000";
        QTest::newRow("int max") << qint64(INT_MAX) << INT_MAX << qint64(INT_MAX) << "2147483647"
                                 << "2,147,483,647";
        QTest::newRow("int max + 1") << qint64(INT_MAX) + 1 << INT_MAX << qint64(INT_MAX) + 1 << "2147483648"
                                     << "2,147,483,648";
        QTest::newRow("int min") << qint64(INT_MIN) << INT_MIN << qint64(INT_MIN) << "-2147483648"
                                 << "-2,147,483,648";
        QTest::newRow("int min - 1") << qint64(INT_MIN) - 1 << INT_MIN << qint64(INT_MIN) - 1 << "-2147483649"
                                     << "-2,147,483,649";
        QTest::newRow("15 digits exact")
            << qint64(999999999999999) << INT_MAX << qint64(999999999999999) << "999999999999999"
            << "999,999,999,999,999";
        // The texts carry 15 significant digits: 9223372036854775807 becomes 9.22337203685478E18,
        // or 9,223,372,036,854,780,000 when written out with zeros. That rounded number lies above
        // the qint64 range, and AsInt64 must still return the bound and not an overflowed value.
        QTest::newRow("int64 max saturates")
            << qint64(LLONG_MAX) << INT_MAX << qint64(LLONG_MAX) << "9.22337203685478E18"
            << "9,223,372,036,854,780,000";
        QTest::newRow("int64 min") << qint64(LLONG_MIN) << INT_MIN << qint64(LLONG_MIN)
                                   << "-9.22337203685478E18"
                                   << "-9,223,372,036,854,780,000";
    }
    void readersAtBounds()
    {
        QFETCH(qint64, written);
        QFETCH(int, asInteger);
        QFETCH(qint64, asInt64);
        QFETCH(QString, asText);
        QFETCH(QString, formatted);
        m_field->setComma(true);
        m_field->setAsInt64(written);
        QCOMPARE(m_field->AsInteger(), asInteger);
        QCOMPARE(m_field->IntValue(), asInteger);
        QCOMPARE(m_field->AsInt64(), asInt64);
        QCOMPARE(m_field->AsText(), asText);
        QCOMPARE(m_field->FormattedText(), formatted);
        QCOMPARE(m_field->text(), formatted);
        QCOMPARE(m_field->property("AsInt64").toLongLong(), asInt64);

        // setAsInteger takes an int, so the rows outside its range are skipped; the cast would
        // alter them. A new field shows that the value arrives without what setAsInt64 did to
        // m_field.
        if (written >= INT_MIN && written <= INT_MAX) {
            TNumberEdit other;
            other.setAsInteger(int(written));
            QCOMPARE(other.AsInt64(), written);
        }
    }

    // AsText may use an exponent where the shown text may not. For small numbers the switch falls
    // between 0.00001, still plain, and 0.000001, written 1E-6. For large ones it comes after 15
    // digits, so 1234567890123456 turns into 1.23456789012346E15 in GeneralText and into
    // 1234567890123460 in PlainText, which fills the lost digit with 0.
    void textForms()
    {
        m_field->setValue(1e20);
        QCOMPARE(m_field->AsText(), QStringLiteral("1E20"));
        QCOMPARE(m_field->AsInt64(), qint64(LLONG_MAX));
        m_field->setValue(0.000001);
        QCOMPARE(m_field->AsText(), QStringLiteral("1E-6"));
        QCOMPARE(m_field->text(), QStringLiteral("0.000001"));
        m_field->setValue(0.00001);
        QCOMPARE(m_field->AsText(), QStringLiteral("0.00001"));
        m_field->setValue(-12.5);
        QCOMPARE(m_field->AsText(), QStringLiteral("-12.5"));
        QCOMPARE(NE::GeneralText(123456789012345.0L), QStringLiteral("123456789012345"));
        QCOMPARE(NE::GeneralText(1234567890123456.0L), QStringLiteral("1.23456789012346E15"));
        QCOMPARE(NE::PlainText(1234567890123456.0L), QStringLiteral("1234567890123460"));
    }

    // RoundText works from text to text. A places of -1 hands the text back untouched, grouping
    // commas included; otherwise the commas go and missing places are not padded, so 1,234.5 with
    // two places gives 1234.5. With 0 places the separator remains: -3.7 rounded up becomes "-4.".
    void roundText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("places");
        QTest::addColumn<NE::TRoundMode>("mode");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("no limit") << "1,234.5678" << -1 << NE::rmUp << "1,234.5678";
        QTest::newRow("cleaned") << "1,234.5" << 2 << NE::rmUp << "1234.5";
        QTest::newRow("no places up") << "-3.7" << 0 << NE::rmUp << "-4.";
        QTest::newRow("no places, no integer digits") << "-.7" << 0 << NE::rmUp << "-1.";
        QTest::newRow("carry through nines") << "999.996" << 2 << NE::rmRound << "1000.00";
        QTest::newRow("dropped zeros only") << "2.500" << 1 << NE::rmUp << "2.5";
        // Twenty nines and a dropped 9 carry into a twenty-first digit, more than a 64-bit integer
        // can hold.
        QTest::newRow("beyond 64 bits")
            << "99999999999999999999.9" << 0 << NE::rmUp << "100000000000000000000.";
        QTest::newRow("trailing separator") << "12." << 0 << NE::rmUp << "12.";
        // With the exponent expanded this is 0.00123456, and four places leave 0.0012.
        QTest::newRow("exponent form") << "1.23456E-3" << 4 << NE::rmRound << "0.0012";
    }
    void roundText()
    {
        QFETCH(QString, text);
        QFETCH(int, places);
        QFETCH(NE::TRoundMode, mode);
        QFETCH(QString, rounded);
        QCOMPARE(NE::RoundText(text, places, mode), rounded);
    }

    // The range is 1 to 99 for all rows. With ZeroEnabled a written 0 is accepted although it lies
    // below the minimum; without it 0 is raised to 1. LimitOptions switches the bounds one by one,
    // so with loMax alone -5 passes unchanged.
    void limits_data()
    {
        QTest::addColumn<bool>("zeroEnabled");
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("written");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero allowed") << true << int(NE::loMin | NE::loMax) << 0.0 << 0.0 << "0";
        QTest::newRow("above max") << true << int(NE::loMin | NE::loMax) << 150.0 << 99.0 << "99";
        QTest::newRow("below min") << true << int(NE::loMin | NE::loMax) << -5.0 << 1.0 << "1";
        QTest::newRow("inside") << true << int(NE::loMin | NE::loMax) << 50.0 << 50.0 << "50";
        QTest::newRow("zero not allowed") << false << int(NE::loMin | NE::loMax) << 0.0 << 1.0 << "1";
        QTest::newRow("max only lets low values through") << true << int(NE::loMax) << -5.0 << -5.0 << "-5";
        QTest::newRow("min only lets high values through")
            << true << int(NE::loMin) << 150.0 << 150.0 << "150";
    }
    void limits()
    {
        QFETCH(bool, zeroEnabled);
        QFETCH(int, options);
        QFETCH(double, written);
        QFETCH(double, value);
        QFETCH(QString, text);
        m_field->setLimitOptions(NE::TLimitOptions(options));
        m_field->setLimit(true);
        m_field->setMax(99);
        m_field->setMin(1);
        m_field->setZeroEnabled(zeroEnabled);
        m_field->setValue(written);
        QCOMPARE(double(m_field->Value()), value);
        QCOMPARE(m_field->text(), text);
    }

    void limitsWhileTyping_data()
    {
        QTest::addColumn<bool>("zeroEnabled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("exitText");
        QTest::newRow("above max") << true << "150" << 99.0 << "99";
        QTest::newRow("below min") << true << "-3" << 1.0 << "1";
        QTest::newRow("zero allowed") << true << "0" << 0.0 << "0";
        QTest::newRow("zero not allowed") << false << "0" << 1.0 << "1";
        QTest::newRow("inside") << false << "42" << 42.0 << "42";
    }
    void limitsWhileTyping()
    {
        QFETCH(bool, zeroEnabled);
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, exitText);
        m_field->setLimit(true);
        m_field->setMax(99);
        m_field->setMin(1);
        m_field->setZeroEnabled(zeroEnabled);
        refocus();
        typeScript(m_field, typed);
        QCOMPARE(m_field->text(), typed); // the text stays as typed ...
        QCOMPARE(double(m_field->Value()), value); // ... the value is limited at once
        leave();
        QCOMPARE(m_field->text(), exitText);
        QCOMPARE(double(m_field->Value()), value);
    }

    void boundWriters()
    {
        m_field->setLimit(true);
        m_field->setMax(10);
        m_field->setValue(8);
        // Narrowing the range pulls the current value along: 8 becomes 5 at once. The minimum of 7
        // then lies above that maximum of 5, so both Max and Value end at 7.
        m_field->setMax(5);
        QCOMPARE(double(m_field->Value()), 5.0);
        QCOMPARE(m_field->text(), QStringLiteral("5"));
        m_field->setMin(7); // above max: max follows
        QCOMPARE(double(m_field->Max()), 7.0);
        QCOMPARE(double(m_field->Value()), 7.0);

        // Min ignores ZeroEnabled: a zero below a new minimum is raised to it.
        TNumberEdit zero;
        zero.setLimit(true);
        zero.setMax(99);
        zero.setMin(1);
        QCOMPARE(double(zero.Value()), 1.0);
        zero.setValue(0);
        QCOMPARE(double(zero.Value()), 0.0);
        zero.setZeroEnabled(false);
        QCOMPARE(double(zero.Value()), 1.0);
        QCOMPARE(zero.text(), QStringLiteral("1"));

        // Without the lower bound a low value is allowed; a new maximum leaves it alone.
        TNumberEdit low;
        low.setLimitOptions(NE::loMax);
        low.setLimit(true);
        low.setMax(10);
        low.setValue(-5);
        // Setting Max checks the upper bound alone: -5 is below Min, which is 0 by default, and
        // stays because loMin is not among the options.
        low.setMax(20);
        QCOMPARE(double(low.Value()), -5.0);
        QCOMPARE(low.text(), QStringLiteral("-5"));
    }

    // The range is 0 to 10 with the default increment of 1. Wrap takes a step past one end to the
    // other, from 10 up to 0, while without it the value stays at the end it has reached.
    void stepping_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("up wraps to min") << true << 10.0 << "↑" << 0.0 << "0";
        QTest::newRow("down wraps to max") << true << 0.0 << "↓" << 10.0 << "10";
        QTest::newRow("up stays at max") << false << 10.0 << "↑" << 10.0 << "10";
        QTest::newRow("down stays at min") << false << 0.0 << "↓" << 0.0 << "0";
        QTest::newRow("up inside") << true << 5.0 << "↑↑" << 7.0 << "7";
        QTest::newRow("down inside") << false << 5.0 << "↓" << 4.0 << "4";
        // Typing and stepping work together: Select All, 3 and Up give 4, so the step starts from
        // the typed value and not from the 0 set before.
        QTest::newRow("after typing") << false << 0.0 << "⊡3↑" << 4.0 << "4";
    }
    void stepping()
    {
        QFETCH(bool, wrap);
        QFETCH(double, start);
        QFETCH(QString, keys);
        QFETCH(double, value);
        QFETCH(QString, text);
        m_field->setAllowKeys(true);
        m_field->setLimit(true);
        m_field->setMax(10);
        m_field->setMin(0);
        m_field->setWrap(wrap);
        m_field->setValue(start);
        typeScript(m_field, keys);
        QCOMPARE(double(m_field->Value()), value);
        QCOMPARE(m_field->text(), text);
    }

    void steppingEventAndIncrement()
    {
        QList<NE::TArrowKeyDirection> seen;
        // The handler gets the proposed value by reference and can replace it before the field
        // takes it over. It does so for Down, which is why the text becomes 42 and not 0.2.
        connect(m_field, &TNumberEdit::OnArrowKeyChange, this,
            [&seen](TNumberEdit *, NE::TArrowKeyDirection direction, long double &newValue) {
                seen << direction;
                if (direction == NE::adDown)
                    newValue = 42;
            });
        m_field->setAllowKeys(true);
        // 0.1 has no exact binary form, so three steps could drift away from 0.3; the text check
        // demands that no stray digits appear.
        m_field->setIncrement(0.1L);
        typeScript(m_field, QStringLiteral("↑↑↑"));
        QCOMPARE(m_field->text(), QStringLiteral("0.3"));
        QCOMPARE(double(m_field->Value()), 0.3);
        typeScript(m_field, QStringLiteral("↓"));
        QCOMPARE(m_field->text(), QStringLiteral("42"));
        QCOMPARE(seen, (QList<NE::TArrowKeyDirection> { NE::adUp, NE::adUp, NE::adUp, NE::adDown }));

        // AllowKeys blocks the key and not the step itself: StepValue called from code still adds
        // 0.1 to 42.
        m_field->setAllowKeys(false);
        typeScript(m_field, QStringLiteral("↑"));
        QCOMPARE(m_field->text(), QStringLiteral("42"));
        m_field->StepValue(NE::adUp);
        QCOMPARE(m_field->text(), QStringLiteral("42.1"));
    }

    // The limit counts digits before the separator. Decimals and a sign do not count, so 123.45
    // and -123 are fine with a limit of 3. Replacing a selection is allowed when it frees a digit:
    // 123 with the 3 selected and 4 typed becomes 124.
    void maxIntLength_data()
    {
        QTest::addColumn<int>("maxIntLength");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::newRow("fourth digit refused") << 3 << false << "1234"
                                              << "123";
        QTest::newRow("typing over a selected digit") << 3 << false << "123⇠4"
                                                      << "124";
        QTest::newRow("decimals accepted") << 3 << false << "123.45"
                                           << "123.45";
        QTest::newRow("digit in the integer part of 123.4 refused") << 3 << false << "123.4⇤5"
                                                                    << "123.4";
        QTest::newRow("sign still accepted") << 3 << false << "123-"
                                             << "-123";
        // Home, Right and Shift+Right select just the comma of 1,234. Removing it frees no digit,
        // so the 5 would be a fifth one and is refused; the selected minus in the next row is the
        // same case.
        QTest::newRow("selected separator is no replacement") << 4 << true << "1234⇤→⇢5"
                                                              << "1,234";
        QTest::newRow("selected sign is no replacement") << 3 << false << "-123⇤⇢5"
                                                         << "-123";
        QTest::newRow("selected digits with separator") << 4 << true << "1234⇤⇢⇢5"
                                                        << "5,234";
    }
    void maxIntLength()
    {
        QFETCH(int, maxIntLength);
        QFETCH(bool, comma);
        QFETCH(QString, script);
        QFETCH(QString, text);
        m_field->setMaxIntLength(maxIntLength);
        m_field->setComma(comma);
        refocus();
        typeScript(m_field, script);
        QCOMPARE(m_field->text(), text);
    }

    // refocus() selects the old text, so a script that is a lone Backspace empties the field
    // before the paste. Characters the field does not take are dropped from the clip, but a clip
    // that breaks a length limit is refused as a whole and not cut short.
    void paste_data()
    {
        QTest::addColumn<NE::TNumberType>("type");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<int>("maxIntLength");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::newRow("filtered into empty") << NE::ntDecimal << false << 0 << "⌫"
                                             << "1,234.5x"
                                             << "1234.5" << 6;
        QTest::newRow("filtered and grouped") << NE::ntDecimal << true << 0 << "⌫"
                                              << "1,234.5x"
                                              << "1,234.5" << 7;
        QTest::newRow("caret before a minus") << NE::ntDecimal << false << 0 << "-5⇤"
                                              << "12"
                                              << "-5" << 0;
        // The caret is behind the 5, where a sign has no place: the minus is dropped and 3 is
        // inserted, giving 53. With the caret at the start, a row further down, the same clip
        // gives -35.
        QTest::newRow("sign only at the start") << NE::ntDecimal << false << 0 << "5"
                                                << "-3"
                                                << "53" << 2;
        QTest::newRow("sign into empty") << NE::ntDecimal << false << 0 << "⌫"
                                         << "-3"
                                         << "-3" << 2;
        QTest::newRow("sign at the start of a number") << NE::ntDecimal << false << 0 << "5⇤"
                                                       << "-3"
                                                       << "-35" << 2;
        QTest::newRow("second separator skipped") << NE::ntDecimal << false << 0 << "1.5"
                                                  << "2.7"
                                                  << "1.527" << 5;
        QTest::newRow("selection replaced") << NE::ntDecimal << false << 0 << "999⊡"
                                            << "12"
                                            << "12" << 2;
        // The caret is at 2, behind the comma of 1,234. 99 makes 199,234 with the caret at 3,
        // right after the pasted digits and before the comma, unlike the typed 6 in
        // groupingWhileTyping, which ends behind it.
        QTest::newRow("inside grouped number keeps the caret") << NE::ntDecimal << true << 0 << "1234⇤→→"
                                                               << "99"
                                                               << "199,234" << 3;
        QTest::newRow("more than 15 digits refused whole") << NE::ntDecimal << false << 0 << "⌫"
                                                           << "1234567890123456"
                                                           << "" << 0;
        QTest::newRow("beyond the integer length refused") << NE::ntDecimal << false << 3 << "⌫"
                                                           << "12345"
                                                           << "" << 0;
        QTest::newRow("within the integer length") << NE::ntDecimal << false << 3 << "⌫"
                                                   << "123.45"
                                                   << "123.45" << 6;
        QTest::newRow("hex digits only") << NE::ntHex << false << 0 << "⌫"
                                         << "0x1fG-"
                                         << "01f" << 3;
        // Nine hex digits exceed the eight that fit in 32 bits, and the clip is refused whole.
        QTest::newRow("hex beyond 32 bits refused") << NE::ntHex << false << 0 << "⌫"
                                                    << "1FFFFFFFF"
                                                    << "" << 0;
    }
    void paste()
    {
        QFETCH(NE::TNumberType, type);
        QFETCH(bool, comma);
        QFETCH(int, maxIntLength);
        QFETCH(QString, script);
        QFETCH(QString, clip);
        QFETCH(QString, text);
        QFETCH(int, caret);
        m_field->setNumberType(type);
        m_field->setComma(comma);
        m_field->setMaxIntLength(maxIntLength);
        refocus();
        typeScript(m_field, script);
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_field->text(), text);
        QCOMPARE(m_field->cursorPosition(), caret);
    }

    // QLineEdit takes in text by several ways that do not pass through Ctrl+V. Each of these has
    // to run the same filter, or 1,234.5x would reach the field with its comma and x.
    void pasteRoutesAreFiltered_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("shift+insert") << "shift+insert";
        QTest::newRow("context menu") << "context menu";
        QTest::newRow("drop") << "drop";
        QTest::newRow("middle click") << "middle click";
        QTest::newRow("input method") << "input method";
    }
    void pasteRoutesAreFiltered()
    {
        QFETCH(QString, route);
        const QString clip = QStringLiteral("1,234.5x");
        typeScript(m_field, QStringLiteral("⌫"));
        QCOMPARE(m_field->text(), QString());
        if (route == QLatin1String("shift+insert")) {
            QApplication::clipboard()->setText(clip);
            QTest::keyClick(m_field, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (route == QLatin1String("context menu")) {
            QApplication::clipboard()->setText(clip);
            // The event is sent by hand at a point inside the field. The menu opens without
            // blocking, so it can be looked up as the active popup, and its paste action is found
            // by object name, because the visible caption depends on the language.
            QContextMenuEvent event(
                QContextMenuEvent::Mouse, QPoint(5, 5), m_field->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(m_field, &event);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *paste = nullptr;
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                if (action->objectName() == QLatin1String("edit-paste"))
                    paste = action;
            }
            QVERIFY(paste);
            paste->trigger();
            menu->close();
        } else if (route == QLatin1String("drop")) {
            QMimeData data;
            data.setText(clip);
            // The middle of the field lies inside it at any size. Drag enter goes first, as in a
            // real drag, and data stays alive on the stack until both events are handled.
            const QPointF at(m_field->width() / 2.0, m_field->height() / 2.0);
            QDragEnterEvent enterEvent(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_field, &enterEvent);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_field, &drop);
            QVERIFY(drop.isAccepted());
        } else if (route == QLatin1String("middle click")) {
            if (!QApplication::clipboard()->supportsSelection())
                QSKIP("this platform has no selection clipboard");
            QApplication::clipboard()->setText(clip, QClipboard::Selection);
            QTest::mouseClick(m_field, Qt::MiddleButton);
        } else {
            // An empty preedit with a commit string is how an input method delivers finished text.
            // Sending it directly reaches the handler even though the field has input methods
            // switched off.
            QInputMethodEvent event(QString(), {});
            event.setCommitString(clip);
            QApplication::sendEvent(m_field, &event);
        }
        QCOMPARE(m_field->text(), QStringLiteral("1234.5"));
        QCOMPARE(double(m_field->Value()), 1234.5);
    }

    // written sets the value from code, script types it; text is what shows while the field has
    // the focus and exitText what it shows afterwards, in capitals. Without ValidMinus the field
    // is a 32-bit pattern: FFFFFFFF reads as -1, and -1 is shown as FFFFFFFF. With it the number
    // carries a sign, -FF for -255.
    void hex_data()
    {
        QTest::addColumn<bool>("validMinus");
        QTest::addColumn<int>("figure");
        QTest::addColumn<double>("written");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("exitText");
        QTest::addColumn<QString>("asText");
        // NaN marks the rows that write nothing from code; it equals no number, itself included,
        // so hex() tests for it with std::isnan.
        const double none = std::nan("");
        QTest::newRow("typed lower case") << false << -1 << none << "⊡ff"
                                          << "ff" << 255.0 << "FF"
                                          << "FF";
        QTest::newRow("letters beyond F refused") << false << -1 << none << "⊡1g2"
                                                  << "12" << 18.0 << "12"
                                                  << "12";
        QTest::newRow("FFFFFFFF is -1") << false << -1 << none << "⊡FFFFFFFF"
                                        << "FFFFFFFF" << -1.0 << "FFFFFFFF"
                                        << "FFFFFFFF";
        QTest::newRow("ninth digit refused") << false << -1 << none << "⊡FFFFFFFF1"
                                             << "FFFFFFFF" << -1.0 << "FFFFFFFF"
                                             << "FFFFFFFF";
        QTest::newRow("negative as two's complement") << false << -1 << -1.0 << ""
                                                      << "FFFFFFFF" << -1.0 << "FFFFFFFF"
                                                      << "FFFFFFFF";
        QTest::newRow("saturated to 32 bits") << false << -1 << 1e10 << ""
                                              << "7FFFFFFF" << 2147483647.0 << "7FFFFFFF"
                                              << "7FFFFFFF";
        // In hex, Figure is the least number of digits shown: 10 with a Figure of 4 is 000A, while
        // AsText gives the bare A.
        QTest::newRow("minimum digits") << false << 4 << 10.0 << ""
                                        << "000A" << 10.0 << "000A"
                                        << "A";
        QTest::newRow("-255 shows -FF") << true << -1 << -255.0 << ""
                                        << "-FF" << -255.0 << "-FF"
                                        << "-FF";
        QTest::newRow("plus drops the minus") << true << -1 << -255.0 << "+"
                                              << "FF" << 255.0 << "FF"
                                              << "FF";
        QTest::newRow("minus typed") << true << -1 << none << "⊡ff-"
                                     << "-ff" << -255.0 << "-FF"
                                     << "-FF";
        QTest::newRow("minus twice") << true << -1 << none << "⊡ff--"
                                     << "ff" << 255.0 << "FF"
                                     << "FF";
        // 38D7EA4C68000 is 10^15, the first number with sixteen decimal digits. Its last 0 is
        // refused, and the twelve hex digits left are one sixteenth of it, 62,500,000,000,000.
        QTest::newRow("magnitude of 10^15 refused") << true << -1 << none << "⊡38D7EA4C68000"
                                                    << "38D7EA4C6800" << 62500000000000.0 << "38D7EA4C6800"
                                                    << "38D7EA4C6800";
    }
    void hex()
    {
        QFETCH(bool, validMinus);
        QFETCH(int, figure);
        QFETCH(double, written);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, exitText);
        QFETCH(QString, asText);
        m_field->setNumberType(NE::ntHex);
        m_field->setValidMinus(validMinus);
        m_field->setFigure(figure);
        if (!std::isnan(written))
            m_field->setValue(written);
        // Clears the selection and puts the caret at the end, so a script without ⊡ works on the
        // existing text, as + does on -FF.
        m_field->end(false);
        typeScript(m_field, script);
        QCOMPARE(m_field->text(), text);
        QCOMPARE(double(m_field->Value()), value);
        leave();
        QCOMPARE(m_field->text(), exitText);
        QCOMPARE(m_field->AsText(), asText);
    }

    // The number survives the switch and back, and the text is rewritten for each type. -1 becomes
    // FFFFFFFF as a 32-bit pattern, or keeps its minus if ValidMinus is on; either way the decimal
    // field shows -1 again.
    void numberTypeSwitch_data()
    {
        QTest::addColumn<bool>("validMinus");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("hexText");
        QTest::addColumn<double>("hexValue");
        QTest::newRow("255") << false << 255.0 << "FF" << 255.0;
        QTest::newRow("-1 without ValidMinus") << false << -1.0 << "FFFFFFFF" << -1.0;
        QTest::newRow("-1 with ValidMinus keeps its sign") << true << -1.0 << "-1" << -1.0;
    }
    void numberTypeSwitch()
    {
        QFETCH(bool, validMinus);
        QFETCH(double, value);
        QFETCH(QString, hexText);
        QFETCH(double, hexValue);
        m_field->setValidMinus(validMinus);
        m_field->setValue(value);
        m_field->setNumberType(NE::ntHex);
        QCOMPARE(m_field->text(), hexText);
        QCOMPARE(double(m_field->Value()), hexValue);
        m_field->setNumberType(NE::ntDecimal);
        QCOMPARE(m_field->text(), QString::number(value));
        QCOMPARE(double(m_field->Value()), value);
    }

    // OnChange follows the value and not the text. Emptying the field leaves it at 0 and a lone
    // minus is no number, so neither counts; the four digits then give -1, -12, -123 and -1234,
    // one signal each.
    void changeEvents()
    {
        QSignalSpy changes(m_field, &TNumberEdit::OnChange);
        typeScript(m_field, QStringLiteral("⌫"));
        QCOMPARE(m_field->text(), QString());
        QCOMPARE(double(m_field->Value()), 0.0);
        QCOMPARE(changes.count(), 0);
        typeScript(m_field, QStringLiteral("-"));
        QCOMPARE(changes.count(), 0); // a lone sign is no number yet
        typeScript(m_field, QStringLiteral("1234"));
        QCOMPARE(changes.count(), 4);
        m_field->setComma(true); // rewrites its own text quietly
        QCOMPARE(m_field->text(), QStringLiteral("-1,234"));
        QCOMPARE(changes.count(), 4);
        m_field->setValue(7);
        QCOMPARE(changes.count(), 5);
        m_field->setValue(7);
        QCOMPARE(changes.count(), 5);
        leave();
        QCOMPARE(changes.count(), 5);
    }

    // With ZeroVisible off a zero shows as empty text while Value is still 0. Emptying the field
    // by hand ends the same way on exit, and switching the property on brings the 0 back at once.
    void zeroVisible()
    {
        m_field->setZeroVisible(false);
        QCOMPARE(m_field->text(), QString());
        m_field->setValue(5);
        QCOMPARE(m_field->text(), QStringLiteral("5"));
        enter();
        typeScript(m_field, QStringLiteral("⌫"));
        leave();
        QCOMPARE(m_field->text(), QString());
        QCOMPARE(double(m_field->Value()), 0.0);
        m_field->setZeroVisible(true);
        QCOMPARE(m_field->text(), QStringLiteral("0"));
    }

    void focusAndModifiedFlag()
    {
        QSignalSpy entered(m_field, &TNumberEdit::OnEnter);
        QSignalSpy exited(m_field, &TNumberEdit::OnExit);
        QString textAtExit;
        // The text is copied inside the handler to prove that the field has already formatted 3 as
        // 3.00 when OnExit is emitted.
        connect(m_field, &TNumberEdit::OnExit, this, [&] { textAtExit = m_field->text(); });
        m_field->setFigure(2);
        m_field->setFixed(true);
        leave();
        QCOMPARE(exited.count(), 1);
        QVERIFY(!m_field->isModified());

        enter();
        QCOMPARE(entered.count(), 1);
        QCOMPARE(m_field->selectedText(), QStringLiteral("0.00")); // AutoSelect
        typeScript(m_field, QStringLiteral("3"));
        leave();
        QCOMPARE(textAtExit, QStringLiteral("3.00"));
        QVERIFY(m_field->isModified());

        m_field->setAutoSelect(false);
        enter();
        QVERIFY(!m_field->hasSelectedText());
        QCOMPARE(m_field->cursorPosition(), 4);
        leave();
        // isModified describes the last visit: the 3 typed earlier no longer counts.
        QVERIFY(!m_field->isModified());
        QCOMPARE(exited.count(), 3);
    }

    void readOnlyIgnoresSignsAndPaste()
    {
        m_field->setValue(5);
        // With stepping switched on, it is the read-only state alone that must stop the Up key in
        // the script.
        m_field->setAllowKeys(true);
        m_field->setReadOnly(true);
        QApplication::clipboard()->setText(QStringLiteral("9"));
        typeScript(m_field, QStringLiteral("-+1↑"));
        QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_field->text(), QStringLiteral("5"));
        QCOMPARE(double(m_field->Value()), 5.0);
        m_field->setReadOnly(false);
        // QLineEdit changes this attribute when read-only is switched, so the field has to keep
        // input methods off through both calls.
        QVERIFY(!m_field->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void programTextThatIsNoNumber()
    {
        m_field->setValue(12);
        // The field's own setText raises an error for text that is no number and leaves the old
        // content in place: 12 is still there. Grouping commas are accepted even though Comma is
        // off.
        QVERIFY_THROWS_EXCEPTION(AppError, m_field->setText(QStringLiteral("12x")));
        QCOMPARE(m_field->text(), QStringLiteral("12"));
        m_field->setText(QStringLiteral("1,500.25"));
        QCOMPARE(double(m_field->Value()), 1500.25);
        // Through the base class nothing can raise; the value stays.
        static_cast<QLineEdit *>(m_field)->setText(QStringLiteral("abc"));
        // QLineEdit::setText is not virtual, so the call through the cast goes past the field's
        // own setText and its error.
        QCOMPARE(double(m_field->Value()), 1500.25);
    }
};

KESTREL_TEST(TestTNumberEdit)
#include "TestTNumberEdit.moc"
