/*
 * Drives the goods lines of an order through a real, shown panel: it types, clicks and tabs as a
 * user would, then checks the texts, prices, colours, positions and messages that result. Most
 * tests build a panel with makePanel, fill its last line with typeAndSet and read the outcome back
 * from the panel's list of frames. That list ends with the line still open for input, so
 * confirming a line usually lengthens it by one. Settings, message answers and beep count are
 * renewed before each test, and leftover messages fail the test in cleanup.
 */
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/ThemeSwitch.h"

#include "core/GoodsLineRules.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Qt Test runs init and cleanup around each test, and around each row of a data-driven one. The
// helpers stand above "private slots" so that they are not run as tests themselves.
class TestTKstlGoodsFrame : public QObject {
    Q_OBJECT

    KestrelSettings *m_settings = nullptr;
    // Every test answers the messages; an unexpected one shows up in its texts.
    std::unique_ptr<ScriptedMessageAnswers> m_messages;
    // Built by the tests, not by init, since some need a setting, a dpi or a label text in place
    // first.
    std::unique_ptr<GoodsLinesPanel> m_panel;
    // The panel's hook reads this at each call. A test that wants another scale sets it before
    // makePanel; init puts 96 back.
    int m_dpi = 96;

    // The hooks are set before the panel is shown and before GoodsLineSet makes the first line, so
    // that line is already measured with m_dpi. After this call the list holds exactly one line,
    // the empty entry line; line() and entry() must not be used earlier, as the list would have no
    // element to return.
    void makePanel(int height = 600)
    {
        m_panel = std::make_unique<GoodsLinesPanel>(m_settings);
        m_panel->hooks().currentDpi = [this] { return m_dpi; };
        m_panel->hooks().goodsTabShown = [] { return true; };
        // As wide as the screen allows: the clicks reach the controls where they show.
        m_panel->resize(qMin(1000, m_panel->screen()->availableGeometry().width() - 8), height);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        m_panel->activateWindow();
        m_panel->GoodsLineSet(nullptr, false);
    }

    TKstlGoodsFrame *line(int i) const { return m_panel->goodsFrameList().at(i); }
    // Looked up anew at each call: once a line is confirmed, the pointer got before it is line(0)
    // or a later one, and entry() is the new frame after it.
    TKstlGoodsFrame *entry() const { return m_panel->goodsFrameList().last(); }

    // Commits text as an input method does (key clicks carry only ASCII).
    static void commitText(QWidget *field, const QString &text)
    {
        // The event goes straight to the field and is handled before sendEvent returns, so the
        // text is there for the next step and the event can live on the stack.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field, &event);
    }

