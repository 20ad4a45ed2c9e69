#include "testsupport/TestRegistry.h"

#include "sales_desk/KestrelApplication.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TSplashWindowForm.h"
#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlNoteListForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/TkstlTaxPriceForm.h"
#include "shared/AppIcons.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SingleInstanceGuard.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// Counts the events of one type that the object it filters receives.
struct EventCount : QObject {
    explicit EventCount(QEvent::Type counted)
        : type(counted)
    {
    }
    QEvent::Type type;
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == type;
        return false;
    }
};

} // namespace

class TestKestrelForms : public QObject {
    Q_OBJECT

    const QStringList m_order = { QStringLiteral("TkstlMainForm"), QStringLiteral("TkstlTaxPriceForm"),
        QStringLiteral("TkstlKeyBoardForm"), QStringLiteral("TkstlSetButtonForm"),
        QStringLiteral("TkstlPCNameForm"), QStringLiteral("TkstlCountryListForm"),
        QStringLiteral("TkstlStatusListForm"), QStringLiteral("TkstlPortListForm"),
        QStringLiteral("TkstlShipListForm"), QStringLiteral("TkstlSetButton2Form"),
        QStringLiteral("TkstllqCodeListForm"), QStringLiteral("TkstlTransListForm"),
        QStringLiteral("TkstlOCRForm"), QStringLiteral("TBackupSplashForm"), QStringLiteral("TkstlProForm"),
        QStringLiteral("TkstlNoteListForm") };

private slots:
    void creationOrderIsFixed() { QCOMPARE(KestrelForms::creationOrder(), m_order); }

    // The start makes the windows it needs, in order; each other one is made when first asked
    // for, once; all go in the reverse order of their making.
    void makesTheStartsWindowsThenTheOthersOnFirstUse()
    {
        ScriptedMessageAnswers answers; // whatever a window has to say at creation is answered
        const QStringList atStart = { QStringLiteral("TkstlMainForm"), QStringLiteral("TkstlKeyBoardForm"),
            QStringLiteral("TBackupSplashForm"), QStringLiteral("TkstlProForm") };
        QStringList made;
        QStringList destroyed;
        const auto names = [](const QList<QWidget *> &windows) {
            QStringList list;
            for (const QWidget *window : windows)
                list << QString::fromLatin1(window->metaObject()->className());
            return list;
        };
        QVERIFY(KestrelForms::current() == nullptr);
        {
            KestrelForms forms;
            QCOMPARE(KestrelForms::current(), &forms);
            QCOMPARE(names(forms.windows()), atStart);

            // First use makes the window; the next use finds the same one.
            QWidget *picker = forms.kstlCountryListForm();
            QVERIFY(picker);
            QCOMPARE(static_cast<QWidget *>(forms.kstlCountryListForm()), picker);
            QWidget *calculator = forms.kstlTaxPriceForm();
            const QStringList firstUsed
                = { QStringLiteral("TkstlCountryListForm"), QStringLiteral("TkstlTaxPriceForm") };
            QCOMPARE(names(forms.windows()), atStart + firstUsed);

            // A window freed by someone else is not made again.
            delete calculator;
            QVERIFY(forms.kstlTaxPriceForm() == nullptr);

            const QList<QWidget *> windows = forms.allWindows();
            QCOMPARE(windows.size(), 15);
            made = names(windows);
            for (QWidget *window : windows) {
                const QString name = QString::fromLatin1(window->metaObject()->className());
                QCOMPARE(window->objectName(), name);
                QVERIFY(window->isWindow());
                QVERIFY(!window->isVisible());
                // Only the main window's close ends the program.
                QCOMPARE(window->testAttribute(Qt::WA_QuitOnClose), name == QStringLiteral("TkstlMainForm"));
                QObject::connect(
                    window, &QObject::destroyed, window, [&destroyed, name] { destroyed << name; });
            }
            QStringList expected = m_order;
            expected.removeOne(QStringLiteral("TkstlTaxPriceForm"));
            for (const QString &name : atStart + QStringList { QStringLiteral("TkstlCountryListForm") })
                expected.removeOne(name);
            QCOMPARE(made, atStart + QStringList { QStringLiteral("TkstlCountryListForm") } + expected);
        }
        QCOMPARE(destroyed, QStringList(made.rbegin(), made.rend()));
        QVERIFY(KestrelForms::current() == nullptr);
    }

    void secondStartShowsHiddenMainWindow()
    {
        ScriptedMessageAnswers answers;
        QTemporaryDir dir;
        KestrelForms forms;
        TkstlMainForm *mainForm = forms.kstlMainForm();
        SingleInstanceGuard first(QStringLiteral("k"), dir.path());
        QVERIFY(StartAsFirstInstance(first));
        QObject::connect(&first, &SingleInstanceGuard::showRequested, mainForm,
            [mainForm] { BringMainWindowForward(*mainForm); });
        QVERIFY(!mainForm->isVisible()); // as when it is hidden in the notification area

        SingleInstanceGuard second(QStringLiteral("k"), dir.path());
        QVERIFY(!StartAsFirstInstance(second, 5000));
        QVERIFY(mainForm->isVisible());

        // Minimised: the second start restores it.
        mainForm->showMinimized();
        QTRY_VERIFY(mainForm->isMinimized());
        SingleInstanceGuard third(QStringLiteral("k"), dir.path());
        QVERIFY(!StartAsFirstInstance(third, 5000));
        QTRY_VERIFY(!mainForm->isMinimized());
        QVERIFY(mainForm->isVisible());
        QVERIFY(answers.texts().filter(QStringLiteral("応答がありません")).isEmpty());
        mainForm->setQuitFlag(true);
    }

    void splash()
    {
        QPointer<TSplashWindowForm> splash = new TSplashWindowForm;
        EventCount paints(QEvent::Paint);
        splash->installEventFilter(&paints);
        splash->showNow();
        QVERIFY(splash->isVisible());
        // On screen at once, and painted once: a second picture would wait for the display.
        QCOMPARE(paints.count, 1);
        QCOMPARE(splash->objectName(), QStringLiteral("SplashWindowForm"));
        QCOMPARE(splash->size(), QSize(430, 320));
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->Image1()->geometry(), QRect(10, 10, 410, 300));
        QCOMPARE(splash->Image1()->pixmap().size(), QSize(410, 300));
        // Drawn whole and as it is.
        QCOMPARE(splash->Image1()->grab().toImage().convertToFormat(QImage::Format_RGB32),
            splash->Image1()->pixmap().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(splash->frameGeometry().center(), splash->screen()->geometry().center());
        QCOMPARE(splash->palette().color(QPalette::Window), QColor(0x75, 0xA1, 0x15));
        // The program's icon, set once the splash shows, is not given to the splash's window.
        EventCount changes(QEvent::WindowIconChange);
        splash->windowHandle()->installEventFilter(&changes);
        QApplication::setWindowIcon(KestrelIcon());
        QCOMPARE(changes.count, 0);
        QApplication::setWindowIcon(QIcon());

        // Another window becoming active releases it.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(splash.isNull());
    }
};

KESTREL_TEST(TestKestrelForms)
#include "TestKestrelForms.moc"
