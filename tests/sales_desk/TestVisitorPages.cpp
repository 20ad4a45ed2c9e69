/*
 * Drives the visitor pages of a real, shown TkstlMainForm the way a clerk would, with keys, clicks
 * and focus moves, and checks field texts, colours, labels, enabling, focus and the VisitorEntry
 * read back from the form. One sample database serves the whole run, while init builds a fresh
 * form before every test and data row and cleanup takes it down. The form gets a fixed clock, fake
 * workers and a counting beep, so results do not depend on the time of day or on real background
 * work. Tests replace the picker hooks in VisitorPages where a dialog would otherwise open. A page
 * must be shown with showPage before its controls can be focused or clicked, because the on-screen
 * macros fail for controls the clerk could not reach.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"

#include "DatePicking.h"
#include "FakeWorker.h"
#include "core/KestrelSettings.h"
#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/DateFields.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "testsupport/PickerTestSupport.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

// Gives the control the focus as the clerk's click would, failing when the clerk could not reach it
// where it shows (another control over it, off the window or the screen); then lets queued focus
// moves run. The focus is given without the click itself, which would open a combo box's list or
// tick a check box.
#define FOCUS_ON_SCREEN(control)                                                                             \
    do {                                                                                                     \
        QWidget *focusTarget_ = (control);                                                                   \
        VERIFY_ON_SCREEN(focusTarget_);                                                                      \
        focusTarget_->setFocus(Qt::MouseFocusReason);                                                        \
        QCoreApplication::processEvents();                                                                   \
    } while (false)

// QtTest runs init and cleanup around every test function and every data row, so rows cannot lean
// on what an earlier row typed. Only the database outlives a single test; anything else a test
// needs has to be set up in init or in the test itself.
class TestVisitorPages : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    // Handed to the form's constructor, so cleanup destroys the form before this pointer is
    // cleared.
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    // The time the form believes it is: 10 May 2024, 15:00. Expected sale dates and times are
    // compared with it, so changing it also means checking the literal dates and times in the
    // tests.
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };
    // The fake workers get this counter's address through both factories, so it has to live longer
    // than the form that starts them.
    int m_made = 0;
    // Counts the form's beeps through the beep hook. init sets it back to zero, so within one test
    // the count adds up over all steps.
    int m_beeps = 0;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;

    // Looks a control up by object name and type, with QLineEdit as the default. A wrong name or
    // type gives null plus a warning; the callers use the result unchecked, so the warning is the
    // clue to a crash that follows.
    template <class T = QLineEdit> T *field(const char *name) const
    {
        T *found = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    VisitorPages &pages() const { return m_form->visitorPages(); }
    // Switches the tab control to the page with this object name. Setting values from code works
    // on a hidden page, but focus, clicks and visibility checks need the page in front.
    void showPage(const char *name)
    {
        auto *control = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        control->setCurrentWidget(m_form->findChild<QWidget *>(QString::fromLatin1(name)));
    }
    // Sends Return and then runs the event loop twice, so that focus moves queued by the key's
    // handler, and work those moves queue in turn, get their chance to finish before the test
    // looks at the result.
    static void pressEnter(QWidget *control)
    {
        QTest::keyClick(control, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The background a field is painted with, read from its own palette. The colour tests compare
    // it with the VisitorPages colours or with themeBase, the application's default.
    static QColor base(const QWidget *control) { return control->palette().color(QPalette::Base); }
    static QColor themeBase() { return QPalette().color(QPalette::Base); }

private slots:
    // The Firebird environment has to be prepared before the sample database is opened. If opening
    // fails, QtTest runs none of the tests, and the database's own error text is reported.
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    // Builds and shows the form for one test. The clock, the worker factories and the beep hook
    // are put in place before show, so nothing the form does on appearing can use the real ones.
    // calendarsSpeakJapanese also calls this directly to get a second form under another locale.
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        m_form->setClock([this] { return m_now; });
        // Both factories return fake workers, so no real sending or copying starts while the pages
        // are tested.
        m_form->workerThreads().setSenderFactory([this] { return FakeWorker::started(&m_made); });
        m_form->workerThreads().setCopyFactory([this] { return FakeWorker::started(&m_made); });
        m_beeps = 0;
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        pages().hooks().beep = [this] { ++m_beeps; };
        m_form->show();
        m_form->activateWindow();
        // Focus and on-screen checks mean nothing until the window system has really shown the
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // The form goes first, while the scripted answers are still in place and the clock, hooks and
    // factories that capture this object can still be called.
    void cleanup()
    {
        m_form.reset();
        m_answers.reset();
        m_settings = nullptr;
    }

    // The state of an untouched form. The port and flight fields start disabled because the
    // departure date is not ticked, and the certificate group because no status has been entered;
    // other tests rely on these starting points.
    void startState()
    {
        QCOMPARE(field("nameLEdit")->maxLength(), 39);
        QCOMPARE(field("nationLEdit")->maxLength(), 3);
        QCOMPARE(field("nationLEdit")->placeholderText(), QStringLiteral("例:AAA"));
        QCOMPARE(field<QLabel>("nationLEditLabel")->buddy(), field("nationLEdit"));
        QCOMPARE(field("nationNameEdit")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(field<QComboBox>("docTypeComboBox")->placeholderText(), QStringLiteral("選択してください"));
        // Seven entries make index 6 the last one, which docTypeRelabels selects.
        QCOMPARE(field<QComboBox>("docTypeComboBox")->count(), 7);
        QCOMPARE(field<QComboBox>("portTypeComboBox")->currentText(), QStringLiteral("0:未定"));
        QCOMPARE(field<QComboBox>("transOrNotComboBox")->currentIndex(), 0);
        QVERIFY(!field<QComboBox>("ShoumeiShoComboBox")->isEnabled());
        QVERIFY(!field<QGroupBox>("KakuninZikouGroupBox")->isEnabled());
        QVERIFY(!field("portLEdit")->isEnabled());
        QVERIFY(!field("vehicleLEdit")->isEnabled());
        QVERIFY(!pages().departDateChecked());
        QCOMPARE(field<QLabel>("birthDTPRPanel")->text(), QStringLiteral("未選択"));
        QCOMPARE(field<QDateEdit>("birthDTP")->displayFormat(), QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(field<QTimeEdit>("sellTimeDTP")->displayFormat(), QStringLiteral("HH:mm"));
        QVERIFY(field<QLabel>("Label23")->text().startsWith(QStringLiteral("※:必須項目")));
        QVERIFY(field<QLabel>("docTypeCautionLabel")->isHidden());
        QVERIFY(field<QLabel>("KakuninZikouSixMonthLabel")->isHidden());
    }

    // The two rows differ in having one word or two: a name of a single word fails the check, a
    // name of two words passes.
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::newRow("failing") << "John" << true;
        QTest::newRow("passing") << "JOHN SMITH" << false;
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QLineEdit *name = field("nameLEdit");
        // Typed from code, so the upper-casing of typed letters does not hide the failing case.
        name->setText(text);
        // Comparing the equality with `fails` checks both directions: the failing name must be
        // pink, and the passing one must not be.
        QCOMPARE(base(name) == VisitorPages::kPink, fails);
        FOCUS_ON_SCREEN(name);
        // Pink wins over the focus colour. A failing name stays pink with the focus in it, and
        // only a passing one turns light blue.
        QCOMPARE(base(name), fails ? VisitorPages::kPink : VisitorPages::kLightBlue);
        FOCUS_ON_SCREEN(field("passportNoLEdit"));
        // On leaving, the light blue has to go back to the theme's own background, while the pink
        // of a failing name stays until the text is corrected.
        QCOMPARE(base(name), fails ? VisitorPages::kPink : themeBase());
    }

    // Upper-casing belongs to particular fields: letters typed into the name are raised as they
    // come, while the flight field keeps "ab12" as typed.
    void typedLettersUpperCased()
    {
        QLineEdit *name = field("nameLEdit");
        FOCUS_ON_SCREEN(name);
        QTest::keyClicks(name, "john smith");
        QCOMPARE(name->text(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(base(name), VisitorPages::kLightBlue);
        showPage("TabSheet6");
        QLineEdit *vehicle = field("vehicleLEdit");
        // The flight field is disabled until the departure date is ticked, and a disabled field
        // can take neither focus nor keys.
        pages().setDepartDateChecked(true);
        FOCUS_ON_SCREEN(vehicle);
        QTest::keyClicks(vehicle, "ab12");
        QCOMPARE(vehicle->text(), QStringLiteral("ab12"));
    }

    // Half-width kana are converted when the focus leaves the field, not while typing. The two
    // characters of "ｶﾞ", a letter and its voicing mark, must become the single full-width "ガ".
    void halfKanaOnLeaving()
    {
        showPage("TabSheet4");
        QLineEdit *note = field("noteLEdit");
        FOCUS_ON_SCREEN(note);
        TypeText(note, QStringLiteral("ｶﾞ"));
        FOCUS_ON_SCREEN(field("receiptNoLEdit"));
        QCOMPARE(note->text(), QStringLiteral("ガ"));
        auto *sum = field<TNumberEdit>("ReceiptSumNEdit");
        FOCUS_ON_SCREEN(sum);
        QTest::keyClicks(sum, "1234");
        // Taken from the field itself instead of assuming "1234", so the check holds however the
        // number field displays its digits; it only demands that leaving changes nothing.
        const QString typed = sum->text();
        FOCUS_ON_SCREEN(note);
        QCOMPARE(sum->text(), typed);
    }

    // Enter in the nation field looks the code up. The two letters "jp" are raised to "JP",
    // completed to the three-letter "JPN", the name is filled in and the next field's list opens.
    // An unknown code empties both the code and the name and beeps once.
    void nationEnter()
    {
        QLineEdit *nation = field("nationLEdit");
        auto *docType = field<QComboBox>("docTypeComboBox");
        FOCUS_ON_SCREEN(nation);
        QTest::keyClicks(nation, "jp");
        QCOMPARE(nation->text(), QStringLiteral("JP"));
        pressEnter(nation);
        QCOMPARE(nation->text(), QStringLiteral("JPN"));
        QCOMPARE(field("nationNameEdit")->text(), QStringLiteral("日本[JPN]"));
        QTRY_VERIFY(docType->view()->isVisible());
        // An open list holds the keyboard, so it has to be closed before the test can go back to
        // the nation field.
        docType->hidePopup();
        QCOMPARE(m_beeps, 0);

        FOCUS_ON_SCREEN(nation);
        nation->clear();
        QTest::keyClicks(nation, "XYZ");
        pressEnter(nation);
        QCOMPARE(nation->text(), QString());
        QCOMPARE(field("nationNameEdit")->text(), QString());
        // The count runs on from the first half, where it was still 0, so exactly one beep belongs
        // to "XYZ".
        QCOMPARE(m_beeps, 1);
    }

    // Changing the nation text sets the sale date and time to the form's clock. Both are first
    // moved to 2 January 2020, 9:30, so that the jump to 10 May 2024, 15:00 can be seen; merely
    // passing through the field must leave them alone.
    void nationChangeTakesTheSaleTime()
    {
        auto *sellDate = field<QDateEdit>("sellDateDTP");
        auto *sellTime = field<QTimeEdit>("sellTimeDTP");
        sellDate->setDate(QDate(2020, 1, 2));
        sellTime->setTime(QTime(9, 30));
        QLineEdit *nation = field("nationLEdit");
        // Entering and leaving change nothing.
        FOCUS_ON_SCREEN(nation);
        FOCUS_ON_SCREEN(field("passportNoLEdit"));
        QCOMPARE(sellDate->date(), QDate(2020, 1, 2));
        nation->setText(QStringLiteral("JPN"));
        QCOMPARE(sellDate->date(), m_now.date());
        QCOMPARE(sellTime->time(), QTime(15, 0));
    }

    // Rows for the three lookups that Enter starts. A code that is found fills the name field and
    // moves on; an unknown one is cleared with one beep and keeps the focus. The port type decides
    // whether the flight field is looked up: with index 1 any text is accepted and no name
    // appears, with index 2 it must be a known ship.
    void statusPortFlightEnter_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("portType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nameControl");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("focusAfter"); // empty: focus stays
        QTest::addColumn<int>("beeps");
        QTest::newRow("status found") << "statusLEdit" << 0 << "11"
                                      << "11"
                                      << "StatusNameEdit"
                                      << "短期滞在"
                                      << "landDateDTP" << 0;
        QTest::newRow("status unknown") << "statusLEdit" << 0 << "XX"
                                        << ""
                                        << "StatusNameEdit"
                                        << ""
                                        << "" << 1;
        // The port code is replaced by its upper-case form, unlike the ship below.
        QTest::newRow("port found, upper-cased") << "portLEdit" << 1 << "nrt"
                                                 << "NRT"
                                                 << "PortNameEdit"
                                                 << "成田国際空港"
                                                 << "vehicleLEdit" << 0;
        QTest::newRow("port unknown") << "portLEdit" << 1 << "zzz"
                                      << ""
                                      << "PortNameEdit"
                                      << ""
                                      << "" << 1;
        QTest::newRow("flight at an airport: no lookup") << "vehicleLEdit" << 1 << "zz999"
                                                         << "zz999"
                                                         << "vehicleNameEdit"
                                                         << ""
                                                         << "Button7+" << 0;
        // The lookup ignores case, yet the text stays "qe2" as the clerk typed it.
        QTest::newRow("ship found") << "vehicleLEdit" << 2 << "qe2"
                                    << "qe2"
                                    << "vehicleNameEdit"
                                    << "クイーン・エリザベス"
                                    << "Button7+" << 0;
        QTest::newRow("ship unknown") << "vehicleLEdit" << 2 << "XX1"
                                      << ""
                                      << "vehicleNameEdit"
                                      << ""
                                      << "" << 1;
    }
    // Runs one lookup row: type into the field, press Enter, then compare text, name, beeps and
    // focus.
    void statusPortFlightEnter()
    {
        QFETCH(QString, control);
        QFETCH(int, portType);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, nameControl);
        QFETCH(QString, name);
        QFETCH(QString, focusAfter);
        QFETCH(int, beeps);
        showPage("TabSheet6");
        field<QComboBox>("portTypeComboBox")->setCurrentIndex(portType);
        // Without the tick the port and flight fields are disabled, whatever the port type. The
        // status rows do not need it but are not disturbed by it.
        pages().setDepartDateChecked(true);
        auto *edit = m_form->findChild<QLineEdit *>(control);
        FOCUS_ON_SCREEN(edit);
        QTest::keyClicks(edit, typed.toLatin1().constData());
        pressEnter(edit);
        QCOMPARE(edit->text(), text);
        QCOMPARE(m_form->findChild<QLineEdit *>(nameControl)->text(), name);
        QCOMPARE(m_beeps, beeps);
        QWidget *focused = QApplication::focusWidget();
        // Three kinds of expectation: an empty name means the focus stayed, a trailing "+" only
        // demands that it went past both the field and its button, and anything else is the exact
        // object name of the next control.
        if (focusAfter.isEmpty())
            QCOMPARE(focused, edit);
        else if (focusAfter.endsWith(QLatin1Char('+')))
            // Two stops past the flight field: beyond its picker button.
            QVERIFY(focused != edit && focused->objectName() != QLatin1String("Button7"));
        else
            QCOMPARE(focused->objectName(), focusAfter);
    }

    // Enter on a date or time field whose successor is a combo box must open that box's list, not
    // just focus it. The landing date's highlight panel is checked on the way: it shows while the
    // date has the focus and goes when the focus moves on.
    void enterStaysWhereTheTableSends()
    {
        showPage("TabSheet6");
        auto *landDate = field<QDateEdit>("landDateDTP");
        FOCUS_ON_SCREEN(landDate);
        QVERIFY(field<QWidget>("LandDateCheckHighLightPanel")->isVisible());
        pressEnter(landDate);
        auto *portType = field<QComboBox>("portTypeComboBox");
        QTRY_VERIFY(portType->view()->isVisible());
        // Closed by hand, since an open list would keep the keyboard for itself on the next page.
        portType->hidePopup();
        QVERIFY(!field<QWidget>("LandDateCheckHighLightPanel")->isVisible());

        showPage("TabSheet4");
        auto *sellTime = field<QTimeEdit>("sellTimeDTP");
        FOCUS_ON_SCREEN(sellTime);
        pressEnter(sellTime);
        auto *transport = field<QComboBox>("transOrNotComboBox");
        QTRY_VERIFY(transport->view()->isVisible());
        transport->hidePopup();
    }

    // Enter from each field, typed on the real window: where the focus goes next. `setup` names what
    // the row needs first: "95" (the certificate fields on), "ticked" (the departure date on), or
    // text typed into the field.
    void enterMoves_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The setup text is part of the row's name because some fields appear more than once: the
        // departure check box, for one, is listed both unticked and ticked.
        const auto row = [](const char *page, const char *setup, const char *from, const char *to) {
            QTest::addRow("%s %s %s", page, from, setup) << page << setup << from << to;
        };
        row("TabSheet1", "", "nameLEdit", "birthDTP");
        row("TabSheet1", "", "birthDTP", "nationLEdit");
        row("TabSheet1", "USA", "nationLEdit", "docTypeComboBox");
        row("TabSheet1", "", "docTypeComboBox", "passportNoLEdit");
        row("TabSheet1", "", "passportNoLEdit", "landingPermitNoLEdit");
        row("TabSheet1", "", "landingPermitNoLEdit", "MRZInputEdit");
        row("TabSheet6", "11", "statusLEdit", "landDateDTP");
        row("TabSheet6", "", "landDateDTP", "portTypeComboBox");
        row("TabSheet6", "", "portTypeComboBox", "departDateDTPCheckBox");
        // The same check box leads to two places: unticked it skips the disabled departure fields
        // and returns to the status, ticked it goes on to the departure date.
        row("TabSheet6", "", "departDateDTPCheckBox", "statusLEdit");
        row("TabSheet6", "ticked", "departDateDTPCheckBox", "departDateDTP");
        row("TabSheet6", "ticked", "departDateDTP", "portLEdit");
        row("TabSheet6", "ticked NRT", "portLEdit", "vehicleLEdit");
        // The last departure field leads back to the status, so Enter goes round within the page.
        row("TabSheet6", "ticked AB123", "vehicleLEdit", "statusLEdit");
        // With status 95 the landing date no longer leads straight to the port type. Enter passes
        // through the five certificate fields first and comes back to the port type from the last
        // of them.
        row("TabSheet6", "95", "landDateDTP", "ShoumeiShoComboBox");
        row("TabSheet6", "95", "ShoumeiShoComboBox", "ZaigaiKoukanLEdit");
        row("TabSheet6", "95", "ZaigaiKoukanLEdit", "ShoumeiDTP");
        row("TabSheet6", "95", "ShoumeiDTP", "HonsekiLEdit");
        row("TabSheet6", "95", "HonsekiLEdit", "HakyuuNoLEdit");
        row("TabSheet6", "95", "HakyuuNoLEdit", "portTypeComboBox");
        row("TabSheet4", "", "receiptNoLEdit", "ReceiptSumNEdit");
        row("TabSheet4", "", "ReceiptSumNEdit", "sellDateDTP");
        row("TabSheet4", "", "sellDateDTP", "sellTimeDTP");
        row("TabSheet4", "", "sellTimeDTP", "transOrNotComboBox");
        row("TabSheet4", "", "transOrNotComboBox", "transNameLEdit");
        row("TabSheet4", "", "transNameLEdit", "noteLEdit");
        row("TabSheet4", "", "noteLEdit", "Button12");
    }
    // Prepares the row's setup, presses Enter in the start field and waits for the focus to reach
    // the target.
    void enterMoves()
    {
        QFETCH(QString, page);
        QFETCH(QString, setup);
        QFETCH(QString, from);
        QFETCH(QString, to);
        showPage(page.toLatin1().constData());
        // The setup is split at spaces and the two keywords are taken out as they are carried out;
        // what is left is typed into the start field. "ticked NRT" thus ticks the departure date
        // and leaves "NRT" to type, while "11" is no keyword and is typed as it is.
        QStringList typed = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (typed.removeOne(QStringLiteral("ticked")))
            CLICK_ON_SCREEN(field<QCheckBox>("departDateDTPCheckBox"));
        if (typed.removeOne(QStringLiteral("95")))
            TYPE_ON_SCREEN(field("statusLEdit"), QStringLiteral("95"));
        auto *start = m_form->findChild<QWidget *>(from);
        // Catches a setup that failed to switch the start field on, before the focus check below
        // would fail less clearly.
        QVERIFY(start->isEnabled());
        FOCUS_ON_SCREEN(start);
        QCOMPARE(QApplication::focusWidget(), start);
        if (!typed.isEmpty())
            QTest::keyClicks(start, typed.first());
        pressEnter(start);
        // A combo box the table sends to opens its list, which then holds the keys.
        auto *target = m_form->findChild<QWidget *>(to);
        auto *combo = qobject_cast<QComboBox *>(target);
        // An open list counts as arrival, because the focus may then be in the list and not on the
        // combo box.
        QTRY_VERIFY2(QApplication::focusWidget() == target || (combo && combo->view()->isVisible()),
            qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()));
        if (combo && combo->view()->isVisible())
            combo->hidePopup();
        // Once the list is closed the focus must be on the combo box itself, so a list that opened
        // without its box being the real target still fails.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Never on a control outside the page.
        QVERIFY(m_form->findChild<QWidget *>(page)->isAncestorOf(QApplication::focusWidget()));
    }

    // One click into a date or time field and digits typed: the section under the pointer and the ones
    // after it take them.
    void clickThenDigits_data()
    {
        // In "yyyy/MM/dd" the positions 0 to 3 are the year, 5 and 6 the month, 8 and 9 the day.
        // Eight digits from the year replace the whole date, "0302" from position 6 sets month and
        // day, and "07" from position 9 sets the day alone.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("character"); // clicked in the text "yyyy/MM/dd" or "HH:mm"
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("value");
        QTest::newRow("birth, year") << "TabSheet1"
                                     << "birthDTP" << 1 << "19800517"
                                     << "1980/05/17";
        QTest::newRow("landing, year") << "TabSheet6"
                                       << "landDateDTP" << 0 << "20240415"
                                       << "2024/04/15";
        QTest::newRow("landing, month") << "TabSheet6"
                                        << "landDateDTP" << 6 << "0302"
                                        << "2024/03/02";
        // Only the day is typed, so the expected 2024/04 is what the landing date already shows:
        // the row depends on the form opening with a landing date in April 2024.
        QTest::newRow("landing, day") << "TabSheet6"
                                      << "landDateDTP" << 9 << "07"
                                      << "2024/04/07";
        QTest::newRow("certificate, year") << "TabSheet6"
                                           << "ShoumeiDTP" << 2 << "20231101"
                                           << "2023/11/01";
        QTest::newRow("departure, year") << "TabSheet6"
                                         << "departDateDTP" << 3 << "20240601"
                                         << "2024/06/01";
        QTest::newRow("sale, year") << "TabSheet4"
                                    << "sellDateDTP" << 1 << "20240509"
                                    << "2024/05/09";
        QTest::newRow("sale time, hour") << "TabSheet4"
                                         << "sellTimeDTP" << 0 << "0930"
                                         << "09:30";
    }
    // Clicks one character of a date or time field, types digits without any separators and
    // compares the resulting text.
    void clickThenDigits()
    {
        QFETCH(QString, page);
        QFETCH(QString, picker);
        QFETCH(int, character);
        QFETCH(QString, digits);
        QFETCH(QString, value);
        showPage("TabSheet6");
        // Done for all rows alike: status 95 enables the certificate date and the tick enables the
        // departure date. Both controls are on TabSheet6, so this comes before the row's own page
        // is shown.
        TYPE_ON_SCREEN(field("statusLEdit"), QStringLiteral("95"));
        CLICK_ON_SCREEN(field<QCheckBox>("departDateDTPCheckBox"));
        showPage(page.toLatin1().constData());
        auto *date = m_form->findChild<QDateTimeEdit *>(picker);
        QVERIFY(date->isEnabled());
        QVERIFY(DatePicking::clickCharacter(date, character));
        QTRY_VERIFY(date->hasFocus());
        QTest::keyClicks(date, digits);
        QCOMPARE(date->text(), value);
        // The editor's value and the text in its inner line edit are compared separately, so a
        // display lagging behind the value is noticed.
        QCOMPARE(DatePicking::textOf(date)->text(), value);
    }

    // A calendar choice of the date the field shows marks it as picked, as any other choice does.
    void calendarPickOfTheShownDate_data()
    {
        // The marker is the label beside the field, which reads 未選択 before a choice and 選択済 after
        // it.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("marker");
        QTest::newRow("birth") << "TabSheet1"
                               << "birthDTP"
                               << "birthDTPRPanel";
        QTest::newRow("landing") << "TabSheet6"
                                 << "landDateDTP"
                                 << "landDateDTPRPanel";
        QTest::newRow("certificate") << "TabSheet6"
                                     << "ShoumeiDTP"
                                     << "ShoumeiDTPRPanel";
    }
    // QDateEdit announces a date only when it changes, so choosing the date already shown needs
    // handling of its own. The date must stay the same while the marker and the flag in the
    // visitor entry change.
    void calendarPickOfTheShownDate()
    {
        QFETCH(QString, page);
        QFETCH(QString, picker);
        QFETCH(QString, marker);
        m_form->ACButtonClick();
        showPage(page.toLatin1().constData());
        // Switches the certificate date on for its row. Like ACButtonClick above, it must not mark
        // any date as picked, which the marker check below confirms for the row's own field.
        field("statusLEdit")->setText(QStringLiteral("95"));
        auto *date = m_form->findChild<QDateEdit *>(picker);
        auto *mark = m_form->findChild<QLabel *>(marker);
        const QDate shown = date->date();
        QCOMPARE(mark->text(), QStringLiteral("未選択"));
        QVERIFY(DatePicking::pick(date, shown));
        QCOMPARE(date->date(), shown);
        QCOMPARE(mark->text(), QStringLiteral("選択済"));
        const VisitorEntry entry = m_form->visitorEntry();
        // All three flags are checked in every row, so a pick that also marked one of the other
        // dates would fail.
        QCOMPARE(entry.BirthChangeCheck, picker == QLatin1String("birthDTP"));
        QCOMPARE(entry.landDateChangeCheck, picker == QLatin1String("landDateDTP"));
        QCOMPARE(entry.ShoumeiDateChangeCheck, picker == QLatin1String("ShoumeiDTP"));
    }

    // The calendars' day, month and decade views in Japanese, also where the system speaks English.
    void calendarsSpeakJapanese()
    {
        // The form from init was built under the old locale, so it is thrown away and built again
        // after the default locale has been switched to English.
        m_form.reset();
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Restores the locale on every way out, including the early return of a failed QVERIFY;
        // otherwise the following tests would run in English.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        init();
        const QList<QDateEdit *> pickers = m_form->findChildren<QDateEdit *>();
        QVERIFY(pickers.size() >= 7);
        // Hidden until used, the calendars are made then, not with the window.
        QVERIFY(m_form->findChildren<QCalendarWidget *>().isEmpty());
        for (QDateEdit *picker : pickers) {
            if (!picker->calendarPopup())
                continue;
            // Asking for the drop-down creates the calendar. It must also be the one the date
            // field itself reports, or the clerk would see a different calendar from the one
            // tested.
            QCalendarWidget *calendar = DropDownCalendar(picker);
            QCOMPARE(picker->calendarWidget(), calendar);
            QCOMPARE(calendar->locale().language(), QLocale::Japanese);
            calendar->setCurrentPage(2024, 5);
            // This name and the view's name below are the ones Qt gives the inner widgets of
            // QCalendarWidget; the public interface offers no access to them.
            auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
            QCOMPARE(month->text(), QStringLiteral("5月"));
            auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
            QStringList days;
            // Row 0 of the calendar's model holds the weekday headings. The test looks for "月",
            // the Japanese short form of Monday, in any column, so it does not depend on which day
            // the week starts with.
            for (int column = 0; column < view->model()->columnCount(); ++column)
                days << view->model()->data(view->model()->index(0, column)).toString();
            QVERIFY2(days.contains(QStringLiteral("月")), qPrintable(days.join(u',')));
        }
    }

    // The departure tick alone decides whether the departure fields are enabled; the port type has
    // no say. It is tried once by a click and once from code, and both ways must have the same
    // effect.
    void departureEnabling()
    {
        showPage("TabSheet6");
        auto *portType = field<QComboBox>("portTypeComboBox");
        // Tries every port type without the tick, so no choice in the list can open the port and
        // flight fields by itself.
        for (int type = 0; type < portType->count(); ++type) {
            portType->setCurrentIndex(type);
            QVERIFY(!field("portLEdit")->isEnabled());
            QVERIFY(!field("vehicleLEdit")->isEnabled());
            QVERIFY(!field<QToolButton>("Button6")->isEnabled());
        }
        QVERIFY(!field<QDateEdit>("departDateDTP")->isEnabled());
        CLICK_ON_SCREEN(field<QCheckBox>("departDateDTPCheckBox"));
        QVERIFY(pages().departDateChecked());
        QVERIFY(field<QDateEdit>("departDateDTP")->isEnabled());
        QVERIFY(field("portLEdit")->isEnabled());
        QVERIFY(field("vehicleLEdit")->isEnabled());
        QVERIFY(field<QToolButton>("Button7")->isEnabled());
        QVERIFY(field("PortNameEdit")->isEnabled());
        // Going back to 未定 with the tick on must not switch the port off again.
        portType->setCurrentIndex(0);
        QVERIFY(field("portLEdit")->isEnabled());
        pages().setDepartDateChecked(false);
        QVERIFY(!field("portLEdit")->isEnabled());
        QVERIFY(!field<QDateEdit>("departDateDTP")->isEnabled());
        // The name display for the flight is left enabled even when the tick is removed, unlike
        // the field the clerk types into.
        QVERIFY(field("vehicleNameEdit")->isEnabled());
    }

    // The document type changes the mark at the end of the number labels and shows or hides the
    // caution. Index 6 is chosen first so that going to index 0 is a real change; the marks are
    // only hints, and both number fields must stay enabled.
    void docTypeRelabels()
    {
        auto *docType = field<QComboBox>("docTypeComboBox");
        docType->setCurrentIndex(6);
        QVERIFY(field<QLabel>("docTypeCautionLabel")->isVisible());
        QCOMPARE(field<QLabel>("passportNoLEditLabel")->text(), QStringLiteral("旅券番号△"));
        docType->setCurrentIndex(0);
        QVERIFY(!field<QLabel>("docTypeCautionLabel")->isVisible());
        QCOMPARE(field<QLabel>("passportNoLEditLabel")->text(), QStringLiteral("旅券番号※"));
        QCOMPARE(field<QLabel>("landingPermitNoLEditLabel")->text(), QStringLiteral("許可書番号◇"));
        QVERIFY(field("passportNoLEdit")->isEnabled());
        QVERIFY(field("landingPermitNoLEdit")->isEnabled());
    }

    // Choosing index 1 puts the mandatory mark ※ on the carrier label. Going back to index 0
    // removes the mark and also empties the carrier, so a name typed earlier cannot stay behind in
    // a sale without transport.
    void transportEmptiesTheCarrier()
    {
        auto *transport = field<QComboBox>("transOrNotComboBox");
        transport->setCurrentIndex(1);
        QCOMPARE(field<QLabel>("transNameLEditLabel")->text(), QStringLiteral("運送事業者氏名名称※"));
        field("transNameLEdit")->setText(QStringLiteral("○○運送"));
        transport->setCurrentIndex(0);
        QCOMPARE(field("transNameLEdit")->text(), QString());
        QCOMPARE(field<QLabel>("transNameLEditLabel")->text(), QStringLiteral("運送事業者氏名名称"));
    }

    // Closing the picker without a choice clears the nation instead of keeping the old one. Both
    // fields are filled beforehand so that the clearing can be seen.
    void countryPickerClosedByEsc()
    {
        // The picker as it answers when closed by Esc: no choice.
        pages().hooks().pickCountry = [] { return std::pair(QString(), QString()); };
        field("nationLEdit")->setText(QStringLiteral("JPN"));
        field("nationNameEdit")->setText(QStringLiteral("日本[JPN]"));
        CLICK_ON_SCREEN(field<QToolButton>("Button5"));
        QCOMPARE(field("nationLEdit")->text(), QString());
        QCOMPARE(field("nationNameEdit")->text(), QString());
    }

    // The same outcome with the real dialog. The click on the button does not return while the
    // picker is open, so the Esc key has to come from a timer that is started before the click.
    void countryPickerClosedByEscForReal()
    {
        TkstlCountryListForm picker;
        pages().hooks().pickCountry = [&picker] { return VisitorPages::pickCountryWith(picker); };
        field("nationLEdit")->setText(QStringLiteral("JPN"));
        field("nationNameEdit")->setText(QStringLiteral("日本[JPN]"));
        // Esc in the picker's search field once it is up (the clerk's first key there); a picker that
        // ignores it is closed after a while, so the test fails instead of hanging.
        bool escaped = false;
        QTimer esc;
        esc.setInterval(20);
        connect(&esc, &QTimer::timeout, &picker, [&] {
            auto *search = picker.findChild<QLineEdit *>(QStringLiteral("Edit1"));
            // The timer starts before the picker is up, so it does nothing until the picker is the
            // active modal window and its search field exists, then tries again 20 ms later.
            if (QApplication::activeModalWidget() != &picker || !search)
                return;
            // Stopped before the key is sent, so that Esc goes out only once.
            esc.stop();
            QTest::keyClick(search, Qt::Key_Escape);
            // Noted straight after the key: true only if Esc itself closed the picker, and still
            // false if the ten-second fallback had to do it.
            escaped = !picker.isVisible();
        });
        esc.start();
        // The picker is the timer's context object, so when the test ends early and the picker is
        // destroyed, the call is dropped.
        QTimer::singleShot(10000, &picker, [&picker] { picker.done(QDialog::Rejected); });
        CLICK_ON_SCREEN(field<QToolButton>("Button5"));
        QVERIFY(escaped);
        QCOMPARE(field("nationLEdit")->text(), QString());
        QCOMPARE(field("nationNameEdit")->text(), QString());
    }

    // F2 in a field and the button beside it open the same picker. The chosen note is added to the
    // text already there, so one F2 and one click give "備考:" followed by the phrase twice; a
    // chosen status fills code and name and moves the focus on to the landing date.
    void pickersByF2()
    {
        int shown = 0;
        pages().hooks().pickNote = [&shown] {
            ++shown;
            return QStringLiteral("ギフト包装");
        };
        pages().hooks().pickStatus
            = [] { return std::pair(QStringLiteral("11"), QStringLiteral("短期滞在")); };
        showPage("TabSheet4");
        QLineEdit *note = field("noteLEdit");
        note->setText(QStringLiteral("備考:"));
        FOCUS_ON_SCREEN(note);
        QTest::keyClick(note, Qt::Key_F2);
        CLICK_ON_SCREEN(field<QToolButton>("Button12"));
        QCOMPARE(note->text(), QStringLiteral("備考:ギフト包装ギフト包装"));
        // Without a note table the key does nothing.
        m_form->setNoteListEnabled(false);
        FOCUS_ON_SCREEN(note);
        QTest::keyClick(note, Qt::Key_F2);
        // Still 2, one for the first F2 and one for the click: the last F2 never reached the hook.
        QCOMPARE(shown, 2);

        showPage("TabSheet6");
        QLineEdit *status = field("statusLEdit");
        FOCUS_ON_SCREEN(status);
        QTest::keyClick(status, Qt::Key_F2);
        QCOMPARE(status->text(), QStringLiteral("11"));
        QCOMPARE(field("StatusNameEdit")->text(), QStringLiteral("短期滞在"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("landDateDTP"));
    }

    // Moving through a recalled sale with Tab must not change its dates or time. This matters
    // because entering and leaving fields triggers conversions and lookups, and a change of nation
    // can set the sale time to the clock.
    void tabbingThroughARecalledForm()
    {
        pages().hooks().isNewSale = [] { return false; };
        field("nameLEdit")->setText(QStringLiteral("JOHN SMITH"));
        // Set before the sale date and time, so whatever a nation change does to them is
        // overwritten by the values below.
        field("nationLEdit")->setText(QStringLiteral("USA"));
        const QDate sale(2021, 3, 4);
        field<QDateEdit>("sellDateDTP")->setDate(sale);
        field<QTimeEdit>("sellTimeDTP")->setTime(QTime(10, 20));
        field<QDateEdit>("birthDTP")->setDate(QDate(1980, 1, 2));
        field<QDateEdit>("landDateDTP")->setDate(QDate(2021, 3, 1));
        const VisitorEntry before = m_form->visitorEntry();
        const std::pair<const char *, const char *> starts[] = { { "TabSheet1", "nameLEdit" },
            { "TabSheet6", "statusLEdit" }, { "TabSheet4", "receiptNoLEdit" } };
        for (const auto &[page, first] : starts) {
            showPage(page);
            FOCUS_ON_SCREEN(field(first));
            // Twenty Tabs from the page's starting field; the loop ends early if no widget has the
            // focus.
            for (int i = 0; i < 20; ++i) {
                QWidget *focused = QApplication::focusWidget();
                if (!focused)
                    break;
                QTest::keyClick(focused, Qt::Key_Tab);
                // A list that opened on arrival would swallow the next Tab, so it is closed at
                // once.
                if (auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget()))
                    combo->hidePopup();
            }
        }
        const VisitorEntry after = m_form->visitorEntry();
        // The sale date and time are compared with the values set above and not with `before`, so
        // a change made before the tabbing began would show up as well.
        QCOMPARE(after.sellDate, sale);
        QCOMPARE(after.sellTime, QTime(10, 20));
        QCOMPARE(after.birthDate, before.birthDate);
        QCOMPARE(after.landDate, before.landDate);
    }

    // The label appears when the certificate is older than six months at landing, counted back
    // from the landing date. From 31 August 2023 six months back is 28 February, as February has
    // no 31st: a certificate of the 27th shows the label, one of the 28th does not. Counting
    // forward from the certificate would give 28 August and wrongly show it for the 28th too.
    void sixMonthLabel()
    {
        showPage("TabSheet6");
        auto *landDate = field<QDateEdit>("landDateDTP");
        auto *certificate = field<QDateEdit>("ShoumeiDTP");
        auto *label = field<QLabel>("KakuninZikouSixMonthLabel");
        landDate->setDate(QDate(2023, 8, 31));
        // Setting the date from code counts as a choice as well: flag and marker both change.
        QVERIFY(pages().landDateChangeCheck);
        QCOMPARE(field<QLabel>("landDateDTPRPanel")->text(), QStringLiteral("選択済"));
        // What the certificate rule does for status 95.
        field<QGroupBox>("KakuninZikouGroupBox")->setEnabled(true);
        certificate->setEnabled(true);
        certificate->setDate(QDate(2023, 2, 27));
        QVERIFY(label->isVisible());
        QVERIFY(pages().ShoumeiDateChangeCheck);
        certificate->setDate(QDate(2023, 2, 28));
        QVERIFY(!label->isVisible());
        certificate->setDate(QDate(2023, 2, 27));
        // Exactly six months, 27 February to 27 August, is still in time, so the label goes.
        landDate->setDate(QDate(2023, 8, 27));
        QVERIFY(!label->isVisible());
        // Six months back from 1 September is 1 March, later than 27 February, so the label
        // returns; this time the landing date changed and not the certificate.
        landDate->setDate(QDate(2023, 9, 1));
        QVERIFY(label->isVisible());
        // The dates still break the limit here, but the label is shown only while the certificate
        // group is enabled.
        field<QGroupBox>("KakuninZikouGroupBox")->setEnabled(false);
        QVERIFY(!label->isVisible());
    }

    // Fills the pages from code and checks what visitorEntry reads out of them. Fields left alone
    // are checked too: the certificate date stays unpicked and the sale date is that of the form's
    // clock.
    void entryOfAFilledForm()
    {
        field("nameLEdit")->setText(QStringLiteral("JOHN SMITH"));
        field<QDateEdit>("birthDTP")->setDate(QDate(1980, 1, 2));
        field("nationLEdit")->setText(QStringLiteral("USA"));
        field("nationNameEdit")->setText(QStringLiteral("アメリカ合衆国[USA]"));
        field<QComboBox>("docTypeComboBox")->setCurrentIndex(0);
        field("passportNoLEdit")->setText(QStringLiteral("TK1234567"));
        field("statusLEdit")->setText(QStringLiteral("11"));
        field<QDateEdit>("landDateDTP")->setDate(QDate(2024, 5, 1));
        field<QComboBox>("portTypeComboBox")->setCurrentIndex(1);
        field("portLEdit")->setText(QStringLiteral("NRT"));
        field("vehicleLEdit")->setText(QStringLiteral("AB123"));
        field("receiptNoLEdit")->setText(QStringLiteral("R-001"));
        field<TNumberEdit>("ReceiptSumNEdit")->setAsInt64(12345);
        field<QComboBox>("transOrNotComboBox")->setCurrentIndex(1);
        field("transNameLEdit")->setText(QStringLiteral("○○運送"));
        field("noteLEdit")->setText(QStringLiteral("ギフト"));

        VisitorEntry entry = m_form->visitorEntry();
        QCOMPARE(entry.name, QStringLiteral("JOHN SMITH"));
        QCOMPARE(entry.birthDate, QDate(1980, 1, 2));
        QVERIFY(entry.BirthChangeCheck);
        QVERIFY(entry.landDateChangeCheck);
        QVERIFY(!entry.ShoumeiDateChangeCheck);
        QCOMPARE(entry.nation, QStringLiteral("USA"));
        // The first entry, index 0, is stored as "1", so the document type is not the list index.
        // For the port type and the transport choice in this test, index 1 does give "1".
        QCOMPARE(entry.docType, QStringLiteral("1"));
        QCOMPARE(entry.passportNo, QStringLiteral("TK1234567"));
        QCOMPARE(entry.status, QStringLiteral("11"));
        QCOMPARE(entry.landDate, QDate(2024, 5, 1));
        QCOMPARE(entry.portType, QStringLiteral("1"));
        // Without the tick the entry has no departure date at all, although the date field always
        // shows one. The port is still handed over, even though its field is disabled.
        QVERIFY(!entry.departDate);
        QCOMPARE(entry.port, QStringLiteral("NRT"));
        QCOMPARE(entry.receiptNo, QStringLiteral("R-001"));
        QCOMPARE(entry.receiptSum, 12345);
        QCOMPARE(entry.sellDate, m_now.date());
        QCOMPARE(entry.transOrNot, QStringLiteral("1"));
        QCOMPARE(entry.transName, QStringLiteral("○○運送"));
        QCOMPARE(entry.note, QStringLiteral("ギフト"));
        // A date in the field is not enough; the tick set next is what brings it into the entry.
        field<QDateEdit>("departDateDTP")->setDate(QDate(2024, 5, 20));
        pages().setDepartDateChecked(true);
        // The entry is a snapshot of the form, so it has to be read again after the changes.
        entry = m_form->visitorEntry();
        QCOMPARE(entry.departDate, std::optional(QDate(2024, 5, 20)));
    }
};

KESTREL_TEST(TestVisitorPages)
#include "TestVisitorPages.moc"
