/*
 * Operates a real TkstlMainForm with key presses, clicks and date changes, then reads labels,
 * totals and button states back from widgets found by object name. Every test starts from a new
 * form with temporary settings, a fixed clock and fake workers, on the goods page with one empty
 * entry line. Confirming a line, deleting one, changing a date or pressing Button3 is expected to
 * bring totals and verdict up to date. Teardown also requires that no message texts are left over.
 */
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleTotalsBar.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TaxFreeVerdict.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// The verdict on the real main window: goods lines confirmed with keys and clicks, the dates and
// certificate fields changed, the labels and buttons read by their names.
class TestTaxFreeVerdictWindow : public QObject {
    Q_OBJECT

    KestrelSettings *m_settings = nullptr;
    // Owned here and rebuilt by init(). cleanup() releases it before m_answers, so the scripted
    // answers outlive the form.
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    int m_made = 0;
    // The form's clock returns this moment, so results do not depend on the day the tests run.
    const QDateTime m_now { QDate(2024, 7, 10), QTime(15, 0) };

    // Finds a widget by object name and type, at any depth below the given parent or else the
    // whole form. Pass a parent for names that repeat, such as the fields inside each goods line.
    // A wrong type counts as a miss; a miss logs the name and returns null.
    template <class T = QWidget> T *control(const QString &name, QObject *under = nullptr) const
    {
        T *found = (under ? under : m_form.get())->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    QString text(const char *label) const { return control<QLabel>(QString::fromLatin1(label))->text(); }
    QString total(const char *name) const { return control<TNumberEdit>(QString::fromLatin1(name))->text(); }
    // isEnabled() is also false when a parent widget is disabled, so this gives what the user can
    // actually press.
    bool enabled(const char *button) const
    {
        return control<QPushButton>(QString::fromLatin1(button))->isEnabled();
    }
    // Compares the exact text colour from the palette, so another shade of red would not count.
    bool status2Red() const
    {
        return control<QLabel>(QStringLiteral("StatusLabel2"))->palette().color(QPalette::WindowText)
            == QColor(0xe0, 0x00, 0x00);
    }
    void showPage(const char *name)
    {
        control<QTabWidget>(QStringLiteral("PageControl1"))
            ->setCurrentWidget(control(QString::fromLatin1(name)));
    }
    // Frames are numbered from 1 and the entry line is the last, so the frame count gives its
    // name: with two confirmed lines it is qnStockFrame3. The result goes stale as soon as a line
    // is confirmed.
    QWidget *entryLine() const
    {
        return control(
            QStringLiteral("qnStockFrame%1").arg(m_form->goodsLinesPanel()->goodsFrameList().size()));
    }
    // Types name and unit price into the entry line, picks the goods type and presses "SET".
    void confirmLine(const QString &price, bool consumables = false)
    {
        // Kept in a variable because pressing "SET" brings a new entry line, after which
        // entryLine() would return a different frame.
        QWidget *line = entryLine();
        auto *name = control<QLineEdit>(QStringLiteral("goodsNameEdit"), line);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("BAG"));
        if (consumables)
            QTest::mouseClick(control<QRadioButton>(QStringLiteral("goodsType2RB"), line), Qt::LeftButton);
        auto *unitPrice = control<TNumberEdit>(QStringLiteral("UnitNEdit"), line);
        // Focus moves from the name to the price before typing, as it would for a user, so
        // handlers for leaving a field get their chance to run.
        unitPrice->setFocus();
        QTest::keyClicks(unitPrice, price);
        QTest::mouseClick(control<QPushButton>(QStringLiteral("Button1"), line), Qt::LeftButton);
        // Lets queued events run, so that callers see the updated totals and the next entry line.
        QCoreApplication::processEvents();
    }
    // Works like a pick in the calendar only if the date differs: QDateEdit sends no change signal
    // for the value it already holds.
    void setDate(const char *picker, const QDate &date)
    {
        control<QDateEdit>(QString::fromLatin1(picker))->setDate(date);
    }

private slots:
    // Qt Test calls this before every test and every data row, so no goods lines or flags carry
    // over.
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        // Clock and worker factories are replaced before the form is shown and used, so later
        // steps get the fixed time and the fake workers.
        m_form->setClock([this] { return m_now; });
        m_form->workerThreads().setSenderFactory([this] { return FakeWorker::started(&m_made); });
        m_form->workerThreads().setCopyFactory([this] { return FakeWorker::started(&m_made); });
        m_form->resize(1366, 740);
        m_form->show();
        m_form->activateWindow();
        // Focus and key events need a window that is really on screen, so wait until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Landing is 26 June 2024, 14 days before the sale and far below the 184-day limit, so
        // tests begin without a six-month refusal.
        setDate("landDateDTP", m_now.date().addDays(-14));
        setDate("sellDateDTP", m_now.date());
        // The entry line, as the form reset makes it.
        m_form->GoodsLineSet(nullptr, false);
        // The goods lines are on this page; it must be current for the clicks and typing in
        // confirmLine().
        showPage("TabSheet3");
    }
    void cleanup()
    {
        m_form.reset();
        // Checked after the form is gone, so a message raised while it closes also fails the test.
        // A test that expects a message has to use up its text first.
        QVERIFY2(m_answers->texts().isEmpty(), qPrintable(m_answers->texts().join(u'|')));
        m_answers.reset();
        m_settings = nullptr;
    }

    void startsWithNothingToRegister()
    {
        QCOMPARE(total("sumTotalNEdit"), QStringLiteral("0"));
        QCOMPARE(text("StatusLabel"), QString());
        QVERIFY(!enabled("sendButton"));
        QVERIFY(!enabled("ConsumPrtButton"));
        QVERIFY(!enabled("GoodsPrtButton"));
        QCOMPARE(m_form->sendButton()->text(), QStringLiteral("登録"));
        QCOMPARE(m_form->consumPrintButton()->text(), QStringLiteral("消耗品　品目数量リスト　印刷"));
        QCOMPARE(m_form->goodsPrintButton()->text(), QStringLiteral("販売商品リスト　印刷"));
        QVERIFY(control<TNumberEdit>(QStringLiteral("sumTotalNEdit"))->isReadOnly());
    }

    // 3,000 general and 2,000 consumables reach the 5,000 minimum only together, which makes the
    // sale depend on both lines.
    void mixedSaleThenDeletedLine()
    {
        confirmLine(QStringLiteral("3000"));
        confirmLine(QStringLiteral("2000"), true);
        QCOMPARE(total("sumTotalNEdit"), QStringLiteral("5,000"));
        QCOMPARE(total("TotalCountNEdit"), QStringLiteral("2"));
        QCOMPARE(total("generalTotalNEdit"), QStringLiteral("3,000"));
        QCOMPARE(total("consumTotalNEdit"), QStringLiteral("2,000"));
        QCOMPARE(text("StatusLabel"), TaxFreeVerdict::allConsumablesText());
        QCOMPARE(text("StatusLabel2"), QStringLiteral("免税販売　可能"));
        QVERIFY(!status2Red());
        QVERIFY(enabled("sendButton") && enabled("ConsumPrtButton") && enabled("GoodsPrtButton"));

        // The consumables line goes: 3,000 yen of general goods alone are refused.
        TKstlGoodsFrame *consumablesLine = nullptr;
        // Looks for the line by its goods type and skips the entry line, which is not part of the
        // sale. The click comes after the loop, so the list does not change while it is being
        // walked.
        for (TKstlGoodsFrame *frame : m_form->goodsLinesPanel()->goodsFrameList())
            if (frame != entryLine()
                && control<QRadioButton>(QStringLiteral("goodsType2RB"), frame)->isChecked())
                consumablesLine = frame;
        QVERIFY(consumablesLine);
        QTest::mouseClick(
            control<QToolButton>(QStringLiteral("DelSpeedButton"), consumablesLine), Qt::LeftButton);
        // The removal may finish through queued events, so these run before the totals are read.
        QCoreApplication::processEvents();
        QCOMPARE(total("sumTotalNEdit"), QStringLiteral("3,000"));
        QCOMPARE(text("StatusLabel2"), TaxFreeVerdict::underMinimumText());
        QVERIFY(status2Red());
        QVERIFY(!enabled("sendButton"));
        // No consumables are left to list, while the general goods can still be printed despite
        // the refusal.
        QVERIFY(!enabled("ConsumPrtButton"));
        QVERIFY(enabled("GoodsPrtButton"));
    }

    void lineBeingTypedIsNotCounted()
    {
        confirmLine(QStringLiteral("6000"));
        QWidget *entry = entryLine();
        auto *unitPrice = control<TNumberEdit>(QStringLiteral("UnitNEdit"), entry);
        unitPrice->setFocus();
        QTest::keyClicks(unitPrice, QStringLiteral("900000"));
        // Button3 asks for a recalculation while 900000 is typed but not confirmed; counting it
        // would give 906,000. The search starts at Panel7 so that a button of the same name
        // elsewhere cannot match.
        control<QPushButton>(QStringLiteral("Button3"), control(QStringLiteral("Panel7")))->click();
        QCOMPARE(total("sumTotalNEdit"), QStringLiteral("6,000"));
        QCOMPARE(text("StatusLabel"), TaxFreeVerdict::generalPackingText());
    }

    void sixMonthsFromLandingToSale_data()
    {
        QTest::addColumn<QDateTime>("landing");
        QTest::addColumn<QDate>("sale");
        QTest::addColumn<bool>("refused");
        QTest::newRow("183 days") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << QDate(2024, 7, 2) << false;
        QTest::newRow("184 days") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << QDate(2024, 7, 3) << true;
        // Days are counted by calendar date: landing at 23:59 on 1 January still gives 183 days to
        // 2 July, the same as landing at midnight.
        QTest::newRow("183 days, landed late in the day")
            << QDateTime(QDate(2024, 1, 1), QTime(23, 59)) << QDate(2024, 7, 2) << false;
    }
    void sixMonthsFromLandingToSale()
    {
        QFETCH(QDateTime, landing);
        QFETCH(QDate, sale);
        QFETCH(bool, refused);
        confirmLine(QStringLiteral("10000"));
        // The sale date goes first, so the landing change is the last event and has to trigger the
        // verdict itself.
        setDate("sellDateDTP", sale);
        control<QDateEdit>(QStringLiteral("landDateDTP"))->setDateTime(landing);
        // isHidden() reads the label's own flag. isVisible() would also be false whenever the
        // label sits on a tab page that is not current.
        QCOMPARE(!control<QLabel>(QStringLiteral("SixMonthLabel"))->isHidden(), refused);
        QCOMPARE(text("StatusLabel2"),
            refused ? TaxFreeVerdict::sixMonthText(false) : TaxFreeVerdict::sellableText());
        QCOMPARE(text("StatusLabel").contains(TaxFreeVerdict::sixMonthText(true)), refused);
        QCOMPARE(status2Red(), refused);
        QCOMPARE(enabled("sendButton"), !refused);
        // Changing the landing date also marks it as chosen, in the flag and in the panel text.
        QVERIFY(m_form->visitorPages().landDateChangeCheck);
        QCOMPARE(text("landDateDTPRPanel"), QStringLiteral("選択済"));
    }

    void saleDateAloneLeavesLandingUnpicked()
    {
        confirmLine(QStringLiteral("10000"));
        setDate("landDateDTP", QDate(2024, 1, 1));
        // 1 January to 2 July is 183 days, so the sale is allowed again; with the sale date from
        // init() it was 191 days.
        setDate("sellDateDTP", QDate(2024, 7, 2));
        QVERIFY(enabled("sendButton"));
        // As the form reset leaves them.
        m_form->visitorPages().landDateChangeCheck = false;
        VisitorPages::SetSelectMark(false, control<QLabel>(QStringLiteral("landDateDTPRPanel")));
        // One more day makes 184 and refuses the sale. The unpicked landing date still counts, but
        // changing the sale date must not mark it as chosen.
        setDate("sellDateDTP", QDate(2024, 7, 3));
        QVERIFY(!control<QLabel>(QStringLiteral("SixMonthLabel"))->isHidden());
        QVERIFY(!enabled("sendButton"));
        QCOMPARE(text("StatusLabel2"), TaxFreeVerdict::sixMonthText(false));
        QVERIFY(!m_form->visitorPages().landDateChangeCheck);
        QCOMPARE(text("landDateDTPRPanel"), QStringLiteral("未選択"));
    }

    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("status2");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("send");
        QTest::newRow("modification")
            << QStringLiteral("修正")
            << TaxFreeVerdict::generalPackingText() + QLatin1Char('\n') + TaxFreeVerdict::modificationText()
            << TaxFreeVerdict::sellableText() << false << true;
        QTest::newRow("cancellation") << QStringLiteral("取消") << QStringLiteral("取消データ作成")
                                      << QStringLiteral("取消データ作成") << true << true;
        QTest::newRow("viewing") << QStringLiteral("確認") << QString() << QString() << true << false;
    }
    void modes()
    {
        QFETCH(QString, mode);
        confirmLine(QStringLiteral("10000"));
        // The mode is read from this label's text. Setting it directly skips the usual way into a
        // mode, so Button3 is pressed afterwards to recalculate with it.
        m_form->goodsLinesPanel()->SendFlagLabel()->setText(mode);
        m_form->saleTotals().Button3()->click();
        QTEST(text("StatusLabel"), "status");
        QTEST(text("StatusLabel2"), "status2");
        QTEST(status2Red(), "red");
        QTEST(enabled("sendButton"), "send");
        QVERIFY(enabled("GoodsPrtButton"));
    }

    void browseModeNeverRegisters()
    {
        confirmLine(QStringLiteral("10000"));
        QVERIFY(enabled("sendButton"));
        m_form->setSendControlsEnabled(false, false);
        QVERIFY(!enabled("sendButton"));
        // Another confirmed line runs the verdict again, and 30,000 yen is sellable. The send
        // button must stay off all the same, so the form has to remember the browse state between
        // calculations.
        confirmLine(QStringLiteral("20000"));
        QCOMPARE(text("StatusLabel2"), TaxFreeVerdict::sellableText());
        QVERIFY(!enabled("sendButton"));
    }

    void receiptTotalAutoFilled_data()
    {
        QTest::addColumn<bool>("autoFill");
        QTest::addColumn<qint64>("receipt");
        QTest::newRow("on") << true << 15000LL;
        QTest::newRow("off") << false << 0LL;
    }
    void receiptTotalAutoFilled()
    {
        QFETCH(bool, autoFill);
        // Set after the form was built, so the form must read the setting when it calculates, not
        // once at construction.
        m_settings->set(SettingKey::ReceiptSumCulc, autoFill);
        confirmLine(QStringLiteral("7000"));
        confirmLine(QStringLiteral("8000"), true);
        QTEST(control<TNumberEdit>(QStringLiteral("ReceiptSumNEdit"))->AsInt64(), "receipt");
    }

    void oldCertificateRefusesUntilStatusChanges()
    {
        confirmLine(QStringLiteral("10000"));
        showPage("TabSheet6");
        // Six months before this landing date is 1 November 2023; the certificate date set below,
        // 31 October, is one day too early.
        setDate("landDateDTP", QDate(2024, 5, 1));
        auto *status = control<QLineEdit>(QStringLiteral("statusLEdit"));
        status->setFocus();
        QTest::keyClicks(status, QStringLiteral("95"));
        auto *kind = control<QComboBox>(QStringLiteral("ShoumeiShoComboBox"));
        // Each choice opens the next field: status 95 enables the certificate list, and picking an
        // entry there enables its date.
        QVERIFY(kind->isEnabled());
        kind->setCurrentIndex(0);
        QVERIFY(control(QStringLiteral("ShoumeiDTP"))->isEnabled());
        setDate("ShoumeiDTP", QDate(2023, 10, 31));
        QVERIFY(!control<QLabel>(QStringLiteral("KakuninZikouSixMonthLabel"))->isHidden());
        QCOMPARE(text("StatusLabel2"), TaxFreeVerdict::certificateText());
        QVERIFY(!enabled("sendButton"));

        // Selecting all makes the typed 27 replace 95 instead of being added to it.
        status->selectAll();
        QTest::keyClicks(status, QStringLiteral("27"));
        QVERIFY(!kind->isEnabled());
        QVERIFY(!control<QGroupBox>(QStringLiteral("KakuninZikouGroupBox"))->isEnabled());
        // The old certificate date is still in its field, but it no longer counts once the status
        // asks for no certificate, so the refusal is lifted.
        QVERIFY(control<QLabel>(QStringLiteral("KakuninZikouSixMonthLabel"))->isHidden());
        QCOMPARE(text("StatusLabel2"), TaxFreeVerdict::sellableText());
        QVERIFY(enabled("sendButton"));
    }

    void confirmationNoteFollowsTheFields()
    {
        showPage("TabSheet6");
        auto *status = control<QLineEdit>(QStringLiteral("statusLEdit"));
        status->setFocus();
        QTest::keyClicks(status, QStringLiteral("95"));
        control<QComboBox>(QStringLiteral("ShoumeiShoComboBox"))->setCurrentIndex(1);
        QCOMPARE(control<QGroupBox>(QStringLiteral("KakuninZikouGroupBox"))->title(),
            QStringLiteral("戸籍の附票の写し"));
        QCOMPARE(text("Label34"), QStringLiteral("作成年月日◇"));
        // This field does not belong to the chosen certificate kind, so it is closed and its
        // content stays out of the note.
        QVERIFY(!control(QStringLiteral("ZaigaiKoukanLEdit"))->isEnabled());
        setDate("ShoumeiDTP", QDate(2024, 3, 1));
        control<QLineEdit>(QStringLiteral("HonsekiLEdit"))->setText(QStringLiteral("東京都"));
        // The note joins a short mark for the kind, the date as yyyyMMdd and the place of
        // registry. With brackets and separators that is 20 characters, the figure in the counter
        // below.
        QCOMPARE(text("KakuninZikouLabel"), QStringLiteral("確認事項（附、20240301、東京都）"));
        QCOMPARE(text("KakuninZikouStrCountLabel"), QStringLiteral("備考欄:20/80文字"));
        control<QLineEdit>(QStringLiteral("noteLEdit"))->setText(QString(70, QChar(u'あ')));
        // 70 typed characters, 1 separator and the 20 of the note make 91. The counter shows the
        // excess over 80 rather than stopping at the limit.
        QCOMPARE(text("KakuninZikouStrCountLabel2"), QStringLiteral("備考欄:91/80文字"));
        QCOMPARE(m_form->visitorPages().confirmationNote().separator, QStringLiteral(" "));
    }
};

KESTREL_TEST(TestTaxFreeVerdictWindow)
#include "TestTaxFreeVerdictWindow.moc"
