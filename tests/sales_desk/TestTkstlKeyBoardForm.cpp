/*
 * Checks an on-screen keyboard whose keys go to the focused control of another window, without
 * taking focus or activation from it. One group of tests uses the keyboard alone or with a small
 * window of entry controls: layout, captions, upper and lower case, delivery of keys, and a target
 * that has been deleted. The other group binds it to the real main form and follows its Tag, its
 * visibility and the KB setting through button clicks, page changes, hiding and a second start.
 * Settings are made anew for each test, and the main form gets worker threads that do nothing.
 */
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/PostKeyToWindow.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/IniFile.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Stands in for the main form's sender and copy threads: it runs until told to finish and does no
// work.
class IdleWorker : public WorkerThread {
public:
    // The thread must have ended before m_finish is destroyed, since run() reads it, and Qt aborts
    // when a running QThread is destroyed. That is why the wait is in this destructor and not left
    // to a base class.
    ~IdleWorker() override
    {
        m_finish = true;
        wait();
    }
    // Only asks the thread to stop; the loop notices within about 5 ms, and the destructor does
    // the waiting.
    void FinishThreadExecution() override { m_finish = true; }

protected:
    void run() override
    {
        while (!m_finish)
            msleep(5);
    }

private:
    // Atomic because one thread sets it while the worker reads it.
    std::atomic<bool> m_finish { false };
};

// Hands the worker over already started, and ownership goes to the caller.
std::unique_ptr<WorkerThread> idleWorker()
{
    auto worker = std::make_unique<IdleWorker>();
    worker->start();
    return worker;
}

// Notes each key event a control receives.
class KeyRecorder : public QObject {
public:
    struct Key {
        QEvent::Type type;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    QList<Key> keys;

protected:
    // Copies the values out, because the event does not outlive its delivery. Returning false lets
    // the event go on to the control, so recording does not change what the control does.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            keys << Key { event->type(), key->key(), key->text(), key->modifiers() };
        }
        return false;
    }
};

} // namespace

class TestTkstlKeyBoardForm : public QObject {
    Q_OBJECT

    KestrelSettings *settings = nullptr;
    std::unique_ptr<ScriptedMessageAnswers> answers;

    // A stand-in for the main window's entry controls.
    struct Target {
        // The window owns the four controls through its layout, so the plain pointers are valid as
        // long as the Target is. Tests declare the Target before the keyboard, so the keyboard is
        // destroyed first.
        QWidget window;
        QLineEdit *lineEdit;
        TNumberEdit *numberEdit;
        QDateEdit *dateEdit;
        QComboBox *comboBox;

        Target()
        {
            auto *layout = new QVBoxLayout(&window);
            lineEdit = new QLineEdit;
            numberEdit = new TNumberEdit;
            // Turns on the thousands separator, which the number test expects as "1,234".
            numberEdit->setComma(true);
            // A fixed date, so that typing a new day gives a known result.
            dateEdit = new QDateEdit(QDate(2024, 5, 10));
            dateEdit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
            comboBox = new QComboBox;
            comboBox->addItems({ QStringLiteral("A"), QStringLiteral("B") });
            for (QWidget *control :
                std::initializer_list<QWidget *> { lineEdit, numberEdit, dateEdit, comboBox })
                layout->addWidget(control);
        }
    };

    // Ends the whole test program on an unknown name, so callers can use the result without a null
    // check.
    static QToolButton *key(TkstlKeyBoardForm &keyboard, const QString &name)
    {
        auto *button = keyboard.findChild<QToolButton *>(name);
        if (!button)
            qFatal("no key %s", qPrintable(name));
        return button;
    }

    // Clicks the keys in the given order with real mouse events, so the buttons' own focus rules
    // are part of each test.
    static void press(TkstlKeyBoardForm &keyboard, const QStringList &names)
    {
        for (const QString &name : names)
            QTest::mouseClick(key(keyboard, name), Qt::LeftButton);
    }