    // Types a line's name and unit price into the entry line and presses "SET".
    void typeAndSet(const QString &name, const QString &price)
    {
        // Kept in a variable because the press on Button1 may append a line, after which entry()
        // would mean another frame.
        TKstlGoodsFrame *frame = entry();
        CLICK_ON_SCREEN(frame->goodsNameEdit);
        commitText(frame->goodsNameEdit, name);
        TYPE_ON_SCREEN(frame->UnitNEdit, price);
        CLICK_ON_SCREEN(frame->Button1);
    }

private slots:
    void init()
    {
        // A fresh instance for each test, so that a switch such as LqShop or JANCD set by one test
        // is not seen by the next.
        m_settings = KestrelSettings::createTempInstance();
        m_dpi = 96;
        ResetWarningBeepCount();
        m_messages = std::make_unique<ScriptedMessageAnswers>();
    }
    void cleanup()
    {
        // The panel goes first, so that a message raised while it is destroyed is still caught by
        // the check below.
        m_panel.reset();
        QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join(u'|')));
        m_messages.reset();
    }

    // Works on a bare frame without a panel, so the values checked here are the frame's own
    // defaults.
    void controlsAndTabOrder()
    {
        TKstlGoodsFrame frame;
        const QStringList names { "basePanel", "goodsPanel", "lqPanel", "CountLabel", "NLabel", "janCodeEdit",
            "goodsNameEdit", "Panel2", "Panel3", "goodsType1RB", "goodsType2RB", "reduced1RB", "reduced2RB",
            "QSpeedButton1", "numberNEdit", "unitComboBox", "UnitNEdit", "TaxPriceButton", "lqUnitLabel",
            "priceNEdit", "Button1", "DelSpeedButton", "lqCheckBox", "lqCheckHighLightPanel", "lqCodeEdit",
            "lqCodeButton", "lqCodeNameEdit", "lqAlcoholNEdit", "Button2", "lqTaxRateNEdit",
            "lqCapacityNEdit", "lqNumberNEdit", "Button3" };
        for (const QString &name : names)
            QVERIFY2(frame.findChild<QWidget *>(name), qPrintable(name));
        QCOMPARE(frame.janCodeEdit->maxLength(), 13);
        QCOMPARE(frame.goodsNameEdit->maxLength(), 50);
        QCOMPARE(frame.numberNEdit->AsInteger(), 1);
        QCOMPARE(frame.unitComboBox->currentText(), QStringLiteral("個"));
        QVERIFY(frame.goodsType1RB->isChecked() && frame.reduced1RB->isChecked());
        QCOMPARE(frame.TaxPriceButton->focusPolicy(), Qt::NoFocus);
        QCOMPARE(frame.priceNEdit->focusPolicy(), Qt::NoFocus);
        QCOMPARE(frame.lqCodeNameEdit->focusPolicy(), Qt::NoFocus);
        QVERIFY(!frame.lqNumberNEdit->isEnabled());
        QVERIFY(!frame.lqCodeEdit->isEnabled());
        // Ticking the liquor box opens the liquor fields, but lqNumberNEdit stays disabled in both
        // states.
        frame.lqCheckBox->setChecked(true);
        QVERIFY(frame.lqCodeEdit->isEnabled() && frame.Button3->isEnabled());
        QVERIFY(!frame.lqNumberNEdit->isEnabled());
        const QList<QWidget *> order { frame.janCodeEdit, frame.goodsNameEdit, frame.goodsType1RB,
            frame.goodsType2RB, frame.reduced1RB, frame.reduced2RB, frame.numberNEdit, frame.unitComboBox,
            frame.UnitNEdit, frame.Button1, frame.lqCheckBox, frame.lqCodeEdit, frame.lqCodeButton,
            frame.lqAlcoholNEdit, frame.Button2, frame.lqTaxRateNEdit, frame.lqCapacityNEdit, frame.Button3 };
        for (qsizetype i = 1; i < order.size(); ++i) {
            QWidget *next = order.at(i - 1)->nextInFocusChain();
            // Skips what Tab cannot reach, and the line edit inside the unit box, which is a
            // widget of its own in the chain although the user sees one control. Disabled state is
            // not looked at: a focusable control standing between two listed neighbours fails the
            // test even when it is disabled.
            while (next->focusPolicy() == Qt::NoFocus || next == frame.unitComboBox->lineEdit())
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), order.at(i)->objectName());
        }
    }

    // The active line in its light green, every other in the theme's button highlight, never in
    // the window's own background.
    void lineColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The panel is built under one theme and then switched to the other while it is open, so both
    // the first colouring and the recolouring are checked, in both directions.
    void lineColours()
    {
        QFETCH(bool, dark);
        SwitchThemeWhileRunning(dark);
        makePanel();
        typeAndSet(QStringLiteral("緑茶"), QStringLiteral("1200"));
        QCOMPARE(m_panel->goodsFrameList().size(), 2);
        const QColor highlight = QApplication::palette().color(QPalette::Light);
        CLICK_ON_SCREEN(line(0)->goodsNameEdit);
        QVERIFY(line(0)->ActiveEdit());
        QVERIFY(!line(1)->ActiveEdit());
        // A panel that does not fill its own background yields an invalid colour, which equals
        // none of the expected ones. A line that merely lets the window's background show through
        // therefore fails.
        const auto fill = [](QWidget *panel) {
            return panel->autoFillBackground() ? panel->palette().color(QPalette::Window) : QColor();
        };
        QCOMPARE(fill(line(0)->goodsPanel), QColor(0xE0, 0xF8, 0xD8));
        QCOMPARE(fill(line(1)->goodsPanel), highlight);
        QCOMPARE(fill(line(1)->basePanel), highlight);
        // The inactive line's texts keep the theme's colours.
        QCOMPARE(line(1)->lqCheckBox->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
        SwitchThemeWhileRunning(!dark);
        // The palette is read again here: highlight still holds the colour of the theme before the
        // switch.
        QCOMPARE(fill(line(1)->goodsPanel), QApplication::palette().color(QPalette::Light));
        // The theme belongs to the whole application, so the test leaves the light one for those
        // that follow.
        SwitchThemeWhileRunning(false);
    }

    void confirmAddsTheNextEntryLine()
    {
        makePanel();
        // The spy sits on the frame that is the entry line now; after the confirmation the same
        // frame is line(0).
        QSignalSpy added(entry(), &TKstlGoodsFrame::OnAddFrame);
        typeAndSet(QStringLiteral("緑茶"), QStringLiteral("1200"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().at(1).toBool(), false);
        QCOMPARE(m_panel->goodsFrameList().size(), 2);
        QCOMPARE(line(0)->NLabel->text(), QStringLiteral("Set"));
        QCOMPARE(line(0)->NLabel->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
        QCOMPARE(line(1)->NLabel->text(), QStringLiteral("Input"));
        QCOMPARE(line(1)->objectName(), QStringLiteral("qnStockFrame2"));
        QCOMPARE(line(1)->CountLabel->text(), QStringLiteral("2"));
        QCOMPARE(line(1)->y(), line(0)->height());
        QTRY_VERIFY(line(1)->janCodeEdit->hasFocus());
        const GoodsLines lines = m_panel->goodsLines();
        // Two frames but one goods line: the open entry line is not part of the result. Its price
        // is the default count of 1 times 1200.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().goodsName, QStringLiteral("緑茶"));
        QCOMPARE(lines.first().linePrice, 1200);
        QCOMPARE(lines.first().state, GoodsLine::State::Set);
    }

    // Moving the focus through a confirmed line must leave it "Set"; only an edit turns it to
    // "Change".
    void focusAloneKeepsSetAndChangeMakesChange()
    {
        makePanel();
        typeAndSet(QStringLiteral("緑茶"), QStringLiteral("1200"));
        TKstlGoodsFrame *first = line(0);
        first->UnitNEdit->setFocus();
        first->numberNEdit->setFocus();
        first->janCodeEdit->setFocus();
        QCOMPARE(first->NLabel->text(), QStringLiteral("Set"));
        first->numberNEdit->setFocus();
        // With the old 1 selected, the typed 2 replaces it; without the selection the count could
        // become 12 or 21.
        first->numberNEdit->selectAll();
        QTest::keyClicks(first->numberNEdit, QStringLiteral("2"));
        QCOMPARE(first->NLabel->text(), QStringLiteral("Change"));
        // The price is read once the focus has left the count field: 2 times 1200 is 2400.
        first->janCodeEdit->setFocus();
        QCOMPARE(first->priceNEdit->AsInt64(), 2400);
        // Confirming the changed line adds no line.
        QTest::mouseClick(first->Button1, Qt::LeftButton);
        QCOMPARE(m_panel->goodsFrameList().size(), 2);
        QCOMPARE(first->NLabel->text(), QStringLiteral("Set"));
    }

    // Each row breaks one rule and keeps the others, so the expected text can come from that rule
    // alone: the row without a price has a name, and the liquor row has both but never had its tax
    // deducted. An empty price field counts as 0.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("liquor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("double quote")
            << "6\"人形"
            << "100" << false << "エラー：品名に「\"」は使用できません。" << int(MsgKind::Custom);
        QTest::newRow("empty name") << ""
                                    << "100" << false << "品名が未入力です" << int(MsgKind::Information);
        QTest::newRow("price 0") << "緑茶"
                                 << "" << false << "金額が未入力です" << int(MsgKind::Information);
        QTest::newRow("liquor without 酒税抜")
            << "緑茶"
            << "100" << true << "酒税抜価格になっていません。" << int(MsgKind::Information);
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(bool, liquor);
        QFETCH(QString, text);
        QFETCH(int, kind);
        makePanel();
        // This inner set takes the messages of the test, so the one in m_messages stays empty and
        // cleanup passes.
        ScriptedMessageAnswers answers;
        entry()->lqCheckBox->setChecked(liquor);
        typeAndSet(name, price);
        QCOMPARE(answers.texts(), QStringList { text });
        QCOMPARE(int(answers.shown().first().kind), kind);
        // A refused line stays the entry line: nothing is appended and its state remains "Input".
        QCOMPARE(m_panel->goodsFrameList().size(), 1);
        QCOMPARE(entry()->NLabel->text(), QStringLiteral("Input"));
    }

    // The label beside the price marks a price whose liquor tax is already off. Here 1000000 times
    // 700 divided by 1000000 is 700, and 10000 less 700 leaves 9300. While the label stands, a
    // further press must not give 8600; typing a new price clears the label.
    void liquorUnitPriceOnce()
    {
        makePanel();
        TKstlGoodsFrame *frame = entry();
        frame->lqCheckBox->setChecked(true);
        frame->UnitNEdit->setAsInt64(10000);
        frame->lqTaxRateNEdit->setAsInt64(1000000);
        frame->lqCapacityNEdit->setAsInt64(700);
        QTest::mouseClick(frame->Button3, Qt::LeftButton);
        QCOMPARE(frame->UnitNEdit->AsInt64(), 9300);
        QCOMPARE(frame->lqUnitLabel->text(), QStringLiteral("酒税抜"));
        // Entering and leaving the price changes nothing; a second press deducts nothing more.
        frame->UnitNEdit->setFocus();
        frame->goodsNameEdit->setFocus();
        QTest::mouseClick(frame->Button3, Qt::LeftButton);
        QCOMPARE(frame->UnitNEdit->AsInt64(), 9300);
        QCOMPARE(frame->lqUnitLabel->text(), QStringLiteral("酒税抜"));
        frame->UnitNEdit->setFocus();
        frame->UnitNEdit->selectAll();
        QTest::keyClicks(frame->UnitNEdit, QStringLiteral("9000"));
        QCOMPARE(frame->lqUnitLabel->text(), QString());
    }

    void taxPriceWindowByF2()
    {
        makePanel();
        TKstlGoodsFrame *frame = entry();
        int choice = -1;
        std::optional<qint64> answer = 1000;
        // Stands in for the tax price window. It captures answer by reference, so changing the
        // variable later changes what the next opening returns.
        frame->hooks().taxPrice = [&](int rate, QPoint) {
            choice = rate;
            return answer;
        };
        frame->reduced2RB->setChecked(true);
        frame->numberNEdit->setAsInteger(2);
        frame->UnitNEdit->setFocus();
        QTest::keyClick(frame->UnitNEdit, Qt::Key_F2);
        // The hook is told which tax rate button is chosen; with reduced2RB checked it gets 1. The
        // returned 1000 becomes the unit price, and with a count of 2 the line price is 2000.
        QCOMPARE(choice, 1);
        QCOMPARE(frame->UnitNEdit->AsInt64(), 1000);
        QCOMPARE(frame->priceNEdit->AsInt64(), 2000);
        answer.reset(); // closed without "算出"
        QTest::mouseClick(frame->TaxPriceButton, Qt::LeftButton);
        QCOMPARE(frame->UnitNEdit->AsInt64(), 1000);
    }

    void enterInJanField_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("checkDigit");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("beeps");
        QTest::newRow("empty moves on") << "" << true << 0 << 0;
        // The check digit of 490123456789 is 4: the digits in odd places add up to 24, those in
        // even places to 34, and 24 + 3 × 34 = 126 needs 4 more to reach a multiple of 10. The
        // same code ending in 0 is therefore wrong, and is searched for only with the check off.
        QTest::newRow("good digit, check on") << "4901234567894" << true << 1 << 0;
        QTest::newRow("wrong digit, check on") << "4901234567890" << true << 0 << 1;
        QTest::newRow("wrong digit, check off") << "4901234567890" << false << 1 << 0;
    }
    void enterInJanField()
    {
        QFETCH(QString, code);
        QFETCH(bool, checkDigit);
        QFETCH(int, searches);
        QFETCH(int, beeps);
        m_settings->set(SettingKey::JANCD, checkDigit);
        makePanel();
        TKstlGoodsFrame *frame = entry();
        int searched = 0;
        // Counts the searches and, as the counter is never 0 after the increment, always reports a
        // hit.
        frame->hooks().janCodeSearch = [&](const QString &) { return bool(++searched); };
        // A name from an earlier article, to show that a refused code empties it rather than
        // leaving it beside the wrong code.
        frame->goodsNameEdit->setText(QStringLiteral("前の品"));
        frame->janCodeEdit->setFocus();
        QTest::keyClicks(frame->janCodeEdit, code);
        QTest::keyClick(frame->janCodeEdit, Qt::Key_Return);
        QCOMPARE(searched, searches);
        QCOMPARE(WarningBeepCount(), beeps);
        if (code.isEmpty())
            QTRY_VERIFY(frame->goodsNameEdit->hasFocus());
        if (beeps)
            QCOMPARE(frame->goodsNameEdit->text(), QString());
    }

    // Object name and number follow a line's place, not its identity: when the second of three is
    // deleted, the third moves up, becomes qnStockFrame2 with number 2 and closes the gap below
    // line(0).
    void deleteRenumbers()
    {
        makePanel();
        typeAndSet(QStringLiteral("一"), QStringLiteral("100"));
        typeAndSet(QStringLiteral("二"), QStringLiteral("200"));
        typeAndSet(QStringLiteral("三"), QStringLiteral("300"));
        QCOMPARE(m_panel->goodsFrameList().size(), 4);
        QTest::mouseClick(line(1)->DelSpeedButton, Qt::LeftButton);
        QCOMPARE(m_panel->goodsFrameList().size(), 3);
        QCOMPARE(line(1)->goodsNameEdit->text(), QStringLiteral("三"));
        QCOMPARE(line(1)->objectName(), QStringLiteral("qnStockFrame2"));
        QCOMPARE(line(1)->CountLabel->text(), QStringLiteral("2"));
        QCOMPARE(line(1)->y(), line(0)->y() + line(0)->height());
        // Deleting the entry line brings a fresh one.
        QTest::mouseClick(entry()->DelSpeedButton, Qt::LeftButton);
        QCOMPARE(m_panel->goodsFrameList().size(), 3);
        QCOMPARE(entry()->NLabel->text(), QStringLiteral("Input"));
        QCOMPARE(entry()->objectName(), QStringLiteral("qnStockFrame3"));
    }

    // Fifty confirmed lines are the limit: the entry line after them still exists as the 51st
    // frame but is hidden, and the user is told once. Deleting a line makes room, and the entry
    // line shows again.
    void fiftyLinesInModification()
    {
        makePanel(400);
        m_panel->SendFlagLabel()->setText(QStringLiteral("修正"));
        ScriptedMessageAnswers answers;
        for (int i = 0; i < 50; ++i) {
            entry()->goodsNameEdit->setText(QStringLiteral("品"));
            entry()->UnitNEdit->setAsInt64(100);
            QVERIFY(entry()->Button1Click(nullptr));
        }
        QCOMPARE(m_panel->goodsFrameList().size(), 51);
        QVERIFY(entry()->isHidden());
        QCOMPARE(answers.texts(), QStringList { GoodsLineRules::fiftyLinesText() });
        // The range covers the fifty visible lines of 102 each plus a margin of 5, not the hidden
        // one. With a box 380 high, the maximum is 5100 - 380 + 5 = 4725; scrolled there, the last
        // line ends at 5100 - 4725 = 375, which is the c - 5 checked below.
        const int c = m_panel->findChild<QWidget *>(QStringLiteral("goodsScrollBox"))->height();
        QCOMPARE(
            m_panel->findChild<QScrollBar *>(QStringLiteral("goodsScrollBar"))->maximum(), 50 * 102 - c + 5);
        m_panel->SpeedButton2Click();
        QCOMPARE(line(49)->y() + line(49)->height(), c - 5);
        m_panel->DelStock(3);
        QCOMPARE(m_panel->goodsFrameList().size(), 50);
        QVERIFY(!entry()->isHidden());
    }

    // Does without makePanel, which calls GoodsLineSet itself: the label must say cancellation
    // before the first line is made. With a maximum of -1 the count can become neither 0 nor
    // positive.
    void cancellationLinesStartNegative()
    {
        m_panel = std::make_unique<GoodsLinesPanel>(m_settings);
        m_panel->SendFlagLabel()->setText(QStringLiteral("取消"));
        m_panel->GoodsLineSet(nullptr, false);
        QCOMPARE(entry()->numberNEdit->AsInteger(), -1);
        QCOMPARE(double(entry()->numberNEdit->Max()), -1.0);
    }

    // At 144 dpi the plain height of 102 grows by 144 / 96 to 153. Lines already there take up a
    // changed LqShop setting when ChangegoodsFrame_Height is called, which also moves the lines
    // below; a line added later starts with the current height.
    void heightsFollowLiquorShopAndDpi()
    {
        m_dpi = 144;
        makePanel();
        typeAndSet(QStringLiteral("一"), QStringLiteral("100"));
        QCOMPARE(line(0)->height(), 153);
        QVERIFY(!line(0)->liquorPartVisible());
        m_settings->set(SettingKey::LqShop, true);
        m_panel->ChangegoodsFrame_Height();
        QCOMPARE(line(0)->height(), 223);
        QCOMPARE(line(1)->y(), 223);
        QVERIFY(line(1)->liquorPartVisible());
        m_panel->AddGoodsLine(nullptr);
        QCOMPARE(entry()->height(), 223);
        m_settings->set(SettingKey::LqShop, false);
        m_panel->ChangegoodsFrame_Height();
        QCOMPARE(entry()->height(), 153);
    }

    void wheelNeverMovesFirstLineBelowTop()
    {
        // Six lines of 102 make 612, more than a panel of 300 can show, so there is something to
        // scroll.
        makePanel(300);
        for (int i = 0; i < 5; ++i)
            m_panel->AddGoodsLine(nullptr);
        m_panel->SpeedButton2Click();
        QVERIFY(line(0)->y() < 0);
        // One wheel notch is 120 in Qt. A hundred upward notches go far past the top, and the
        // first line must stop at exactly 0.
        for (int i = 0; i < 100; ++i)
            m_panel->wheelScroll(120);
        QCOMPARE(line(0)->y(), 0);
        m_panel->SpeedButton2Click();
        m_panel->SpeedButton3Click();
        QCOMPARE(line(0)->y(), 0);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition; without it the test does not link.
KESTREL_TEST(TestTKstlGoodsFrame)
#include "TestTKstlGoodsFrame.moc"
