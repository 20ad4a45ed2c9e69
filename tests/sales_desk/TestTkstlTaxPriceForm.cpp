/*
 * Drives the tax-included price window through its own controls, by pad keys, buttons and
 * keyboard, and checks the price before tax left in UnitPrice, the Accepted() state and the
 * settings the window changes. init() makes new settings for each test and data row, so a rate or
 * rounding changed in one does not reach the next. A typical test makes the form, shows it with
 * showModal(), types with pad() and ends with Enter, Button1 or a plain close before comparing the
 * result.
 */
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/TkstlTaxPriceForm.h"
#include "shared/IniFile.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <memory>

using K = SettingKey;

class TestTkstlTaxPriceForm : public QObject {
    Q_OBJECT

    KestrelSettings *settings = nullptr;
    // Made in init() and dropped in cleanup(), so no scripted answer is carried from one test to
    // the next.
    std::unique_ptr<ScriptedMessageAnswers> answers;

    // Looks a control up by object name and type below the form. A missing name or another type
    // ends the whole run through qFatal, so callers use the result without a null check.
    template <typename T> static T *child(QWidget &form, const QString &name)
    {
        T *widget = form.findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

    // Each entry is the end of a button's object name: "BS" clicks Culc2Key_BS. The clicks are
    // sent as mouse events in list order, so a key that took the focus would fail the focus check.
    static void pad(TkstlTaxPriceForm &form, const QStringList &keys)
    {
        for (const QString &key : keys)
            QTest::mouseClick(child<QPushButton>(form, QStringLiteral("Culc2Key_") + key), Qt::LeftButton);
    }

    static TNumberEdit *priceField(TkstlTaxPriceForm &form)
    {
        return child<TNumberEdit>(form, QStringLiteral("UnitNEdit"));
    }

    // Shows the window as the goods line does (modal) and waits until the price field has the focus.
    static void showModal(TkstlTaxPriceForm &form)
    {
        // open() returns at once where exec() would block, so the test itself can go on clicking.
        form.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(priceField(form)->hasFocus());
    }

private slots:
    void init()
    {
        settings = KestrelSettings::createTempInstance();
        answers = std::make_unique<ScriptedMessageAnswers>();
    }

    void cleanup() { answers.reset(); }

    // At the standard rate of 10 percent, 1100 with tax is 1100 * 100 / 110 = 1000 before tax.
    void padKeysAndEnterGiveTheUnitPrice()
    {
        TkstlTaxPriceForm form(settings);
        showModal(form);
        pad(form, { "1", "1", "0", "0" });
        QCOMPARE(priceField(form)->AsInt64(), qint64(1100));
        QVERIFY(priceField(form)->hasFocus()); // the pad keys take no focus
        pad(form, { "Enter" });
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.UnitPrice, qint64(1000));
        QVERIFY(form.Accepted());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // The deletion works on digits and not on the shown characters: the separator moves when
    // 10,000 becomes 1,000.
    void backSpaceDeletesTheLastDigit()
    {
        TkstlTaxPriceForm form(settings);
        showModal(form);
        pad(form, { "1", "0", "0", "0", "0" });
        QCOMPARE(priceField(form)->text(), QStringLiteral("10,000"));
        pad(form, { "BS" });
        QCOMPARE(priceField(form)->text(), QStringLiteral("1,000"));
        QCOMPARE(priceField(form)->AsInt64(), qint64(1000));
        // Button1 computes as Enter does. At 10 percent, 1000 holds 1000 * 10 / 110 = 90.9 of tax;
        // rounded to 91, that leaves 909. The price is read right after the click, without
        // waiting.
        QTest::mouseClick(child<QPushButton>(form, QStringLiteral("Button1")), Qt::LeftButton);
        QCOMPARE(form.UnitPrice, qint64(909));
    }

    void closingWithoutComputingGivesZero()
    {
        // One form object serves both showings, so a price left over from the first would be seen
        // in the second.
        TkstlTaxPriceForm form(settings);
        showModal(form);
        pad(form, { "1", "1", "0", "0", "Enter" });
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.UnitPrice, qint64(1000));

        // The next showing starts from nothing; its close button keeps nothing.
        showModal(form);
        QCOMPARE(form.UnitPrice, qint64(0));
        QVERIFY(!form.Accepted());
        QVERIFY(priceField(form)->text().isEmpty()); // zero is shown as empty
        pad(form, { "5", "0", "0" });
        // 500 is typed but not computed, so closing has to leave the price at zero and the form
        // not accepted.
        form.close();
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.UnitPrice, qint64(0));
        QVERIFY(!form.Accepted());
    }

    void rateChoiceAndRounding_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("rounding");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<qint64>("expected");
        const int standard = int(TaxPriceRule::RateChoice::Standard);
        // The rounding applies to the tax and not to the price: of the 90.9 contained in 1000,
        // rounding down takes off 90 and leaves 910, while rounding up takes off 91 and leaves
        // 909.
        QTest::newRow("standard, 切捨て")
            << standard << 0 << QStringList { "1", "0", "0", "0" } << qint64(910);
        QTest::newRow("standard, 切上げ")
            << standard << 2 << QStringList { "1", "0", "0", "0" } << qint64(909);
        // 108 at 8 percent holds exactly 8 of tax, so the rounding has no effect on this row.
        QTest::newRow("reduced") << int(TaxPriceRule::RateChoice::Reduced) << 1
                                 << QStringList { "1", "0", "8" } << qint64(100);
        // Without a rate nothing is taken off and 999 comes back unchanged.
        QTest::newRow("no rate") << int(TaxPriceRule::RateChoice::None) << 0 << QStringList { "9", "9", "9" }
                                 << qint64(999);
    }
    void rateChoiceAndRounding()
    {
        QFETCH(int, choice);
        QFETCH(int, rounding);
        QFETCH(QStringList, keys);
        QFETCH(qint64, expected);
        TkstlTaxPriceForm form(settings);
        // Chosen before the window is shown: a showing clears the price but has to keep the rate,
        // which the last line of the test checks after closing.
        form.setRateChoice(TaxPriceRule::RateChoice(choice));
        child<QRadioButton>(form, QStringLiteral("TaxCulcRadioButton%1").arg(rounding))->click();
        showModal(form);
        pad(form, keys);
        QTest::keyClick(priceField(form), Qt::Key_Return); // Enter typed on the real keyboard
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.UnitPrice, expected);
        QCOMPARE(int(form.rateChoice()), choice);
    }

    void priceFieldIsLightBlueWhileFocused()
    {
        TkstlTaxPriceForm form(settings);
        showModal(form);
        const QColor lightBlue(0xC5, 0xDF, 0xFF);
        QCOMPARE(priceField(form)->palette().color(QPalette::Base), lightBlue);
        child<TNumberEdit>(form, QStringLiteral("Tax1NEdit"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!priceField(form)->hasFocus());
        // Compared with the form's own base colour instead of a fixed one, since that depends on
        // the palette in use.
        QCOMPARE(priceField(form)->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
    }

    void defaultsOnAFirstStart()
    {
        settings->load(); // no Kestrel.ini yet
        TkstlTaxPriceForm form(settings);
        QCOMPARE(child<TNumberEdit>(form, QStringLiteral("Tax1NEdit"))->AsInteger(), 10);
        QCOMPARE(child<TNumberEdit>(form, QStringLiteral("Tax2NEdit"))->AsInteger(), 8);
        QVERIFY(child<QRadioButton>(form, QStringLiteral("TaxCulcRadioButton1"))->isChecked());
        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel　単価税込入力"));
        // As the dialog's default button it is the one that Enter presses.
        QVERIFY(child<QPushButton>(form, QStringLiteral("Button1"))->isDefault());
    }

    void settingsAreBoundBothWays()
    {
        settings->load();
        TkstlTaxPriceForm form(settings);
        form.show();
        TNumberEdit *tax2 = child<TNumberEdit>(form, QStringLiteral("Tax2NEdit"));
        tax2->setFocus();
        // Typing replaces selected text; without the selection the 5 would be added to the digits
        // already there.
        tax2->selectAll();
        QTest::keyClicks(tax2, QStringLiteral("5"));
        QCOMPARE(settings->integer(K::Tax2), 5);
        QTest::mouseClick(child<QRadioButton>(form, QStringLiteral("TaxCulcRadioButton2")), Qt::LeftButton);
        QCOMPARE(settings->integer(K::TaxCulc), 2);
        // More than 100 percent cannot be typed through.
        TNumberEdit *tax1 = child<TNumberEdit>(form, QStringLiteral("Tax1NEdit"));
        tax1->setFocus();
        tax1->selectAll();
        QTest::keyClicks(tax1, QStringLiteral("150"));
        QCOMPARE(settings->integer(K::Tax1), 100);

        // A value set from code moves the controls.
        settings->set(K::Tax1, 7);
        QCOMPARE(tax1->AsInteger(), 7);
        settings->set(K::TaxCulc, 0);
        QVERIFY(child<QRadioButton>(form, QStringLiteral("TaxCulcRadioButton0"))->isChecked());

        // Written with the settings, read back at the next start.
        settings->set(K::TaxCulc, 2);
        settings->save();
        // Read directly from the file, with 0 as the fallback, so a missing key cannot pass for 5.
        const IniFile ini(settings->fileName());
        QCOMPARE(ini.readInteger(QStringLiteral("UnitPrice"), QStringLiteral("Tax2"), 0), 5);
        // A second settings object on the same file plays the next start. It is declared before
        // the form bound to it and so outlives that form.
        KestrelSettings nextStart(settings->fileName(),
            ProtectedText(QFileInfo(settings->fileName()).absolutePath() + QStringLiteral("/password.key")));
        nextStart.load();
        TkstlTaxPriceForm again(&nextStart);
        QCOMPARE(child<TNumberEdit>(again, QStringLiteral("Tax1NEdit"))->AsInteger(), 7);
        QCOMPARE(child<TNumberEdit>(again, QStringLiteral("Tax2NEdit"))->AsInteger(), 5);
        QVERIFY(child<QRadioButton>(again, QStringLiteral("TaxCulcRadioButton2"))->isChecked());
    }

    // Placed below the unit price with the width it has when shown (not the one before its first
    // showing), and kept whole on the screen below a low goods line.
    void placedBelowTheFieldAndOnScreen_data()
    {
        QTest::addColumn<bool>("low");
        QTest::newRow("room below") << false;
        QTest::newRow("low line") << true;
    }

    void placedBelowTheFieldAndOnScreen()
    {
        QFETCH(bool, low);
        WindowPlacementGuard::install();
        TkstlTaxPriceForm form(settings);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The low anchor lies 20 pixels above the bottom of the usable area, too little room for
        // the window below it.
        const QPoint anchor(area.center().x(), low ? area.bottom() - 20 : area.top() + 100);
        form.placeBelow(anchor);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window is centred on the anchor; one pixel is allowed for halving an odd width, as
        // in 301 / 2 = 150.
        QVERIFY(qAbs(form.x() + form.width() / 2 - anchor.x()) <= 1);
        // Below a low line the window has to move up, so its top equals the anchor only where
        // there is room.
        if (!low)
            QCOMPARE(form.y(), anchor.y());
        // geometry() leaves out the window frame, so 30 pixels are added on top to keep the title
        // bar on the screen as well.
        QVERIFY(area.contains(form.geometry().marginsAdded(QMargins(0, 30, 0, 0))));
        QCOMPARE(form.windowType(), Qt::Dialog);
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        form.hide();
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it.
KESTREL_TEST(TestTkstlTaxPriceForm)
#include "TestTkstlTaxPriceForm.moc"