    void showTarget(Target &target, QWidget *focused)
    {
        // The window has to be active first: a widget reports hasFocus() only inside the active
        // window. Both steps may take a while on the desktop, so they are waited for.
        target.window.show();
        target.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&target.window));
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
    }

    // The factories are replaced before the form is returned, so no caller can show it with the
    // real workers in place.
    std::unique_ptr<TkstlMainForm> makeMainForm()
    {
        auto form = std::make_unique<TkstlMainForm>(settings);
        form->workerThreads().setSenderFactory(idleWorker);
        form->workerThreads().setCopyFactory(idleWorker);
        return form;
    }

private slots:
    void init()
    {
        // A new settings object per test keeps a KB value or a window size from reaching the next
        // one.
        settings = KestrelSettings::createTempInstance();
        settings->load();
        settings->setDbMode(DbMode::OtherPc); // no close questions about the main PC's records
        answers = std::make_unique<ScriptedMessageAnswers>();
    }

    void cleanup() { answers.reset(); }

    void layoutAndCaptions()
    {
        TkstlKeyBoardForm keyboard(settings);
        QCOMPARE(keyboard.windowTitle(), QStringLiteral("Kestrel - 簡易キーボード"));
        QVERIFY(keyboard.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Together with NoFocus on each key, this keeps a click from moving the focus away from
        // the field being typed into.
        QVERIFY(keyboard.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(!keyboard.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!keyboard.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        const auto keys
            = keyboard.findChild<QWidget *>(QStringLiteral("KeyGridPanel"))->findChildren<QToolButton *>();
        // Forty keys of equal size in ten columns make four rows.
        QCOMPARE(keys.size(), 40);
        for (QToolButton *button : keys)
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(key(keyboard, QStringLiteral("SpeedButton67"))->text(), QStringLiteral("[aA]"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_BS"))->text(), QStringLiteral("←BS"));
        QVERIFY(keyboard.findChild<QWidget *>(QStringLiteral("StatusBar1")));
    }

    void keysStayInEqualColumnsAndRows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1000, 320);
        QTest::newRow("small") << QSize(420, 180);
        // 777 does not divide evenly by ten, so some columns must be a pixel wider than others.
        QTest::newRow("odd") << QSize(777, 263);
    }
    void keysStayInEqualColumnsAndRows()
    {
        QFETCH(QSize, size);
        TkstlKeyBoardForm keyboard(settings);
        keyboard.resize(size);
        keyboard.show();
        // The window system may apply the size late; measuring before that would use the old
        // geometry.
        QTRY_COMPARE(keyboard.size(), size);
        // One letter key serves as the measure for all others. The tolerance of one pixel covers
        // the rounding of widths that do not divide evenly.
        const QRect q = key(keyboard, QStringLiteral("Key_q"))->geometry();
        const QList<QToolButton *> keys
            = keyboard.findChild<QWidget *>(QStringLiteral("KeyGridPanel"))->findChildren<QToolButton *>();
        for (QToolButton *button : keys) {
            QVERIFY2(qAbs(button->width() - q.width()) <= 1, qPrintable(button->text()));
            QVERIFY2(qAbs(button->height() - q.height()) <= 1, qPrintable(button->text()));
        }
        // Ten columns fill the width.
        const int gridWidth = keyboard.findChild<QWidget *>(QStringLiteral("KeyGridPanel"))->width();
        // The 30 pixels leave room for gaps, margins and rounding. With a panel 1,000 wide the
        // keys must be at least 98 wide, as 97 × 10 does not exceed 970.
        QVERIFY(q.width() * 10 > gridWidth - 30);
    }

    void keyEnabledByControl_data()
    {
        // An index into the controls array of the test: 0 and 1 are typed into, 2 and 3 are picked
        // from directly and so show a hint.
        QTest::addColumn<int>("control");
        QTest::addColumn<bool>("enterEnabled");
        QTest::addColumn<QString>("hint");
        QTest::newRow("line edit") << 0 << true << QString();
        QTest::newRow("number field") << 1 << true << QString();
        QTest::newRow("date picker") << 2 << false << QStringLiteral("日付・時間は、直接選択してください。");
        QTest::newRow("combo box") << 3 << false
                                   << QStringLiteral("プルダウンメニューより、直接選択してください。");
    }
    void keyEnabledByControl()
    {
        QFETCH(int, control);
        QFETCH(bool, enterEnabled);
        QFETCH(QString, hint);
        Target target;
        TkstlKeyBoardForm keyboard(settings);
        QWidget *controls[] = { target.lineEdit, target.numberEdit, target.dateEdit, target.comboBox };
        // A different control first, so each row shows a change.
        keyboard.KeyEnabled(
            control < 2 ? static_cast<QObject *>(target.comboBox) : target.lineEdit, !enterEnabled);
        // Must undo what the call before it set. For the line edit, that call named the combo box
        // with Enter off, so Enter has to come back and the hint has to go.
        keyboard.KeyEnabled(controls[control], enterEnabled);
        QCOMPARE(key(keyboard, QStringLiteral("Key_Enter"))->isEnabled(), enterEnabled);
        QCOMPARE(keyboard.statusText(), hint);
        // Only Enter depends on the control; these keys stay enabled in each row.
        for (const char *other : { "Key_q", "Key_1", "Key_BS", "Key_space", "SpeedButton67" })
            QVERIFY(key(keyboard, QString::fromLatin1(other))->isEnabled());
    }

    void lettersFollowTheCaseKey()
    {
        Target target;
        TkstlKeyBoardForm keyboard(settings);
        keyboard.setTargetWindow(&target.window);
        showTarget(target, target.lineEdit);
        keyboard.showWithoutActivating();
        KeyRecorder recorder;
        // Installed on the field itself, so it sees what arrives there and not what the keyboard
        // meant to send.
        target.lineEdit->installEventFilter(&recorder);

        press(keyboard, { "Key_q" });
        QCOMPARE(target.lineEdit->text(), QStringLiteral("q"));

        press(keyboard, { "SpeedButton67" });
        QVERIFY(keyboard.upperCase());
        // The case key's caption shows the current state, with the active case first. Letters and
        // the space key change with it, while BS and Enter keep their captions.
        QCOMPARE(key(keyboard, QStringLiteral("SpeedButton67"))->text(), QStringLiteral("[Aa]"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_q"))->text(), QStringLiteral("Q"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_space"))->text(), QStringLiteral("SPACE"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_BS"))->text(), QStringLiteral("←BS"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_Enter"))->text(), QStringLiteral("Enter"));
        // Drops the earlier events, so the count below belongs to a single click.
        recorder.keys.clear();
        press(keyboard, { "Key_q" });
        QCOMPARE(target.lineEdit->text(), QStringLiteral("qQ"));
        // One press and one release, with Shift as a keyboard would send it.
        QCOMPARE(recorder.keys.size(), 2);
        QCOMPARE(recorder.keys.at(0).type, QEvent::KeyPress);
        QCOMPARE(recorder.keys.at(1).type, QEvent::KeyRelease);
        // Qt::Key_Q names the key and not its case; the capital comes from the text sent along
        // with Shift.
        QCOMPARE(recorder.keys.at(0).key, int(Qt::Key_Q));
        QCOMPARE(recorder.keys.at(0).modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));

        press(keyboard, { "SpeedButton67" });
        QVERIFY(!keyboard.upperCase());
        QCOMPARE(key(keyboard, QStringLiteral("SpeedButton67"))->text(), QStringLiteral("[aA]"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_q"))->text(), QStringLiteral("q"));
        QCOMPARE(key(keyboard, QStringLiteral("Key_space"))->text(), QStringLiteral("space"));
        // The case stays until the key is pressed again, so the third letter is small once more.
        press(keyboard, { "Key_q" });
        QCOMPARE(target.lineEdit->text(), QStringLiteral("qQq"));
    }

    void keysReachTheFocusedFieldWhichKeepsTheFocus()
    {
        Target target;
        TkstlKeyBoardForm keyboard(settings);
        keyboard.setTargetWindow(&target.window);
        showTarget(target, target.lineEdit);
        keyboard.showWithoutActivating();
        // Counts returnPressed, so an Enter delivered twice would show as 2.
        QSignalSpy enter(target.lineEdit, &QLineEdit::returnPressed);

        // The field goes through "12 ab", and BS takes the b away again.
        press(keyboard, { "Key_1", "Key_2", "Key_space", "Key_a", "Key_b", "Key_BS" });
        QCOMPARE(target.lineEdit->text(), QStringLiteral("12 a"));
        press(keyboard, { "Key_Enter" });
        QCOMPARE(enter.count(), 1);
        QVERIFY(target.lineEdit->hasFocus());
        QCOMPARE(QApplication::activeWindow(), &target.window); // the keyboard never becomes active

        target.numberEdit->setFocus();
        QTRY_VERIFY(target.numberEdit->hasFocus());
        // 12345 less its last digit is 1234, which the field shows with its separator.
        press(keyboard, { "Key_1", "Key_2", "Key_3", "Key_4", "Key_5", "Key_BS" });
        QCOMPARE(target.numberEdit->text(), QStringLiteral("1,234"));
        QVERIFY(target.numberEdit->hasFocus());

        // A digit goes into the date picker's current section.
        target.dateEdit->setFocus();
        QTRY_VERIFY(target.dateEdit->hasFocus());
        // Digits go to the selected section, so the day is chosen explicitly: 2 and then 5 turn
        // the 10th into the 25th, while year and month stay.
        target.dateEdit->setSelectedSection(QDateTimeEdit::DaySection);
        press(keyboard, { "Key_2", "Key_5" });
        QCOMPARE(target.dateEdit->date(), QDate(2024, 5, 25));
        QVERIFY(target.dateEdit->hasFocus());
        QCOMPARE(QApplication::activeWindow(), &target.window);
        QVERIFY(!keyboard.isActiveWindow());
    }

    // A control or a window can be deleted while the keyboard still refers to it; the clicks must
    // then do nothing and must not crash.
    void aVanishedControlGetsNothing()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *doomed = new QLineEdit;
        auto *other = new QLineEdit;
        other->setFocusPolicy(Qt::NoFocus); // so the focus does not move on to it
        layout->addWidget(doomed);
        layout->addWidget(other);
        TkstlKeyBoardForm keyboard(settings);
        keyboard.setTargetWindow(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        doomed->setFocus();
        QTRY_VERIFY(doomed->hasFocus());

        // A QPointer becomes null when its object is deleted. It has to be made before the delete,
        // and PostKeyToWindow then reports false for it.
        const QPointer<QWidget> gone(doomed);
        delete doomed;
        QVERIFY(!PostKeyToWindow(gone, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier));
        press(keyboard, { "Key_a", "Key_1", "Key_space", "Key_BS", "Key_Enter" });
        QVERIFY(other->text().isEmpty());

        // A target window that is gone is no target either.
        auto goneWindow = std::make_unique<QWidget>();
        keyboard.setTargetWindow(goneWindow.get());
        goneWindow.reset();
        // Nothing is compared after these clicks; the test passes by getting through them. The
        // case key is included because it works without a target.
        press(keyboard, { "Key_a", "SpeedButton67" });
    }

    void mainWindowButtonShowsAndHides()
    {
        auto mainForm = makeMainForm();
        TkstlKeyBoardForm keyboard(settings);
        keyboard.bindMainWindow(*mainForm);
        // Placed on a page of the main form, so the keys have to find a field deep inside the
        // bound window.
        auto *field = new QLineEdit(mainForm->findChild<QWidget *>(QStringLiteral("TabSheet1")));
        mainForm->show();
        mainForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainForm.get()));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!keyboard.isVisible()); // KB false: not at the show

        auto *button = mainForm->findChild<QToolButton *>(QStringLiteral("KBSpeedButton"));
        QCOMPARE(button->toolTip(), QStringLiteral("簡易キーボードを表示します"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(keyboard.isVisible());
        // Tag holds whether the user wants the keyboard, and KB follows it. Visibility is
        // separate, as the page change below shows.
        QCOMPARE(keyboard.Tag(), 1);
        QVERIFY(settings->flag(SettingKey::KB));
        // Showing the keyboard must leave the focus where it was, or the next key would not reach
        // the field.
        QTRY_VERIFY(field->hasFocus());
        press(keyboard, { "Key_k" });
        QCOMPARE(field->text(), QStringLiteral("k"));

        // The explanation page hides it, Tag kept; the next page brings it back.
        auto *pages = mainForm->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(2);
        QVERIFY(!keyboard.isVisible());
        QCOMPARE(keyboard.Tag(), 1);
        pages->setCurrentIndex(3);
        QVERIFY(keyboard.isVisible());

        // A second click turns the wish itself off, unlike the page change: Tag and KB go back as
        // well.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!keyboard.isVisible());
        QCOMPARE(keyboard.Tag(), 0);
        QVERIFY(!settings->flag(SettingKey::KB));
    }

    void mainWindowHiddenAndShownAgainKeepsTheKeyboard()
    {
        auto mainForm = makeMainForm();
        TkstlKeyBoardForm keyboard(settings);
        keyboard.bindMainWindow(*mainForm);
        // Set before the main window appears, so it is the show that brings up the keyboard and
        // not a click.
        keyboard.setTag(1);
        mainForm->show();
        QTRY_VERIFY(keyboard.isVisible());
        // Hiding the main window takes the keyboard along but leaves Tag at 1, which is how the
        // next show knows to bring it back.
        mainForm->hide(); // to the notification area
        QVERIFY(!keyboard.isVisible());
        mainForm->show();
        QTRY_VERIFY(keyboard.isVisible());
        QCOMPARE(keyboard.Tag(), 1);
    }

    void tagIsTheSettingAcrossStarts_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("closed by its close button stays hidden") << true;
        QTest::newRow("left on comes back at the main window's show") << false;
    }
    void tagIsTheSettingAcrossStarts()
    {
        QFETCH(bool, closeButton);
        {
            auto mainForm = makeMainForm();
            TkstlKeyBoardForm keyboard(settings);
            keyboard.bindMainWindow(*mainForm);
            mainForm->show();
            // Calls the button's handler directly; the click itself is covered by the test of the
            // button.
            mainForm->KBSpeedButtonClick();
            QVERIFY(keyboard.isVisible());
            if (closeButton)
                keyboard.close();
            // Closing the keyboard by its own button counts as switching it off. When it is left
            // open, Tag stays 1.
            QCOMPARE(keyboard.Tag(), closeButton ? 0 : 1);
            settings->save(); // the settings window writes at program end
        }
        const IniFile ini(settings->fileName());
        // The default is the opposite of the expected value, so a missing key fails too: after a
        // close, false is expected and a missing entry would read as true.
        QCOMPARE(ini.readBool(QStringLiteral("Display"), QStringLiteral("KB"), closeButton), !closeButton);

        // A second settings object on the same file plays the next program start. It knows only
        // what was saved, not what the first object holds in memory.
        KestrelSettings nextStart(settings->fileName(),
            ProtectedText(QFileInfo(settings->fileName()).absolutePath() + QStringLiteral("/password.key")));
        nextStart.load();
        // Built by hand because makeMainForm uses the first settings object.
        auto mainForm = std::make_unique<TkstlMainForm>(&nextStart);
        mainForm->workerThreads().setSenderFactory(idleWorker);
        mainForm->workerThreads().setCopyFactory(idleWorker);
        TkstlKeyBoardForm keyboard(&nextStart);
        keyboard.bindMainWindow(*mainForm);
        mainForm->show();
        // The wait comes first, since a keyboard that should stay hidden would pass the next check
        // trivially before the main window is shown.
        QTRY_VERIFY(mainForm->isVisible());
        QCOMPARE(keyboard.isVisible(), !closeButton);
        QCOMPARE(keyboard.Tag(), closeButton ? 0 : 1);
    }

    void placementIsKept()
    {
        {
            TkstlKeyBoardForm keyboard(settings);
            keyboard.show();
            keyboard.resize(700, 250);
            // The new size must have taken effect before the block ends, as the keyboard is
            // destroyed there without an explicit close.
            QTRY_COMPARE(keyboard.size(), QSize(700, 250));
        }
        TkstlKeyBoardForm again(settings);
        // The size is already right after construction, before any show.
        QCOMPARE(again.size(), QSize(700, 250));
    }
};

KESTREL_TEST(TestTkstlKeyBoardForm)
#include "TestTkstlKeyBoardForm.moc"
